#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "command/chess_cmd_info_vector.h"
#include "game/change_record.h"
#include "game/chess_rule_wrapper.h"
#include "game/grid_point.h"

class ChessButton;
#include "ui/msg_box.h"
class QFrame;

namespace nim_comp {
class Ring;
}  // namespace nim_comp

namespace game {
class BoardClickTimer;
class UIChessOperationalLayer;
}  // namespace game

// The chess board of the lessons and of the record views: an 8 x 8 board picture with
// coordinates, piece widgets moved by the local user and by the peer, one chess rule model
// that checks every operation, a sound player and two selection marks. The board gets no
// mouse events of its own: the lesson windows call its handlers with board pixels.
//
// Everything from the peer or from stored lists is checked (piece codes 0..5 and 10..15,
// cells 0..7) before it reaches a widget or the model.
class ChessBoard : public QWidget, public nbase::SupportWeakCallback, public game::ChessLayoutSource {
  Q_OBJECT

 public:
  // The promotion question: (pawn colour 0/1, out cancelled) -> chosen code. Tests install
  // their own; by default the promotion dialog asks.
  using PromotionChooser = std::function<int(int colour, uint8_t* cancelled, QWidget* board)>;
  static void SetPromotionChooserForTesting(PromotionChooser chooser);

  // The lesson board.
  ChessBoard(int cellSize, QWidget* parent);
  // A record list item (read-only picture) or, with commands, a record view.
  ChessBoard(bool listItem, int size, int cellSize, int originX, int originY, QWidget* parent);
  ChessBoard(bool listItem, int size, int cellSize, int originX, int originY, ChessCmdInfoVector commands,
             QWidget* parent);
  ~ChessBoard() override;

  // Settings from the board options.
  void SetSoundEnabled(bool on) { soundOn_ = on; }
  void SetZouZiTipState(bool on);
  void SetShowLastPoint(bool on);
  void SetOperateSide(int side) { operateSide_ = side; }
  // The lesson window switches input on when the lesson starts.
  void SetInputActive(bool active) { inputActive_ = active; }

  // Queries.
  bool IsRuleMode() const { return model_.IsRuleMode(); }
  bool IsWhiteToMove() const;
  QPoint GridToPoint(int column, int row) const;
  bool PointToCell(int x, int y, int* column, int* row) const;
  bool IsOutsideBoard(int x, int y) const;
  std::vector<ChessButton*> PiecesAtPoint(int x, int y) const;
  ChessButton* PieceAtCell(int column, int row) const;
  ChessButton* SelectedPiece() const;
  ChessButton* FindPieceButton(int colour, int kind, int state) const;
  int CountPieces(int colour, int kind, int state) const;
  void RefreshBasketCount(ChessButton* piece);
  void FillLayout(int32_t out[64]) const override;
  const std::vector<ChessButton*>& Pool() const { return pool_; }
  game::ChessRuleWrapper& Model() { return model_; }
  int CellSize() const { return cell_; }
  QPoint Origin() const { return QPoint(originX_, originY_); }
  MsgBox* OpenMessageBox() const { return msgBox_; }
  bool IsAnimating() const { return animating_; }
  game::UIChessOperationalLayer* OperationalLayer() const { return layer_; }

  // Primitives.
  ChessButton* PlacePieceAt(int code, QPoint pixel);
  void ApplyPieceTarget(ChessButton* piece, bool animate, bool remember);
  void ClearPieces();
  void ResetBoard(bool ruleMode, bool whiteFirst);
  void ResetToStart();
  ChessButton* AddPiece(int colour, int kind);
  void EnsureOperationalLayer();

  virtual void ShowTip(const std::wstring& text);
  virtual void ShowMsgBox(const std::wstring& text);

  // Input (board pixels).
  void OnBoardMousePress(int x, int y);
  void OnBoardMouseMove(int x, int y);
  void OnBoardMouseRelease(int x, int y);
  void OnBoardDoubleClick(int x, int y);
  void EndDragAt(int index, int x, int y);
  void UpdateHoverCell(int x, int y);
  void ClearHoverCell();
  void SendSelectCommand(ChessButton* piece);

  // Local operations.
  game::ChangeRecord ApplyLocalOperation(ChessButton* piece, bool animate, bool send, bool keepOthersStill);
  void ApplyLocalOperationOn(ChessButton* piece, bool animate, bool send) {
    ApplyLocalOperation(piece, animate, send, false);
  }
  int AskPromotion(int code, game::GridPoint from, game::GridPoint to, uint8_t* cancelled);
  void SendMoveCommand(int code, int fc, int fr, int tc, int tr);
  void ShowOperationNotice();
  bool CheckGameEnd();

