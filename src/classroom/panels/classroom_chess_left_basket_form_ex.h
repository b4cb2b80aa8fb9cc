#pragma once

#include <vector>

#include "classroom/panels/classroom_seat_panel.h"

class ChessButton;
class CustomChessFormEx;

// The classroom's left column on a chess board: the two seats (side 0 bottom, 1 top)
// around the piece basket, twelve cells from which the teacher drags pieces onto the
// board. Team 2 is drawn in the upper half, team 1 in the lower.
class ClassroomChessLeftBasketFormEx : public ClassroomSeatPanel {
  Q_OBJECT

 public:
  explicit ClassroomChessLeftBasketFormEx(QWidget* parent = nullptr);

  void SetPlayState(int state, int seatsKind, int side);
  int ShowTurnMarker(int side);
  void SetTurnMarkers(int mode);
  void SetBasketDisabled(bool disabled);
  void SetBasketReadyFlag(bool ready) { basket_ready_ = ready; }
  void SetInputLock(bool locked) { input_lock_ = locked; }
  void SetDragAllowed(bool allowed) { drag_allowed_ = allowed; }
  void ResetBasketPieces();
  QPoint GetBasketPiecePos(int type, int team) const;

  bool basket_disabled() const { return basket_disabled_; }
  bool basket_ready() const { return basket_ready_; }
  ChessButton* drag_piece() const { return drag_piece_; }
  CustomChessFormEx* Cell(int type, int team) const;

 signals:
  void chessMoved(int type, int team, int x, int y);
  void chessMoveEnd(int x, int y);
  void basketIsClicked(int team, int type);
  void SignalResetShouhuaOrErase();

 public slots:
  void changeChessNumber(int type, int team, int number);
  void onSetBasketSelected(bool selected, int team, int type);

 protected:
  int SideOf(bool top) const override { return top ? 1 : 0; }
  int NewBoardKind() const override { return 2; }
  void OnSeatCountChanged() override;
  void PositionTurnMarkers() override;
  void OnGameRunningChanged(bool running) override;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool IgnoresMouse() const;
  const CustomChessFormEx* CellAt(const QPoint& point) const;

  // In hit-test order: team 1 rook, knight, bishop, queen, king, pawn, then team 2.
  std::vector<CustomChessFormEx*> cells_;
  ChessButton* drag_piece_ = nullptr;
  bool basket_ready_ = true;
  bool drag_allowed_ = true;
  int dragged_type_ = -1;
  int dragged_team_ = -1;
  bool input_lock_ = false;
  bool basket_disabled_ = false;
};
