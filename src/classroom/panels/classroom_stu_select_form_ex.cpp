/*
 * Shows a popup of member heads and turns a click on one into a choice for a seat. The select mode
 * steers it: it picks the hint, the listener allowed to redraw the list and the seat a click is
 * for, 1 the top and 2 the bottom, while in mode 0 the click handler here does nothing. Lists from
 * the module end in ShowMembers, which refills the tiles by position. A click first asks the
 * members listed to leave the seat and then emits SignalShowOperator. The listeners redraw only
 * while isActive is set, which showing sets and Dismiss clears.
 */
#include "classroom/panels/classroom_stu_select_form_ex.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "classroom/panels/class_student_item_form_ex.h"
#include "classroom/panels/classroom_panel_util.h"
#include "ui/flow_layout.h"
#include "ui/outside_press_watch.h"
#include "ui/window_compositing.h"

ClassroomStuSelectFormEx::ClassroomStuSelectFormEx(int32_t mode, QWidget* parent)
    : QWidget(parent), selectMode(mode) {
  classroom_panels::InitResources();
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setObjectName("ClassroomStuSelectForm");
  setWindowTitle("Form");
  // Has to precede the listeners, whose handlers end in ShowMembers and need tileLayout.
  InitWidgets();
  RegisterMemberListeners();
  // A press beside it closes it as its focus loss does, whatever the window manager does
  // with the focus meanwhile.
  new OutsidePressWatch(this, [this] { Dismiss(); });
}

ClassroomStuSelectFormEx::~ClassroomStuSelectFormEx() = default;

void ClassroomStuSelectFormEx::InitWidgets() {
  QFrame* frame = nullptr;
  QVBoxLayout* frame_layout = classroom_panels::FillWithFrame(this, "frame", 0, 0, 0, 0, &frame);
  auto* column = new QVBoxLayout();
  column->setSpacing(10);
  // Keeps the default side margins and replaces only the top and bottom ones.
  const QMargins defaults = column->contentsMargins();
  column->setContentsMargins(defaults.left(), 20, defaults.right(), 20);
  frame_layout->addLayout(column);
  seat_hint_ = new QLabel(QCoreApplication::translate("ClassroomStuSelectForm", "点击学生头像选择对弈的学生，再次点击选中的学生可取消"), frame);
  seat_hint_->setAlignment(Qt::AlignCenter);
  speak_hint_ = new QLabel(QCoreApplication::translate("ClassroomStuSelectForm", "点击学生头像允许学生讲话，再次点击选中的学生可取消"), frame);
  speak_hint_->setAlignment(Qt::AlignCenter);
  auto* scroll_frame = new QFrame(frame);
  scroll_frame->setObjectName("fr_scroll");
  auto* scroll_layout = new QVBoxLayout(scroll_frame);
  scroll_layout->setContentsMargins(0, 0, 0, 0);
  scroll_area_ = new QScrollArea(scroll_frame);
  scroll_area_->setWidgetResizable(true);
  // Needs no parent here, since setWidget hands it to the scroll area.
  auto* tiles = new QWidget();
  scroll_area_->setWidget(tiles);
  scroll_layout->addWidget(scroll_area_);
  column->addWidget(seat_hint_);
  column->addWidget(speak_hint_);
  column->addWidget(scroll_frame);

  setFixedSize(620, 382);
  seat_hint_->setObjectName("lb_text_316");
  speak_hint_->setObjectName("lb_text_315");
  frame->setObjectName("fr_17");
  // Rounded corners without black edges where nothing composites the desktop.
  MakeTranslucentCardWindow(this, frame, 6);
  scroll_frame->setFixedSize(620, 332);
  scroll_area_->setStyleSheet("QScrollArea {background-color:transparent;}");
  classroom_panels::Rename(scroll_area_->viewport(), "wid_412");
  classroom_panels::Rename(tiles, "wid_412");
  scroll_area_->setFrameShape(QFrame::NoFrame);
  // Clicks on the heads leave the focus, and with it the popup, in place.
  scroll_area_->setFocusPolicy(Qt::NoFocus);
  tiles->setFocusPolicy(Qt::NoFocus);
  setFocusPolicy(Qt::StrongFocus);
  tileLayout = new FlowLayout(tiles, -1, 10, 0);
  tileLayout->setContentsMargins(10, 0, 0, 0);
  // Both calls need finished widgets: this one the two hints, the next one the tile layout.
  ShowModeHint();
  RefreshMembers();
}

void ClassroomStuSelectFormEx::ShowModeHint() {
  speak_hint_->setVisible(selectMode == 0);
  seat_hint_->setVisible(selectMode != 0);
}

// Both listeners stay registered for good; the handlers check the mode themselves, so
// SetSelectMode has nothing to re-register.
void ClassroomStuSelectFormEx::RegisterMemberListeners() {
  ChatRoomModule* model = ChatRoomModule::GetInstance();
  model->AddStudentSelectListener(
      ToWeakCallback([this](MemberSet members) { OnMembersChanged(members); }));
  SelectStateListener pair;
  pair.onMembers = ToWeakCallback([this](MemberSet members) { OnMemberStatesChanged(members); });
  model->AddStudentSelectStateListener(pair);
}

void ClassroomStuSelectFormEx::SetSelectMode(int32_t mode) {
  selectMode = mode;
  ShowModeHint();
  RefreshMembers();
}

