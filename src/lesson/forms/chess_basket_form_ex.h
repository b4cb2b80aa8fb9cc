#pragma once

#include <QPoint>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "lesson/forms/board_step_buttons.h"

class ChessButton;
class CustomChessFormEx;
class FightInfoFormEx;
class QFrame;
namespace Ui {
class ChessBasketForm;
}

// The column left of a lesson's chess board: the board mode's title, the black player's
// panel, a tray of twelve piece cells (black above white), the white player's panel and
// the six move-navigation buttons. It keeps no game state.
//
// In teaching mode a left press on a cell offers its piece to the board (basketIsClicked:
// team, kind) and a drag from a cell carries one out (chessMoved: kind, team, x, y, then
// chessMoveEnd). In duel mode the tray ignores the mouse, its cells look disabled, and a
// shade darkens the piece block of the side not to move (side 0 black, 1 white).
// Teams: 1 white, 2 black. Kinds: 0 pawn, 8 rook, 10 knight, 12 bishop, 14 queen, 15 king.
class ChessBasketFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit ChessBasketFormEx(QWidget* parent = nullptr);
  ~ChessBasketFormEx() override;

  // The operator is not read.
  void SetEducationMode(int mode, int op, int side_to_move);
  // Side 0 shades the white block, side 1 the black block; other values change nothing.
  void SetTurnFrame(int side_to_move);
  // UTF-8 names and head URLs; black goes to the upper panel, white to the lower.
  void SetFightInfo(const std::string& white_name, const std::string& white_head,
                    const std::string& black_name, const std::string& black_head);
  // Stores the flag and hides (true) or shows (false) every cell's disabled marker.
  void SetPiecesHidden(bool hidden);
  // Stores the flag only. While it is false the next press first asks the window to leave
  // the pen or eraser.
  void SetPiecesHiddenFlag(bool hidden) { pieces_hidden_ = hidden; }
  // Top-left corner of the cell in the tray's coordinates; (-1, -1) for no such cell.
  QPoint GetPieceCellPos(int kind, int team) const;
  void ResetPieceCells();
  void SetCourseStarted(bool started) { started_ = started; }
  void SetMasked(bool masked) { masked_ = masked; }
  void SetDragAllowed(bool allowed) { drag_allowed_ = allowed; }

  // The cell under a point of the tray; a cell's first pixel column and row lie outside it.
  CustomChessFormEx* CellAt(int x, int y) const;
  CustomChessFormEx* Cell(int kind, int team) const;
  FightInfoFormEx* upper_player() const { return upper_player_; }
  FightInfoFormEx* lower_player() const { return lower_player_; }
  QFrame* white_shade() const { return white_shade_; }
  QFrame* black_shade() const { return black_shade_; }
  ChessButton* selection_piece() const { return selection_; }
  bool pieces_hidden() const { return pieces_hidden_; }
  bool drag_allowed() const { return drag_allowed_; }

 signals:
  void chessMoved(int kind, int team, int x, int y);
  void chessMoveEnd(int x, int y);
  void basketIsClicked(int team, int kind);
  void SignalResetShouhuaOrErase();
  void SignalChessMoveBackForward(int direction, int count);

 public slots:
  // The cell keeps no count, so nothing visible changes.
  void changeChessNumber(int kind, int team, int number);
  void onSetBasketSelected(bool selected, int team, int kind);
  void SlotBtnClickBackOne() { Step(board_step::Button::kBackOne); }
  void SlotBtnClickBackFive() { Step(board_step::Button::kBackFive); }
  void SlotBtnClickBackFirst() { Step(board_step::Button::kBackFirst); }
  void SlotBtnClickForwardOne() { Step(board_step::Button::kForwardOne); }
  void SlotBtnClickForwardFive() { Step(board_step::Button::kForwardFive); }
  void SlotBtnClickForwardLast() { Step(board_step::Button::kForwardLast); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  bool IgnoresMouse() const { return !started_ || masked_ || duel_; }
  void SetCellMarkers(bool hidden);
  void Step(board_step::Button button);

  std::unique_ptr<Ui::ChessBasketForm> ui_;
  // In CellAt's search order: white rook, knight, bishop, queen, king, pawns, then black.
  std::vector<CustomChessFormEx*> cells_;
  FightInfoFormEx* upper_player_ = nullptr;
  FightInfoFormEx* lower_player_ = nullptr;
  QFrame* white_shade_ = nullptr;
  QFrame* black_shade_ = nullptr;
  ChessButton* selection_ = nullptr;
  bool started_ = false;
  bool pieces_hidden_ = true;
  bool drag_allowed_ = true;
  // The cell of the last left press, until its release.
  const CustomChessFormEx* pressed_cell_ = nullptr;
  int drag_kind_ = -1;
  int drag_team_ = -1;
  bool masked_ = false;
  bool duel_ = false;
};
