#pragma once

#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QVBoxLayout;

// One game of the history dialog: a 153 x 164 tile with the board thumbnail, the game's
// name and a tip ("教学" or "对弈"). A press on the thumbnail toggles the selection; the
// select callback runs before the tile marks itself selected (so it still reads as not
// selected inside it), and again when an already selected tile is selected. UI thread only.
class ChessHistoryItemForm : public QWidget {
  Q_OBJECT

 public:
  // playMode 0 is a teaching game, any other value a playing game.
  ChessHistoryItemForm(bool isCurrent, int playMode, QWidget* parent = nullptr);

  // Takes the thumbnail (a record-view chess board or a Go record tile) and lays the click
  // catcher over the whole tile.
  void SetBoard(QWidget* board);
  // An empty name shows "第1局".
  void SetName(const std::wstring& name);
  void SetSelectCallback(std::function<void()> callback);
  void SetHasMoves(bool hasMoves) { has_moves_ = hasMoves; }
  bool HasMoves() const { return has_moves_; }
  void SetBoardIndex(int index) { board_index_ = index; }
  int BoardIndex() const { return board_index_; }
  bool IsCurrent() const { return is_current_; }
  bool IsSelected() const { return selected_; }
  void SetSelected(bool on);

  QLabel* tipLabel() const { return tip_; }
  QLabel* nameLabel() const { return lb_chess_layout_name_; }
  QFrame* coveringFrame() const { return covered_; }
  QFrame* clickCatcher() const { return click_catcher_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void InitLayout();
  void SetObjectNames();

  QVBoxLayout* img_layout_ = nullptr;
  QLabel* lb_chess_layout_name_ = nullptr;
  QFrame* fr_img_ = nullptr;
  std::function<void()> select_callback_;
  QLabel* tip_ = nullptr;
  QFrame* covered_ = nullptr;
  QLabel* selected_mark_ = nullptr;
  QFrame* click_catcher_ = nullptr;
  bool is_current_;
  int play_mode_;
  bool selected_ = false;
  bool has_moves_ = true;
  int board_index_ = 0;
};
