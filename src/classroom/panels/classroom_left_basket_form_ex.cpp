#include "classroom/panels/classroom_left_basket_form_ex.h"

#include <QEvent>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include "lesson/forms/go_basket_form_ex.h"

namespace {

const ClassroomSeatPanel::Geometry kGoGeometry = {
    37, QPoint(59, 1), QPoint(59, 7), QPoint(90, 5), QPoint(90, 5), QPoint(75, 228)};

// The shade lies on its bowl and moves with it, so that it darkens exactly that bowl
// wherever the seat rows push it, and nothing around it (the swap button, the other bowl).
QFrame* NewTurnMarker(GoBasketFormEx* bowl) {
  auto* marker = new QFrame(bowl);
  marker->setObjectName("fr_18");
  // The bowl's own sheet clears every background below it; the shade brings its own.
  marker->setStyleSheet("QFrame#fr_18 { background: rgba(0, 0, 0, 115); border-radius: 20px; }");
  marker->setGeometry(bowl->rect());
  return marker;
}

// The swap button's distance from the bowls' left edge.
constexpr int kSwapInset = 8;

}  // namespace

ClassroomLeftBasketFormEx::ClassroomLeftBasketFormEx(QWidget* parent)
    : ClassroomSeatPanel(kGoGeometry, parent) {
  auto* middle = new QVBoxLayout();
  middle->setObjectName("middle_layout");
  middle->setSpacing(0);
  top_bowl_ = new GoBasketFormEx(1, true);
  bottom_bowl_ = new GoBasketFormEx(0, true);
  middle->addWidget(top_bowl_);
  middle->addWidget(bottom_bowl_);
  BuildForm(middle, 0);
  SetTurnMarkerWidgets(NewTurnMarker(top_bowl_), NewTurnMarker(bottom_bowl_));
  PositionTurnMarkers();
  for (GoBasketFormEx* bowl : {top_bowl_, bottom_bowl_}) {
    bowl->installEventFilter(this);
    connect(bowl, &GoBasketFormEx::SignalQiMoveInQiLou, this,
            &ClassroomLeftBasketFormEx::SlotQiMoveInQiLou);
    connect(bowl, &GoBasketFormEx::SignalBtnPlayDisable, this,
            &ClassroomLeftBasketFormEx::SlotBtnPlayDisable);
  }
}

void ClassroomLeftBasketFormEx::OnSeatCountChanged() {
  EnableReplayButtons(true);
  PositionTurnMarkers();
}

void ClassroomLeftBasketFormEx::PositionTurnMarkers() {
  marker_top_->setGeometry(top_bowl_->rect());
  marker_bottom_->setGeometry(bottom_bowl_->rect());
  marker_top_->raise();
  marker_bottom_->raise();
}

bool ClassroomLeftBasketFormEx::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == top_bowl_ || watched == bottom_bowl_) &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    PlaceSwapButton();
  return ClassroomSeatPanel::eventFilter(watched, event);
}

void ClassroomLeftBasketFormEx::PlaceSwapButton() {
  // On the seam between the bowls, at their left: the stone the teacher picks up from the
  // lower bowl lies over that bowl's upper right (GetBowlAnimationStart), and the bowls
  // move with the seat rows above them.
  QPushButton* swap = swap_button();
  const QRect top(top_bowl_->mapTo(this, QPoint(0, 0)), top_bowl_->size());
  const QRect bottom(bottom_bowl_->mapTo(this, QPoint(0, 0)), bottom_bowl_->size());
  const int seam = (top.bottom() + 1 + bottom.top()) / 2;
  swap->move(bottom.left() + kSwapInset, seam - swap->height() / 2);
}

void ClassroomLeftBasketFormEx::SetCourseStarted(bool started) {
  lesson_started_ = true;
  top_bowl_->SetCourseStarted(started);
  bottom_bowl_->SetCourseStarted(started);
}

void ClassroomLeftBasketFormEx::SetPlayState(int state, int seatsKind, int side) {
  if (state == 0) {
    ShowTurnMarkers(false, false);
    SetBowlsDisabled(false);
    return;
  }
  if (state != 1) return;
  switch (seatsKind) {
    case 0: top_bowl_->SetDisabled(true), bottom_bowl_->SetDisabled(false); break;
    case 1: top_bowl_->SetDisabled(false), bottom_bowl_->SetDisabled(true); break;
    case 2: SetBowlsDisabled(false); break;
    case 3: SetBowlsDisabled(true); break;
    default: break;
  }
  ShowTurnMarker(side);
}

int ClassroomLeftBasketFormEx::ShowTurnMarker(int side) {
  PositionTurnMarkers();
  // The marker darkens the bowl of the seat that does not move.
  if (side == 0)
    ShowTurnMarkers(true, false);
  else if (side == 1)
    ShowTurnMarkers(false, true);
  return side;
}

void ClassroomLeftBasketFormEx::SetTurnMarkers(int mode) {
  switch (mode) {
    case 0: ShowTurnMarkers(true, true); break;
    case 1: ShowTurnMarkers(false, true); break;
    case 2: ShowTurnMarkers(true, false); break;
    case 3: ShowTurnMarkers(false, false); break;
    default: break;
  }
}

void ClassroomLeftBasketFormEx::SetBowlsDisabled(bool disabled) {
  top_bowl_->SetDisabled(disabled);
  bottom_bowl_->SetDisabled(disabled);
}

void ClassroomLeftBasketFormEx::SelectBowl(int colour) {
  if (colour == 1)
    top_bowl_->SetActive(true);
  else if (colour == 0)
    bottom_bowl_->SetActive(true);
}

void ClassroomLeftBasketFormEx::OnResetQiLouState() {
  top_bowl_->SetActive(false);
  bottom_bowl_->SetActive(false);
}

void ClassroomLeftBasketFormEx::SlotQiMoveInQiLou(int colour) { emit SignalQiMoveInQiLou(colour); }

void ClassroomLeftBasketFormEx::SlotBtnPlayDisable(int colour) { emit SignalBtnPlayDisable(colour); }

void ClassroomLeftBasketFormEx::GetBowlCenter(bool top, QPoint& point) const {
  const GoBasketFormEx* bowl = top ? top_bowl_ : bottom_bowl_;
  const QPoint in_panel = bowl->mapTo(const_cast<ClassroomLeftBasketFormEx*>(this), QPoint(0, 0));
  point = in_panel + pos() + QPoint((bowl->width() + 1) / 2, (bowl->height() + 1) / 2);
}

void ClassroomLeftBasketFormEx::GetBowlAnimationStart(QPoint& point, int colour) const {
  QPoint in_panel(-50, 20);
  if (colour == 0 || colour == 1) {
    const GoBasketFormEx* bowl = colour == 1 ? top_bowl_ : bottom_bowl_;
    const QRect rect(bowl->mapTo(const_cast<ClassroomLeftBasketFormEx*>(this), QPoint(0, 0)),
                     bowl->size());
    in_panel = QPoint(rect.right() - 49, rect.top() + 20);
  }
  point = in_panel + pos();
}
