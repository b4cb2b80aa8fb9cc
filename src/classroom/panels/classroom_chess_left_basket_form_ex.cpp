/*
 * Shows twelve piece cells, six for each team, and turns presses and drags over them into signals;
 * counts, turn markers and the disabled state are set through its methods. The panel does its own
 * hit test: a press reports the cell under the cursor, a drag latches the first cell it meets and
 * keeps it until release. The piece drawn over a selected cell is a separate child, hidden once a
 * drag moves. IgnoresMouse guards the three mouse handlers alike.
 */
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"

#include <QFrame>
#include <QGridLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "game/chess_button.h"
#include "lesson/forms/custom_chess_form_ex.h"
#include "lesson/forms/go_auto_take_helper.h"

namespace {

const ClassroomSeatPanel::Geometry kChessGeometry = {
    25, QPoint(47, 1), QPoint(47, 19), QPoint(75, 0), QPoint(75, 20), QPoint(75, 233)};

// The piece types in the order cells are hit-tested, and (with the pawn first) laid out.
const int kHitOrder[] = {8, 10, 12, 14, 15, 0};
const int kLayoutOrder[] = {0, 8, 10, 12, 14, 15};

// Gives 16 pieces a team: eight of type 0, one each of 14 and 15, and two each of 8, 10 and 12.
int StartingCount(int type) { return type == 0 ? 8 : (type == 14 || type == 15) ? 1 : 2; }

bool IsBasketType(int type) {
  for (int t : kLayoutOrder)
    if (t == type) return true;
  return false;
}

QFrame* NewTurnMarker(QWidget* parent) {
  auto* marker = new QFrame(parent);
  marker->setObjectName("fr_19");
  marker->setFixedSize(188, 125);
  return marker;
}

}  // namespace

ClassroomChessLeftBasketFormEx::ClassroomChessLeftBasketFormEx(QWidget* parent)
    : ClassroomSeatPanel(kChessGeometry, parent) {
  auto* middle = new QVBoxLayout();
  middle->setSpacing(0);
  auto* upper = new QGridLayout();
  upper->setObjectName("chess_fomrs_layout");
  upper->setSpacing(1);
  auto* lower = new QGridLayout();
  lower->setObjectName("chess_fomrs_layout_2");
  lower->setSpacing(1);
  lower->setContentsMargins(0, 40, 0, 0);
  std::vector<CustomChessFormEx*> by_layout;
  // Team 2 fills the upper grid and team 1 the lower, three cells to a row: type 12, at index 3,
  // opens the second row.
  for (int team : {2, 1}) {
    QGridLayout* grid = team == 2 ? upper : lower;
    for (int i = 0; i < 6; ++i) {
      const int type = kLayoutOrder[i];
      auto* cell = new CustomChessFormEx(type, team, StartingCount(type));
      cell->setFixedSize(62, 62);
      grid->addWidget(cell, i / 3, i % 3);
      by_layout.push_back(cell);
    }
  }
  middle->addLayout(upper);
  middle->addLayout(lower);
  BuildForm(middle, 0);
  // Reorders the cells from layout order to hit-test order: team 1 before team 2, with type 0 last
  // in each. CellAt returns the first match in this order.
  for (int team : {1, 2})
    for (int type : kHitOrder)
      for (CustomChessFormEx* cell : by_layout)
        if (cell->kind() == type && cell->team() == team) cells_.push_back(cell);

  SetTurnMarkerWidgets(NewTurnMarker(this), NewTurnMarker(this));
  PositionTurnMarkers();
  drag_piece_ = new ChessButton(this);
  drag_piece_->setFixedSize(66, 84);
  // Presses and moves over the shown piece must reach this panel, whose handlers find the cell
  // beneath it.
  drag_piece_->setAttribute(Qt::WA_TransparentForMouseEvents);
  drag_piece_->hide();
  drag_piece_->raise();
}

CustomChessFormEx* ClassroomChessLeftBasketFormEx::Cell(int type, int team) const {
  for (CustomChessFormEx* cell : cells_)
    if (cell->kind() == type && cell->team() == team) return cell;
  return nullptr;
}

// A seat change turns automatic taking off until OnGameRunningChanged sets it again, and moves the
// markers, whose height depends on the top seat.
void ClassroomChessLeftBasketFormEx::OnSeatCountChanged() {
  EnableReplayButtons(true);
  GoAutoTakeHelper::GetInstance()->SetAutoTake(false);
  PositionTurnMarkers();
}

void ClassroomChessLeftBasketFormEx::OnGameRunningChanged(bool running) {
  GoAutoTakeHelper::GetInstance()->SetAutoTake(running);
}

void ClassroomChessLeftBasketFormEx::PositionTurnMarkers() {
  const bool top_taken = SeatShown(true);
  // A shown top seat puts both markers 10 px higher, the bottom one at 268 instead of 278.
  marker_bottom_->move(13, top_taken ? 268 : 278);
  marker_top_->move(13, top_taken ? 103 : 113);
}

// States other than 0 and 1 leave the markers and the basket alone; the selected piece is hidden
// whatever the state.
void ClassroomChessLeftBasketFormEx::SetPlayState(int state, int, int side) {
  if (state == 0) {
    ShowTurnMarkers(false, false);
    SetBasketDisabled(false);
  } else if (state == 1) {
    SetBasketDisabled(true);
    ShowTurnMarker(side);
  }
  drag_piece_->hide();
}

