#pragma once

#include "base/time.h"
#include "base/weak_callback.h"
#include "command/chess_cmd_info_vector.h"
#include "game/change_record.h"
#include "game/go_rule_wrapper.h"
#include "game/go_stone_pool.h"
#include "game/grid_point.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class ClockTimer;
class GoButton;
class QLabel;

namespace Ui {
class GoBoardForm;
}

namespace nim_comp {
class Ring;
}  // namespace nim_comp

namespace game {
class BoardClickTimer;
class UIGoOperationalLayer;
}  // namespace game

// The nine geometry values the creator of a Go board passes.
struct GoBoardGeometry {
  int32_t starSize = 11;
  int32_t originX = 23;
  int32_t originY = 23;
  int32_t frameLength = 478;
  int32_t gridLength = 464;
  int32_t frameWidth = 4;
  int32_t lineWidth = 1;
  int32_t spare = 12;
  int32_t margin = 4;
};

// Declared for the lesson windows' connections; nothing fills one.
struct GoBtnMoveState {};

// The Go board of the lessons and record views: a board of 9, 13 or 19 lines drawn on a
// background image, one GoButton per stone, and the Go rules behind it. The lesson
// windows route their mouse events to the On... entry points (form coordinates), drive
// the options and animations, and hand it the peer's commands. Every local or peer stone
// operation passes through the rules; the stones shown are what the rules check against.
// UI thread only.
class ClassOnlineGoBoardFormEx : public QWidget,
                                 public nbase::SupportWeakCallback,
                                 public game::GoBoardSource {
  Q_OBJECT

 public:
  static constexpr int kNoPoint = 30;
  static constexpr int kClickIntervalMs = 300;
  static constexpr int64_t kMovieEndDelayUs = 220000;

  // Lesson board.
  ClassOnlineGoBoardFormEx(int board_size, const QString& background_path,
                           const QString& star_path, const GoBoardGeometry& geometry,
                           QWidget* parent = nullptr);
  // Read-only record view of recorded stones (the form copies the pointer list; the
  // stones themselves are only read here).
  ClassOnlineGoBoardFormEx(int board_size, const QString& background_path,
                           const QString& star_path, int star_size, int origin_x,
                           int origin_y, int frame_length, int grid_length, int frame_width,
                           int margin, const std::vector<GoButton*>& stones, bool big_stones,
                           QWidget* parent = nullptr);
  ~ClassOnlineGoBoardFormEx() override;

  // game::GoBoardSource
  int32_t GoBoardSize() const override { return board_size_; }
  int32_t GoStoneColourAt(int32_t column, int32_t row) const override;
  void GoStoneColours(int32_t n, int32_t* out) const override;

  // ---- set-up and options ----
  void SetBoardSize(int size, int origin_x, int origin_y, bool rule_mode);
  void RebuildBoard();
  void SetOperateMode(int mode) { tool_mode_ = mode; }
  void SetOperationForbidden(bool forbidden);
  void SetSoundEnabled(bool enabled) { sound_enabled_ = enabled; }
  void SetShowNum(bool show);
  void SetShowLastRed(bool show);
  void SetIndicatorsVisible(bool visible);
  void SetAutoTake(bool on);
  bool IsAutoTake() const;
  bool IsRuleMode() const;
  bool IsWhiteToMove() const;
  void ShowAllStones();
  void SetStonesInMovie(bool in_movie);
  GoButton* AddStone(int colour, const QPoint& point, bool quiet, bool numbered);
  GoButton* AddStoneAt(int colour, int column, int row);
  void ClearStones(bool delete_all);

  // ---- input (form coordinates) ----
  void OnBoardPress(int x, int y);
  void OnBoardRelease(int x, int y);
  // A single click the timer still waits on is acted on now: what comes next (a manual's
  // new board) must not find it placed after itself.
  void ActOnPendingClick();
  void OnBoardRightPress(int x, int y);
  void OnBoardMouseMove(int x, int y);
  void DropStoneInsideBoard(int x, int y);
  // (x, y) in the lesson window's coordinates.
  void DropStoneOutsideBoard(int x, int y);
  void HideSelectedStone();

  // ---- operations ----
  game::ChangeRecord ApplyLocalOperation(int colour, game::GridPoint from, game::GridPoint to,
                                         bool send, bool sound);
  game::ChangeRecord ApplyOperation(int colour, game::GridPoint from, game::GridPoint to,
                                    bool sound);
  // The record tells whether the rules applied the operation (ok) or refused it.
  game::ChangeRecord ApplyPeerOperation(int colour, int from_column, int from_row, int to_column,
                                        int to_row);
  game::ChangeRecord ApplyPeerOperationSilently(int colour, int from_column, int from_row,
                                                int to_column, int to_row);
  void SendStoneOperation(int colour, game::GridPoint from, game::GridPoint to);
  void ClearBoard();
  // The peer's stones after a reconnection: {colour, column, row}, negative colour none.
  void RecoveryBoard(const ChessInfoVector& stones);
  void ResetBoardFromCommands(const ChessCmdInfoVector& commands);
  void BeginStoneMovie();
  void BeginMoveMovie();

  // ---- records ----
  void ShowStonesUpTo(int step);
  void SetRecordBoardIndex(int index) { record_board_index_ = index; }
  int recordBoardIndex() const { return record_board_index_; }

  // ---- state the lesson windows set and read directly ----
  bool boardEnabled = false;
  bool studentStonePending = false;
  bool movieRunning = false;
  bool stoneToolActive = false;

  // ---- for the lesson windows and tests ----
  int boardSize() const { return board_size_; }
  int cellSize() const { return cell_size_; }
  QPoint GridCentre(int column, int row) const;
  GoButton* StoneAtPoint(int column, int row) const;
  QPoint selectedPoint() const { return selected_point_; }
  QPoint movingPoint() const { return QPoint(moving_point_[0], moving_point_[1]); }
  int lastMoveNumber() const { return last_move_number_; }
  bool nextWhite() const { return next_white_; }
  bool operationForbidden() const { return operation_forbidden_; }
  bool rulerVisible() const { return ruler_visible_; }
  bool clickTimerRunning() const { return click_timer_running_; }
  std::shared_ptr<game::GoRuleWrapper> rules() const { return rules_; }
  game::UIGoOperationalLayer* layer() const { return layer_; }
  const GoStonePool& pool() const { return pool_; }
  const QImage& boardImage() const { return board_image_; }

 public slots:
  void OnReceiveRemoveBtn(int x, int y);
  void OnReceiveBtnPress(int size, int x, int y, int state, int white);
  void OnReceiveBtnMove(int width, int height, int x, int y);
  void OnReceiveBtnRelease(int, int, int, int) {}
  void OnReceiveBiaoChiState(bool visible);
  void OnReceiveBtnReturnBack();
  void OnReceiveBtnRecord();
  void OnReceiveBtnShowAllRecord();
  void OnReceiveBtnCurrentRecord();
  void OnReceiveOpenRecordForm();
  void OnReceiveStopMovie();
  void OnReceiveStopMoveMovie();
  void OnDoubleMouseClickedInvalid();

 signals:
  void OnNotifyGoBtnPress(int boardSize, int x, int y, int state, int white);
  void OnNotifyGoBtnMove(int x, int y);
  void OnNotifyGoBtnHide();
  void OnNotifyGoBtnRemoveToQiLou(bool white, int x, int y);
  void OnNotifyBtnRecordPoint(QPoint point, bool white);
  void OnNotifyBtnStartMove(QPoint point, bool white);
  void OnNotifyStopMovie();
  void OnNotifyMoveStopMovie();
  void OnNotifyStuGoBtnPress(bool white, int boardSize, QPoint point);
  void OnNotifyStuGoBtnMove(GoBtnMoveState state);
  void OnNotifyStuGoBtnRemove(bool white, int boardSize, int x, int y);
  void OnNotifyGoMoveInBoard(bool, QPoint, QPoint);
  void SignalHideMoveChessBtn();
  void SignalTeaMoveChess();

 private:
  struct GridSlot {
    int x = 0;
    int y = 0;
    GoButton* stone = nullptr;
  };

  void InitCommon(int board_size, const QString& background_path, const QString& star_path);
  void InitLessonBoard();
  bool IsValidPoint(int column, int row) const;

  // drawing
  void DrawBoardBackground();
  void DrawGrid(QImage& image);
  void ComputeCellSize();
  void ComputeGridPoints();
  void CreateRuler();
  void AddRulerLabel(int x, int y, const QString& text);
  void AddStarPoint(int x, int y);
  void AddStarPoints();
  void CreateIndicators();
  void DeleteLabelsAndStones();
  // The live coordinate labels (texts and their shadows), in creation order.
  void ForEachRulerLabel(const std::function<void(QLabel*)>& fn);
  void RaiseRuler();
  // True when the live coordinate labels, in creation order, are the topmost children,
  // not counting the stone and the mark layer.
  bool RulerOnTop(const QWidget* stone) const;
  void RaiseStoneUnderRuler(GoButton* stone);
  void EnsureOperationalLayer();
  void ClearLayerMarks();

  // stones
  void ReleaseStone(GoButton* stone);
  void ReleaseSlot(int column, int row);
  void DeleteAllStones();
  void HideAllLastMarks();
  void ClearSelectedStoneState();
  void ResetOtherStones(int x, int y);
  QPoint FindStoneByCenter(int x, int y) const;
  void ConnectStone(GoButton* stone);
  std::vector<GoButton*> ChildStones() const;

  // input
  GoButton* StoneAt(int x, int y, QPoint* point) const;
  GridSlot* GridSlotAt(int x, int y, int* column, int* row);
  void HandleSingleClick(int x, int y);
  void SendStoneSelected(GoButton* stone);
  void PlaceStoneByClick(int x, int y);
  void PlaceStoneByRightClick(int x, int y);
  void PlaceStoneWithColour(int x, int y, int colour);
  bool RemoveStoneAt(int x, int y);
  void RemoveSelectedStoneToBowl(int x, int y);

  // operations
  game::ChangeRecord ApplyChanges(int colour, game::GridPoint from, game::GridPoint to,
                                  bool sound, bool local, bool send);
  void PostMovieEnd(bool move_movie);

  // records
  std::vector<GoButton*> CommandsToRecordStones(const ChessCmdInfoVector& commands,
                                                int board_size) const;
  void AddRecordStone(GoButton* stone, int index);

  bool ruler_visible_ = false;
  bool pending_hide_moving_stone_ = false;
  QImage board_image_;
  int record_board_index_ = -1;
  bool operation_forbidden_ = false;
  int tool_mode_ = 0;
  bool next_white_ = false;
  bool big_record_stones_ = false;
  QString background_path_;
  QString star_image_path_;
  GoBoardGeometry geometry_;
  Ui::GoBoardForm* ui_ = nullptr;
  int board_size_ = 19;
  int cell_size_ = 0;
  GridSlot grid_points_[20][20];
  QPoint selected_point_{kNoPoint, kNoPoint};
  int moving_point_[2] = {kNoPoint, kNoPoint};
  // The live coordinate labels (shadow, text, ...) in creation order.
  std::vector<QLabel*> ruler_labels_;
  QLabel* row_indicator_ = nullptr;
  QLabel* column_indicator_ = nullptr;
  std::vector<GoButton*> record_stones_;
  // Ends the flight of a placed or taken stone; a new flight restarts it.
  ClockTimer* move_movie_end_ = nullptr;
  bool click_timer_running_ = false;
  int release_count_ = 0;
  game::BoardClickTimer* click_timer_ = nullptr;
  int press_x_ = kNoPoint;
  int press_y_ = kNoPoint;
  nbase::TimeTicks press_time_;
  int last_record_colour_ = -1;
  int last_record_x_ = -1;
  int last_record_y_ = -1;
  bool sound_enabled_ = false;
  std::unique_ptr<nim_comp::Ring> ring_;
  int last_move_number_ = 0;
  bool show_numbers_ = false;
  bool show_last_red_ = false;
  std::shared_ptr<game::GoRuleWrapper> rules_;
  game::UIGoOperationalLayer* layer_ = nullptr;
  GoStonePool pool_;
};