// Does not ask for isActive, so the list can be brought up to date while the popup is still
// hidden.
void ClassroomStuSelectFormEx::RefreshMembers() {
  ShowMembers(ChatRoomModule::GetInstance()->GetMembers());
}

void ClassroomStuSelectFormEx::OnMembersChanged(const MemberSet& members) {
  if (selectMode == 0 && isActive) ShowMembers(members);
}

void ClassroomStuSelectFormEx::OnMemberStatesChanged(const MemberSet& members) {
  if (selectMode != 0 && isActive) ShowMembers(members);
}

// n counts the tiles used and not the members given. In mode 0 a list of teacher, A, B puts A at 0
// and B at 1, and RemoveTilesFrom(2) drops what a longer list left behind. In the other modes the
// teacher gets a tile too.
void ClassroomStuSelectFormEx::ShowMembers(const MemberSet& members) {
  int n = 0;
  for (const ChatRoomMemberInfo& member : members) {
    if (selectMode == 0) {
      if (member.isTeacher) continue;
      ShowMemberTile(0, member, n++);
      continue;
    }
    ShowMemberTile(1, member, n++);
  }
  RemoveTilesFrom(n);
}

void ClassroomStuSelectFormEx::ShowMemberTile(int kind, const ChatRoomMemberInfo& member,
                                              int index) {
  // A tile already at this position is refilled, and only a missing one is created. Positions are
  // filled in ascending order, so appending puts the new tile at its index.
  ClassStudentItemFormEx* tile = TileAt(index);
  const bool fresh = tile == nullptr;
  if (fresh) tile = new ClassStudentItemFormEx(0, this);
  tile->SetKind(kind);
  tile->SetSeatMode(selectMode);
  tile->SetMember(member);
  if (fresh) {
    tileLayout->InsertWidget(tileLayout->count(), tile);
    tile->show();
  }
  tile->SetClickCallback(
      ToWeakCallback([this](std::string account) { OnTileClicked(account); }));
}

void ClassroomStuSelectFormEx::RemoveTilesFrom(int n) {
  classroom_panels::RemoveWidgetsFrom(tileLayout, n);
}

int ClassroomStuSelectFormEx::TileCount() const { return tileLayout->count(); }

// Null past the end as well, by which ShowMemberTile knows that it has to create a tile.
ClassStudentItemFormEx* ClassroomStuSelectFormEx::TileAt(int index) const {
  QLayoutItem* item = tileLayout->itemAt(index);
  return item ? qobject_cast<ClassStudentItemFormEx*>(item->widget()) : nullptr;
}

void ClassroomStuSelectFormEx::OnTileClicked(const std::string& account) {
  if (selectMode != 1 && selectMode != 2) return;
  const bool top = selectMode == 1;
  // Comes before the signal, so the holder is asked to leave before the new player is announced.
  // The account is the callback's own copy and stays valid even if the tiles are refilled
  // meanwhile.
  ReleaseSelectedSeat();
  // Only the student clicked goes to the seat panel, once, which tells the room: the list
  // shows the seats as the room has them and seats no one of its own (a member it merely
  // lists, at a refresh or a rebuild, would be sent to the room again).
  const ChatRoomMemberInfo member = ChatRoomModule::GetInstance()->GetMember(account);
  // Drops the click if the module returns no record for this account.
  if (!account.empty() && member.account == account) emit SignalShowOperator(member, top);
}

void ClassroomStuSelectFormEx::ReleaseSelectedSeat() {
  ChatRoomModule* model = ChatRoomModule::GetInstance();
  // The accounts and their seats first: each release lists the members again and may reuse
  // the tiles.
  const MemberMap members = model->GetAllMembers();
  std::vector<std::pair<std::string, int>> shown;
  for (int i = 0; i < tileLayout->count(); ++i) {
    ClassStudentItemFormEx* tile = TileAt(i);
    // Asks whether the tile would show if the popup did, so it also counts when the popup itself
    // is hidden.
    if (!tile || !tile->isVisibleTo(this)) continue;
    auto member = members.find(tile->GetAccount());
    if (member != members.end()) shown.emplace_back(member->first, member->second.seat);
  }
  // A member with seat 2 matches either mode but is asked to leave one seat only: in mode 1 that
  // is 0, and 1 is not mentioned.
  for (const auto& [account, seat] : shown) {
    if (selectMode == 2 && (seat == 1 || seat == 2))
      model->AskToLeaveSeat(account, 1);
    else if (selectMode == 1 && (seat == 0 || seat == 2))
      model->AskToLeaveSeat(account, 0);
  }
}

// The popup takes the focus because losing it is one of the ways it closes.
void ClassroomStuSelectFormEx::showEvent(QShowEvent* event) {
  if (QApplication::activeWindow() != this) QApplication::setActiveWindow(this);
  isActive = true;
  setFocus();
  QWidget::showEvent(event);
}

void ClassroomStuSelectFormEx::focusInEvent(QFocusEvent* event) {
  isActive = true;
  QWidget::focusInEvent(event);
}

void ClassroomStuSelectFormEx::focusOutEvent(QFocusEvent* event) {
  Dismiss();
  QWidget::focusOutEvent(event);
}

// Hiding may bring a focus loss that calls this again; the second run changes nothing more.
void ClassroomStuSelectFormEx::Dismiss() {
  hide();
  isActive = false;
}