  // Records.
  void RememberLastMove(ChessButton* piece);
  void ShowRecordStep(unsigned index);
  // The recorded game this view shows, counted from 0 in the record list (-1: the board in
  // play; a reset sets it back).
  void SetRecordBoardIndex(int index) { recordBoardIndex_ = index; }
  int recordBoardIndex() const { return recordBoardIndex_; }
  int recordStep() const { return recordStep_; }

  // Peer operations and rebuilding.
  game::ChangeRecord ApplyPeerOperation(int code, int fc, int fr, int tc, int tr);
  game::ChangeRecord ApplyPeerOperationAfterAnimation(int code, int fc, int fr, int tc, int tr);
  game::ChangeRecord ApplyOperation(int code, game::GridPoint from, game::GridPoint to, bool animate);
  void ShowLastMovedPiece();
  void FinishStuWaitingDelete(int fromX, int fromY, int toX, int toY);
  void ClearBoard();
  void ResetBoardFromCommands(const ChessCmdInfoVector& commands);
  void RecoveryBoard(const ChessInfoVector& pieces);
  void MovePieceTo(int code, game::GridPoint from, game::GridPoint to, bool animate, bool primary);
  void PlaceFromBasketAt(int code, game::GridPoint to, bool animate);
  void SendPieceToBasketAt(int code, QPoint pixel);

 signals:
  void chessMoved(int kind, int colour, int x, int y);
  void chessMoveEnd();
  void setBasketSelected(bool selected, int colour, int kind);
  void playBackToBasketAnimation(int index, int colour, int kind, int fromX, int fromY);
  void playChessPlacedAnimation(int index, int colour, int kind, int fromX, int fromY, int toX, int toY);
  void basketChessChanged(int kind, int colour, int count);
  void OnNotifyBtnRecordStr(QString text);
  void OnNotifyDoStuWaitingDelete(int code, int x, int y, int a, int b);
  void SignalHideMoveChessBtn();
  void SignalTeaMoveChess();

 public slots:
  void onAnimationEnd(int index);
  void enableChessBoard(bool enabled) { enabled_ = enabled; }
  void onBasketIsClicked(int colour, int kind);
  void showCoordinate(bool show);
  void onDragChessMoveEnd(int index, int colour, int kind, int x, int y);
  void OnReceiveRecordEvt();
  void mouseSingleClicked();
  // A single click the timer still waits on is acted on now (see the Go board's).
  void ActOnPendingClick();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class ChessOperationalDelegate;
  void InitFields();
  void SetUpForm();
  void PlaceStrips();
  void CreatePiecePool(int colour);
  void HideAllPieces();
  void RestorePoolCodes();
  void SetStartTargets();
  void ApplyAllTargets();
  int PieceSize() const;
  void ToBasket(ChessButton* piece);
  // Overlay actions: the arrow of the last move and the targets of the selected piece.
  void ShowArrowAction(game::GridPoint from, game::GridPoint to);
  void HideArrowAction();
  void ShowTargetAction();
  void HideTargetAction();
  void CloseMsgBox();
  game::GridPoint CellOf(int x, int y) const;

  std::vector<QFrame*> strips_;
  bool ignoreMoves_ = false;
  bool inputActive_ = false;
  int originX_ = 26;
  int originY_ = 24;
  int cell_ = 58;
  std::vector<ChessButton*> pool_;
  bool doubleClicked_ = false;
  bool singleClickRan_ = false;
  bool animating_ = false;
  int heldIndex_ = -1;
  game::BoardClickTimer* clickTimer_ = nullptr;
  int pressX_ = -1;
  int pressY_ = -1;
  int prevPressX_ = -1;
  int prevPressY_ = -1;
  int64_t lastPressUs_ = 0;
  bool enabled_ = true;
  int hoverX_ = -100;
  int hoverY_ = -100;
  bool hoverShown_ = false;
  int recordStep_ = -1;
  int recordBoardIndex_ = -1;
  bool recordView_ = false;
  bool listItem_ = false;
  ChessCmdInfoVector commands_;
  QPointer<ChessButton> waitingDelete_;
  QPointer<ChessButton> lastPiece_;
  int lastFromX_ = -1;
  int lastToX_ = -1;
  int lastFromY_ = -1;
  int lastToY_ = -1;
  std::string lastLetter_;
  int lastCode_ = 0;
  int operateSide_ = -1;
  bool soundOn_ = false;
  std::unique_ptr<nim_comp::Ring> ring_;
  QLabel* peerMark_ = nullptr;
  QLabel* selfMark_ = nullptr;
  game::ChessRuleWrapper model_{true, true};
  bool moveTip_ = true;
  bool lastPoint_ = true;
  QPointer<MsgBox> msgBox_;
  std::unique_ptr<ChessOperationalDelegate> delegate_;
  game::UIChessOperationalLayer* layer_ = nullptr;
};

// Opens the list of the lesson's recorded chess boards, or tells the user there is none.
void ShowChessRecordList();