// Any side but 0 or 1 leaves the visible markers unchanged, and the side is returned as given.
int ClassroomChessLeftBasketFormEx::ShowTurnMarker(int side) {
  PositionTurnMarkers();
  // The marker darkens the half of the side that does not move.
  if (side == 0)
    ShowTurnMarkers(false, true);
  else if (side == 1)
    ShowTurnMarkers(true, false);
  return side;
}

void ClassroomChessLeftBasketFormEx::SetTurnMarkers(int mode) {
  switch (mode) {
    case 0: ShowTurnMarkers(true, true); break;
    case 1: ShowTurnMarkers(true, false); break;
    case 2: ShowTurnMarkers(false, true); break;
    case 3: ShowTurnMarkers(false, false); break;
    default: break;
  }
}

void ClassroomChessLeftBasketFormEx::SetBasketDisabled(bool disabled) {
  // Disabling the cells alone would not stop clicks, since the panel handles the mouse itself;
  // IgnoresMouse reads this flag.
  basket_disabled_ = disabled;
  for (CustomChessFormEx* cell : cells_) cell->SetPieceEnabled(!disabled);
}

void ClassroomChessLeftBasketFormEx::ResetBasketPieces() {
  for (CustomChessFormEx* cell : cells_) {
    // Cells go to zero, not back to StartingCount; changeChessNumber can then set each count.
    cell->SetCount(0);
    cell->SetEmpty(true);
  }
}

QPoint ClassroomChessLeftBasketFormEx::GetBasketPiecePos(int type, int team) const {
  const CustomChessFormEx* cell = (team == 1 || team == 2) && IsBasketType(type)
                                      ? Cell(type, team) : nullptr;
  // The point (-1, -1) means no such cell, and onSetBasketSelected tests for exactly this value
  // before showing a piece.
  if (!cell) return QPoint(-1, -1);
  return cell->mapTo(const_cast<ClassroomChessLeftBasketFormEx*>(this), QPoint(0, 0));
}

void ClassroomChessLeftBasketFormEx::changeChessNumber(int type, int team, int number) {
  if ((team != 1 && team != 2) || !IsBasketType(type)) return;
  if (CustomChessFormEx* cell = Cell(type, team)) cell->SetCount(number);
}

void ClassroomChessLeftBasketFormEx::onSetBasketSelected(bool selected, int team, int type) {
  if (!selected) {
    drag_piece_->hide();
    return;
  }
  const QPoint at = GetBasketPiecePos(type, team);
  if (at == QPoint(-1, -1)) return;
  drag_piece_->kind = type;
  drag_piece_->colour = team;
  drag_piece_->ReloadPieceImages();
  drag_piece_->SetState(5);
  // Centres the 66 by 84 piece on the 62 by 62 cell: half the difference is 2 across and 11 down,
  // so a cell at (100, 50) puts the piece at (98, 39).
  drag_piece_->move(at - QPoint(2, 11));
  drag_piece_->show();
  drag_piece_->raise();
}

bool ClassroomChessLeftBasketFormEx::IgnoresMouse() const {
  return !lesson_started_ || input_lock_ || basket_disabled_;
}

const CustomChessFormEx* ClassroomChessLeftBasketFormEx::CellAt(const QPoint& point) const {
  for (const CustomChessFormEx* cell : cells_) {
    const QRect rect(cell->mapTo(const_cast<ClassroomChessLeftBasketFormEx*>(this), QPoint(0, 0)),
                     cell->size());
    // Both edges are excluded: a 62 px cell whose left is 100 takes x from 101 to 161.
    if (rect.left() < point.x() && point.x() < rect.left() + rect.width() &&
        rect.top() < point.y() && point.y() < rect.top() + rect.height())
      return cell;
  }
  return nullptr;
}

void ClassroomChessLeftBasketFormEx::mousePressEvent(QMouseEvent* event) {
  if (IgnoresMouse()) return;
  // The reset signal goes out before the click signal and for a press anywhere on the panel, then
  // not again while basket_ready_ stays true.
  if (!basket_ready_) {
    emit SignalResetShouhuaOrErase();
    basket_ready_ = true;
  }
  if (event->buttons() == Qt::LeftButton) {
    if (const CustomChessFormEx* cell = CellAt(event->pos()))
      emit basketIsClicked(cell->team(), cell->kind());
  }
  QWidget::mousePressEvent(event);
}

void ClassroomChessLeftBasketFormEx::mouseMoveEvent(QMouseEvent* event) {
  if (IgnoresMouse()) return;
  if (event->buttons() == Qt::LeftButton) {
    drag_piece_->hide();
    // The cell is latched at the first move over one, not at the press, so the drag keeps its
    // piece after the cursor leaves the cell.
    if (dragged_type_ == -1) {
      const CustomChessFormEx* cell = CellAt(event->pos());
      if (!cell) {
        QWidget::mouseMoveEvent(event);
        return;
      }
      dragged_type_ = cell->kind();
      dragged_team_ = cell->team();
    }
    // While drag_allowed_ is false the latch holds but moves go unreported.
    if (drag_allowed_) emit chessMoved(dragged_type_, dragged_team_, event->x(), event->y());
  }
  QWidget::mouseMoveEvent(event);
}

void ClassroomChessLeftBasketFormEx::mouseReleaseEvent(QMouseEvent* event) {
  if (IgnoresMouse()) return;
  if (dragged_type_ != -1) {
    // The drag state is cleared before the signal, so a directly connected slot finds the panel
    // ready for the next drag. A release without a latched cell emits nothing.
    dragged_type_ = -1;
    dragged_team_ = -1;
    drag_allowed_ = true;
    emit chessMoveEnd(event->x(), event->y());
  }
  QWidget::mouseReleaseEvent(event);
}
