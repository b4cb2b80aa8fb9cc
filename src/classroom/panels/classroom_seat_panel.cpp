/*
 * Lays out a control panel for two seats and turns its clicks into lesson commands. The seat
 * queries go through ReadSeats, which asks the members source afresh, while shown_ only remembers
 * what the widgets display so that ShowSeat can skip what has not changed. A click that changes a
 * seat or the game sends its command first and redraws from the source afterwards, so the widgets
 * never take their state from the click itself. BuildForm has to run before a source is set, and
 * SetTurnMarkerWidgets before a game starts or ends, because their pointers are used unchecked.
 */
#include "classroom/panels/classroom_seat_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/utf_util.h"
#include "classroom/panels/classroom_panel_util.h"
#include "command/command_manager.h"
#include "lesson/forms/board_step_buttons.h"
#include "login/login_user_info.h"
#include "ui/custom_head_form_ex.h"
#include "ui/msg_box.h"
#include "ui/plain_text.h"
#include "ui/s_toast.h"
#include "ui/text_fitting.h"

namespace {

const char kHeadMask44[] = ":/res/images/image_classroom/head_44.svg";
const char kHeadBorder44[] = ":/res/images/image_classroom/head_border_44.svg";

QFrame* NewFrame(QWidget* parent, const char* name) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  return frame;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QSize& size,
                       const QString& text = QString()) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setFixedSize(size);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The seat, speech, game and swap commands all pass here with the same third argument, so a change
// to it reaches every one of them.
void SendCommand(int code, const CommandArgList& args) {
  CommandManager::GetInstance()->SendCommand(code, args, false);
}

bool IsTeacher(const std::string& account) { return ChatRoomModule::IsTeacherAccount(account); }

}  // namespace

// The widgets of one seat.
struct ClassroomSeatPanel::SeatWidgets {
  // addFrame and nameFrame take turns: ShowSeat hides one whenever it shows the other, so a seat
  // offers either a button to add someone or a row with a player.
  QFrame* addFrame;
  QFrame* nameFrame;
  QLabel* name;
  CustomHeadFormEx* head;
  QPushButton* speak;
  QLabel* offline;
};

// Only stores the geometry and prepares the shared resources; the widget pointers stay null until
// BuildForm runs.
ClassroomSeatPanel::ClassroomSeatPanel(const Geometry& geometry, QWidget* parent)
    : QWidget(parent), geometry_(geometry) {
  classroom_panels::InitResources();
}

ClassroomSeatPanel::~ClassroomSeatPanel() = default;

// Stacks the form downwards: title, top seat, the caller's middle part, bottom seat, game buttons,
// replay buttons. Both rows of a seat sit in the layout, and since a hidden widget takes no room
// there, the add row and the name row replace each other in the same place.
void ClassroomSeatPanel::BuildForm(QLayout* middle, int middleTopMargin) {
  QVBoxLayout* main_layout =
      classroom_panels::FillWithFrame(this, "frame", 0, 8, 0, 0, &form_frame_);
  main_layout->setObjectName("main_layout");

  auto* title = new QLabel(QStringLiteral("操作区"), form_frame_);
  title->setObjectName("lb_text_9");
  auto* title_row = new QHBoxLayout();
  title_row->setContentsMargins(12, 0, 0, 15);
  title_row->addStretch();
  title_row->addWidget(title);
  title_row->addStretch();
  main_layout->addLayout(title_row);

  const QString add_text = QStringLiteral("+ 添加学生");
  // Hands the button out through the pointer, since the return value is the frame that ShowSeat
  // hides and shows.
  auto add_row = [&](const char* frame_name, QPushButton** button, int top) {
    QFrame* frame = NewFrame(form_frame_, frame_name);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(12, top, 0, 0);
    *button = NewButton(frame, "btn_addstu", QSize(140, 54), add_text);
    row->addStretch();
    row->addWidget(*button);
    row->addStretch();
    column->addLayout(row);
    return frame;
  };
  auto name_row = [&](const char* frame_name, QPushButton** cancel, CustomHeadFormEx** head,
                      QLabel** name, int top) {
    QFrame* frame = NewFrame(form_frame_, frame_name);
    // The margin is added to the height so that the row keeps 56 pixels for itself: 56 + 0 for the
    // top seat, 56 + 6 = 62 for the bottom one.
    frame->setFixedHeight(56 + top);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, top, 0, 0);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    row->setContentsMargins(geometry_.nameLeftMargin, 0, 0, 0);
    *cancel = NewButton(frame, "btn_cancel_stu", QSize(11, 11));
    *head = new CustomHeadFormEx(44, 44, false, frame);
    (*head)->SetMaskImage(QString(kHeadMask44).toStdWString());
    (*head)->SetOverlayImage(QString(kHeadBorder44).toStdWString());
    (*head)->SetHeadImagePath(CustomHeadFormEx::kDefaultStudentHead);
    *name = new QLabel(frame);
    (*name)->setObjectName("lb_text_5");
    // Room for an elided nick name and the own seat's " (自己)".
    (*name)->setFixedWidth(100);
    row->addWidget(*cancel);
    row->addWidget(*head);
    row->addWidget(*name);
    row->addStretch();
    column->addLayout(row);
    // Stays hidden until ShowSeat finds a player, so a new panel starts with both add rows.
    frame->hide();
    return frame;
  };

  frame_tadd_ = add_row("frame_tadd", &add_top_, 0);
  main_layout->addWidget(frame_tadd_);
  frame_tname_ = name_row("frame_tname", &cancel_top_, &head_top_, &name_top_, 0);
  main_layout->addWidget(frame_tname_);
  auto* middle_row = new QHBoxLayout();
  middle_row->setContentsMargins(0, middleTopMargin, 0, 0);
  middle_row->addStretch();
  // The row takes ownership of the caller's layout here, so the derived class must not add it
  // anywhere else.
  middle_row->addLayout(middle);
  middle_row->addStretch();
  main_layout->addLayout(middle_row);
  frame_badd_ = add_row("frame_badd", &add_bottom_, 6);
  main_layout->addWidget(frame_badd_);
  frame_bname_ = name_row("frame_bname", &cancel_bottom_, &head_bottom_, &name_bottom_, 6);
  main_layout->addWidget(frame_bname_);

  QFrame* frame_start = NewFrame(form_frame_, "frame_start");
  auto* start_row = new QHBoxLayout(frame_start);
  start_row->setSpacing(20);
  start_row->setContentsMargins(12, 13, 0, 0);
  start_ = NewButton(frame_start, "btn_startchess", QSize(83, 27));
  pause_ = NewButton(frame_start, "btn_pausechess", QSize(83, 27));
  // There is nothing to pause yet; UpdatePlayButtons enables the button once a game runs.
  pause_->setEnabled(false);
  start_->hide();
  pause_->hide();
  start_row->addStretch();
  start_row->addWidget(start_);
  start_row->addWidget(pause_);
  start_row->addStretch();
  main_layout->addWidget(frame_start);

  auto* replay_row = new QHBoxLayout();
  replay_row->setSpacing(0);
  replay_row->setContentsMargins(12, 10, 0, 0);
  replay_row->addStretch();
  // The loop variable is a reference to the pointer, so each new button lands in replay_ itself
  // and not in a copy.
  for (QPushButton*& button : replay_) {
    button = new QPushButton(form_frame_);
    replay_row->addWidget(button);
  }
  replay_row->addStretch();
  board_step::StyleButtons(replay_[0], replay_[1], replay_[2], replay_[3], replay_[4], replay_[5]);
  main_layout->addLayout(replay_row);
  main_layout->addStretch();

  // In no layout: its place comes from geometry_, in the panel's own coordinates.
  swap_ = NewButton(this, "btn_stuswap", QSize(65, 31));
  swap_->move(geometry_.swap);
  swap_->hide();
  // The marker has the head's size, 44 by 44. It is a child of the name frame but not in its
  // layout, so the position given holds and hiding the frame hides the marker with it.
  auto offline = [](QFrame* frame, const QPoint& at) {
    auto* label = new QLabel(QStringLiteral("离线"), frame);
    label->setObjectName("lb_text_326");
    label->setFixedSize(44, 44);
    label->setMargin(7);
    label->setAlignment(Qt::AlignCenter);
    label->move(at);
    label->hide();
    return label;
  };
  offline_top_ = offline(frame_tname_, geometry_.topOffline);
  offline_bottom_ = offline(frame_bname_, geometry_.bottomOffline);
  speak_top_ = NewButton(frame_tname_, "btn_allowspeak", QSize(24, 24));
  speak_top_->move(geometry_.topSpeak);
  speak_bottom_ = NewButton(frame_bname_, "btn_allowspeak", QSize(24, 24));
  speak_bottom_->move(geometry_.bottomSpeak);

  connect(add_top_, &QPushButton::clicked, this, &ClassroomSeatPanel::SlotOnClickTop);
  connect(add_bottom_, &QPushButton::clicked, this, &ClassroomSeatPanel::SlotOnClickBottom);
  connect(cancel_top_, &QPushButton::clicked, this, &ClassroomSeatPanel::SlotOnClickCancelTop);
  connect(cancel_bottom_, &QPushButton::clicked, this,
          &ClassroomSeatPanel::SlotOnClickCancelBottom);
  connect(start_, &QPushButton::clicked, this, &ClassroomSeatPanel::SlotOnClickStartChess);
  connect(pause_, &QPushButton::clicked, this, &ClassroomSeatPanel::SlotOnClickReStartChess);
  connect(swap_, &QPushButton::clicked, this, &ClassroomSeatPanel::SlotClickSwap);
  connect(speak_top_, &QPushButton::clicked, this, &ClassroomSeatPanel::SlotClickTopSpeak);
  connect(speak_bottom_, &QPushButton::clicked, this, &ClassroomSeatPanel::SlotClickBottomSpeak);
  // These connections fix the meaning of the replay_ indexes: 0 to 2 go back (first, five, one), 3
  // to 5 go forward (one, five, last). The StyleButtons call above takes the buttons in the same
  // order, so a reordering has to touch both.
  connect(replay_[0], &QPushButton::clicked, this, &ClassroomSeatPanel::SlotBtnClickBackFirst);
  connect(replay_[1], &QPushButton::clicked, this, &ClassroomSeatPanel::SlotBtnClickBackFive);
  connect(replay_[2], &QPushButton::clicked, this, &ClassroomSeatPanel::SlotBtnClickBackOne);
  connect(replay_[3], &QPushButton::clicked, this, &ClassroomSeatPanel::SlotBtnClickForwardOne);
  connect(replay_[4], &QPushButton::clicked, this, &ClassroomSeatPanel::SlotBtnClickForwardFive);
  connect(replay_[5], &QPushButton::clicked, this, &ClassroomSeatPanel::SlotBtnClickForwardLast);

  // Registered after the widgets exist, because OnMembers writes to the offline markers. A weak
  // callback does nothing once the panel is gone, so the destructor has no listener to remove.
  ChatRoomModule* model = ChatRoomModule::GetInstance();
  model->AddSeatPanelListener(ToWeakCallback([this](MemberMap members) { OnMembers(members); }));
  model->AddOperationListener(ToWeakCallback(
      [this](std::string account, int seat) { OnSeatLeft(account, seat); }));
}

// Both frames must be non-null, as they are used at once. Hidden here, they appear when StartGame
// shows them.
void ClassroomSeatPanel::SetTurnMarkerWidgets(QFrame* top, QFrame* bottom) {
  marker_top_ = top;
  marker_bottom_ = bottom;
  marker_top_->hide();
  marker_bottom_->hide();
  // Clicks on a darkened half still reach what lies below.
  marker_top_->setAttribute(Qt::WA_TransparentForMouseEvents);
  marker_bottom_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The values follow the field order of SeatWidgets. The first two are both QFrame pointers, so
// exchanging them would still compile and show the wrong row.
ClassroomSeatPanel::SeatWidgets ClassroomSeatPanel::Seat(bool top) const {
  if (top) return {frame_tadd_, frame_tname_, name_top_, head_top_, speak_top_, offline_top_};
  return {frame_badd_, frame_bname_, name_bottom_, head_bottom_, speak_bottom_, offline_bottom_};
}

void ClassroomSeatPanel::SetCourseStarted(bool) { lesson_started_ = true; }

// ---- the seats as the room has them ----

void ClassroomSeatPanel::SetMembersSource(MembersSource source) {
  // Shown at once, or the seats of the former source would stay on view until the next refresh.
  members_source_ = std::move(source);
  ShowRoomsSeats();
}

// The nick name given is ignored for a teacher's account. SetOperator sends this same result, so
// the command carries the name the seat shows.
std::wstring ClassroomSeatPanel::SeatNick(const std::string& account, const std::wstring& name) {
  return IsTeacher(account) ? classroom_panels::TeacherName().toStdWString() : name;
}

// Sorts the players among the members into seats: record.seat 0 is the top, 1 the bottom, 2 both.
// One member with seat 2 fills both entries and gives taken = 2. If two records claim the same
// seat, the one visited last wins.
ClassroomSeatPanel::RoomSeats ClassroomSeatPanel::ReadSeats() const {
  RoomSeats seats;
  if (!members_source_) return seats;
  for (const auto& entry : members_source_()) {
    const ChatRoomMemberInfo& record = entry.second;
    // An empty account means a free seat everywhere else, so such a record must not get into the
    // result.
    if (!record.isPlayer || record.account.empty()) continue;
    const bool top = record.seat == 0 || record.seat == 2;
    const bool bottom = record.seat == 1 || record.seat == 2;
    if (!top && !bottom) continue;
    const RoomSeat seat{record.account, SeatNick(record.account, record.nickName),
                        record.portraitUrl, record.isSpeaking};
    if (top) seats.top = seat;
    if (bottom) seats.bottom = seat;
  }
  // Counted from the result and not in the loop, so that two records for one seat count once.
  seats.taken = (seats.top.account.empty() ? 0 : 1) + (seats.bottom.account.empty() ? 0 : 1);
  return seats;
}

// The seat holds a wide string, the peer a UTF-8 one; the way through QString converts it. A free
// seat gives a peer with an empty accId.
PeerBaseInfo ClassroomSeatPanel::PeerOf(const RoomSeat& seat) {
  PeerBaseInfo peer;
  peer.accId = seat.account;
  peer.name = QString::fromStdWString(seat.nick).toStdString();
  peer.portraitUrl = seat.portrait;
  return peer;
}

// Each of these queries reads the source again, so two calls in a row may answer from different
// states. A method that needs several answers keeps one ReadSeats result instead.
PeerBaseInfo ClassroomSeatPanel::top_seat() const { return PeerOf(ReadSeats().top); }
PeerBaseInfo ClassroomSeatPanel::bottom_seat() const { return PeerOf(ReadSeats().bottom); }
bool ClassroomSeatPanel::speak_state(bool top) const { return ReadSeats().of(top).speaking; }
int ClassroomSeatPanel::seat_count() const { return ReadSeats().taken; }

// The old count has to be taken from shown_ before the ShowSeat calls overwrite it. One player
// replaced by another leaves 2 at 2 and OnSeatCountChanged is not called; a seat filled, from 1 to
// 2, calls it. The buttons are refreshed in both cases.
void ClassroomSeatPanel::ShowRoomsSeats() {
  const RoomSeats seats = ReadSeats();
  const int shown = (shown_[0].account.empty() ? 0 : 1) + (shown_[1].account.empty() ? 0 : 1);
  ShowSeat(true, seats.top);
  ShowSeat(false, seats.bottom);
  if (seats.taken != shown) OnSeatCountChanged();
  RefreshSeatButtons();
}

void ClassroomSeatPanel::ShowSeat(bool top, const RoomSeat& seat) {
  RoomSeat& shown = shown_[top ? 0 : 1];
  if (shown == seat) return;
  SeatWidgets widgets = Seat(top);
  // shown refers into shown_, so both comparisons must come before the assignment below. If only
  // the right to speak changed, same_head is true and the picture is not loaded again.
  const bool same_member = shown.account == seat.account;
  const bool same_head = same_member && shown.portrait == seat.portrait;
  // Stored before the widgets change: ShowOfflineMarker compares the member with shown_ and would
  // turn a new player away against the old account.
  shown = seat;
  // The head keeps its last picture under the hidden frame. The next player differs from the empty
  // account, so same_head is false then and the picture is replaced.
  if (seat.account.empty()) {
    widgets.nameFrame->hide();
    widgets.addFrame->show();
    widgets.offline->hide();
    return;
  }
  // The name tells the present state and not what a click will do: btn_allowspeak stands for a
  // member who has the word.
  classroom_panels::Rename(widgets.speak, seat.speaking ? "btn_allowspeak" : "btn_forbidspeak");
  widgets.nameFrame->show();
  widgets.addFrame->hide();
  const bool self = seat.account == LoginUserInfo::GetInstance()->GetAccId();
  // The suffix is added after the cut, so a long nick name cannot push it out.
  QString text = ElideTextByWidth(seat.nick, 0, 12, 66, false);
  if (self) text += QStringLiteral(" (自己)");
  SetPlainText(widgets.name, text);
  classroom_panels::Rename(widgets.name, self ? "lb_text_324" : "lb_text_5");
  if (!same_head) LoadHead(top, seat.portrait);
  // Only a new player needs the look-up; for one who stays, OnMembers keeps the marker current.
  if (!same_member) ShowOfflineMarker(top, ChatRoomModule::GetInstance()->GetMember(seat.account));
}

void ClassroomSeatPanel::LoadHead(bool top, const std::string& portrait) {
  CustomHeadFormEx* head = Seat(top).head;
  // Replaces the last player's picture before the new portrait is asked for.
  head->SetHeadImagePath(CustomHeadFormEx::kDefaultStudentHead);
  head->hide();
  if (portrait.empty())
    head->SetHeadImagePath(CustomHeadFormEx::kDefaultStudentHead);
  else
    head->LoadHeadImage(portrait, nullptr);
  head->show();
}

// ---- his seat clicks ----

void ClassroomSeatPanel::SendSeatCommand(const std::string& account, int taken, bool top,
                                         const std::wstring& nick, const std::string& portrait) {
  // The stored nick name: the label's text may be cut or carry the self suffix.
  SendCommand(64, {CommandArg::Text(account), CommandArg::Int(taken), CommandArg::Int(SideOf(top)),
                   CommandArg::Text(QString::fromStdWString(nick).toStdString()),
                   CommandArg::Text(portrait)});
}

// The seats come first, so that shown_ is already current if the notice comes back through
// OnMembers.
void ClassroomSeatPanel::ShowHisMemberCommand() {
  ShowRoomsSeats();
  // The member list shows the room's states, his command on its way among them.
  ChatRoomModule::GetInstance()->NotifyMembersChanged();
}

void ClassroomSeatPanel::ShowHisSeatChange() {
  ShowHisMemberCommand();
  // A seat of a game that runs changed hands or went: the game cannot go on.
  EndRunningGame();
}

// Only the seat asked for is compared, so a member who sits on the other one passes and gets a
// command for this seat too.
void ClassroomSeatPanel::SetOperator(const ChatRoomMemberInfo& member, bool top) {
  const std::string& account = member.account;
  if (account.empty()) return;
  // A member who holds the seat already is seated again by no one.
  if (ReadSeats().of(top).account == account) return;
  // The 1 takes the seat; OnSeatLeft and VacateSeat send 0 to free it.
  SendSeatCommand(account, 1, top, SeatNick(account, member.nickName), member.portraitUrl);
  ShowHisSeatChange();
}

// Serves the module's operation listener and ClickCancel. The seat is numbered as in the member
// records, 0 top and 1 bottom, and not by SideOf; a 2 is dropped. The account must still hold the
// seat, so a late or repeated notice sends nothing.
void ClassroomSeatPanel::OnSeatLeft(const std::string& account, int seat) {
  if (account.empty() || (seat != 0 && seat != 1)) return;
  const bool top = seat == 0;
  // Has to be a copy: of() returns a reference into the temporary that ReadSeats gives, which ends
  // with this statement.
  const RoomSeat held = ReadSeats().of(top);
  if (held.account != account) return;
  SendSeatCommand(account, 0, top, held.nick, held.portrait);
  ShowHisSeatChange();
}

// Frees one seat a call, the top one if the account holds both; the other needs a second call.
void ClassroomSeatPanel::VacateSeat(std::string account) {
  if (account.empty()) return;
  const RoomSeats seats = ReadSeats();
  bool top;
  if (seats.top.account == account)
    top = true;
  else if (seats.bottom.account == account)
    top = false;
  else
    return;
  const RoomSeat held = seats.of(top);
  // Unlike in OnSeatLeft, the end of the game goes out ahead of the seat command. The name and
  // portrait were copied before, so the command still carries them.
  EndRunningGame();
  SendSeatCommand(account, 0, top, held.nick, held.portrait);
  ShowHisMemberCommand();
}

void ClassroomSeatPanel::ClearSeats() {
  // The top seat first: one student on both keeps the bottom until its own turn.
  VacateSeat(top_seat().accId);
  // Read anew after the first call and not together with it. A free seat gives an empty account,
  // on which VacateSeat returns at once.
  VacateSeat(bottom_seat().accId);
}

// ---- seat count and buttons ----

void ClassroomSeatPanel::EnableReplayButtons(bool enabled) {
  for (QPushButton* button : replay_) button->setEnabled(enabled);
}

// Puts the buttons into their state without a game and then lets ShowRoomsGame correct them, so
// that call has to stay last.
void ClassroomSeatPanel::RefreshSeatButtons() {
  const int count = seat_count();
  if (count == 1) {
    swap_->hide();
    classroom_panels::Rename(start_, "btn_allowchess");
  } else if (count == 2) {
    swap_->show();
    classroom_panels::Rename(start_, "btn_startchess");
    classroom_panels::Rename(pause_, "btn_pausechess");
  } else {
    swap_->hide();
  }
  start_->setVisible(count >= 2);
  pause_->setVisible(count >= 2);
  // Off by default; ShowRoomsGame turns it on again while a game runs. Placed after that call,
  // this line would block pausing during a game.
  pause_->setEnabled(false);
  // Seats shown while a game runs show that game.
  if (count >= 2) ShowRoomsGame();
}

void ClassroomSeatPanel::ShowTurnMarkers(bool top, bool bottom) {
  marker_top_->setVisible(top);
  marker_bottom_->setVisible(bottom);
}

// Gives 3 for students on both seats and 2 when a seat is free or the teacher holds both.
// Otherwise it is the student's side: with the teacher on top, top_teacher is true and
// SideOf(false) is returned, which is 1 on a panel that counts the top as 0.
int ClassroomSeatPanel::GetSeatsKind() const {
  const RoomSeats seats = ReadSeats();
  if (seats.taken < 2) return 2;
  const bool top_teacher = IsTeacher(seats.top.account);
  const bool bottom_teacher = IsTeacher(seats.bottom.account);
  if (top_teacher && bottom_teacher) return 2;
  if (!top_teacher && !bottom_teacher) return 3;
  // One student: the kind is the side index of the student's seat.
  return SideOf(!top_teacher);
}

// The bottom is asked first, so a teacher on both seats yields the bottom's number; -1 means he
// has neither.
int ClassroomSeatPanel::FindTeacherSeat() const {
  const RoomSeats seats = ReadSeats();
  if (IsTeacher(seats.bottom.account)) return SideOf(false);
  if (IsTeacher(seats.top.account)) return SideOf(true);
  return -1;
}

bool ClassroomSeatPanel::IsSameStudentOnBothSeats() const {
  const RoomSeats seats = ReadSeats();
  // Two free seats have equal accounts too, so the empty one must be ruled out first.
  return !seats.top.account.empty() && seats.top.account == seats.bottom.account &&
         !IsTeacher(seats.top.account);
}

// ---- game buttons ----

bool ClassroomSeatPanel::GameRunning() { return classroom_panels::RoomsGame().flag1 != 0; }

bool ClassroomSeatPanel::GamePaused() {
  // Read once, so that both flags belong to the same state; flag2 counts only while flag1 says
  // that a game runs.
  const CreateResult game = classroom_panels::RoomsGame();
  return game.flag1 != 0 && game.flag2 != 0;
}

bool ClassroomSeatPanel::game_stopped() const { return !GameRunning(); }

bool ClassroomSeatPanel::pause_allowed() const { return GameRunning() && !GamePaused(); }

void ClassroomSeatPanel::ShowRoomsGame() { UpdatePlayButtons(GameRunning(), GamePaused()); }

// Does nothing without a running game, so it may follow any seat change. The signal comes last:
// its receivers find the markers already hidden.
void ClassroomSeatPanel::EndRunningGame() {
  if (!GameRunning()) return;
  // The argument of command 65 tells what happens to the game: 0 pauses it, 1 continues it, 2 ends
  // it and 3 starts it.
  SendCommand(65, {CommandArg::Int(2)});
  ShowRoomsGame();
  ShowTurnMarkers(false, false);
  emit SignalClassPlayOver();
}

// One button for two jobs. Without a game it only asks for a new board by signal, and the start
// command is left to StartGame; with a game it ends that game and says so in a toast.
void ClassroomSeatPanel::SlotOnClickStartChess() {
  if (!lesson_started_) return;
  if (!GameRunning()) {
    const RoomSeats seats = ReadSeats();
    if (IsTeacher(seats.top.account) && IsTeacher(seats.bottom.account)) {
      ShowMsgBoxWithCallback(L"您已经处于操作状态", [](MsgBoxRet) {}, L"提示", L"我知道了", L"",
                             0, false);
    } else if (seats.taken == 2) {
      emit SignalStartFightCreateNewBoard(NewBoardKind());
    }
    return;
  }
  SendCommand(65, {CommandArg::Int(2)});
  ShowRoomsGame();
  ShowTurnMarkers(false, false);
  ShowToast(L"对弈结束", 3);
  emit SignalClassPlayOver();
}

// The hook and the markers need two seats taken, the command does not. The buttons are drawn last,
// from the game as it stands after the command.
void ClassroomSeatPanel::StartGame() {
  SendCommand(65, {CommandArg::Int(3)});
  if (seat_count() == 2) {
    OnGameRunningChanged(true);
    ShowTurnMarkers(true, true);
  }
  ShowRoomsGame();
}

void ClassroomSeatPanel::SlotOnClickReStartChess() {
  if (!GameRunning()) return;
  // Fixed before the command goes out, since GamePaused may answer differently afterwards. Toast,
  // command and signal then agree: a game that is not paused gives 0 in both, a paused one 1.
  const bool pausing = !GamePaused();
  ShowToast(pausing ? L"对弈暂停" : L"对弈继续", 3);
  SendCommand(65, {CommandArg::Int(pausing ? 0 : 1)});
  ShowRoomsGame();
  emit SignalClassPlayPauseOrContinue(pausing ? 0 : 1);
}

void ClassroomSeatPanel::UpdatePlayButtons(bool running, bool paused) {
  // Hides the three buttons and leaves their names and the replay buttons as they were.
  if (seat_count() < 2) {
    swap_->hide();
    pause_->hide();
    start_->hide();
    return;
  }
  classroom_panels::Rename(start_, running ? "btn_overchess" : "btn_startchess");
  pause_->setEnabled(running);
  // Stepping through the moves and a running game exclude each other.
  EnableReplayButtons(!running);
  classroom_panels::Rename(pause_, running && paused ? "btn_restartchess" : "btn_pausechess");
  swap_->show();
  pause_->show();
  start_->show();
}

// ---- add, cancel, speak, swap ----

void ClassroomSeatPanel::SlotOnClickTop() {
  // 1 is the top seat and 2 the bottom, the same numbers ClassroomStuSelectFormEx uses as its
  // select modes.
  if (lesson_started_) emit SignalShowStuList(1);
}

void ClassroomSeatPanel::SlotOnClickBottom() {
  if (lesson_started_) emit SignalShowStuList(2);
}

void ClassroomSeatPanel::SlotOnClickCancelTop() { ClickCancel(true); }
void ClassroomSeatPanel::SlotOnClickCancelBottom() { ClickCancel(false); }

// Goes through OnSeatLeft, so a cancel click has the same effect as a notice that the player left:
// the seat is freed and a running game ends.
void ClassroomSeatPanel::ClickCancel(bool top) {
  if (!lesson_started_) return;
  const std::string account = ReadSeats().of(top).account;
  if (account.empty()) return;
  OnSeatLeft(account, top ? 0 : 1);
}

void ClassroomSeatPanel::SlotClickTopSpeak() { ClickSpeak(true); }
void ClassroomSeatPanel::SlotClickBottomSpeak() { ClickSpeak(false); }

// Does not wait for the lesson's start, unlike the add, cancel, start and swap clicks. The value
// sent is the opposite of what the source says: a silent member gets 1, a speaking one 0.
void ClassroomSeatPanel::ClickSpeak(bool top) {
  const RoomSeat seat = ReadSeats().of(top);
  if (seat.account.empty() || IsTeacher(seat.account)) return;
  // The word is the member's: a student on both seats has it on both.
  const bool value = !seat.speaking;
  SendCommand(63, {CommandArg::Text(seat.account), CommandArg::Int(value ? 1 : 0)});
  ShowHisMemberCommand();
}

void ClassroomSeatPanel::SlotClickSwap() {
  if (!lesson_started_) return;
  const RoomSeats seats = ReadSeats();
  if (seats.taken == 2 && GameRunning()) {
    ShowMsgBox(L"请先结束对弈", L"提示", 3);
    return;
  }
  // Two free seats compare equal as well and end here.
  if (seats.top.account == seats.bottom.account) {
    ShowMsgBox(L"同一学生操作无法互换", L"提示", 3);
    return;
  }
  SendCommand(66, {});
  ShowHisMemberCommand();
}

// ---- replay ----

void ClassroomSeatPanel::ClickReplay(int button) {
  // Request fills in direction and count; when it returns false, no signal goes out.
  int direction = 0;
  int count = 0;
  if (board_step::Request(static_cast<board_step::Button>(button), &direction, &count))
    emit SignalChessMoveBackForward(direction, count);
}

void ClassroomSeatPanel::SlotBtnClickBackFirst() { ClickReplay(static_cast<int>(board_step::Button::kBackFirst)); }
void ClassroomSeatPanel::SlotBtnClickBackFive() { ClickReplay(static_cast<int>(board_step::Button::kBackFive)); }
void ClassroomSeatPanel::SlotBtnClickBackOne() { ClickReplay(static_cast<int>(board_step::Button::kBackOne)); }
void ClassroomSeatPanel::SlotBtnClickForwardOne() { ClickReplay(static_cast<int>(board_step::Button::kForwardOne)); }
void ClassroomSeatPanel::SlotBtnClickForwardFive() { ClickReplay(static_cast<int>(board_step::Button::kForwardFive)); }
void ClassroomSeatPanel::SlotBtnClickForwardLast() { ClickReplay(static_cast<int>(board_step::Button::kForwardLast)); }

// ---- offline markers ----

void ClassroomSeatPanel::ShowOfflineMarker(bool top, const ChatRoomMemberInfo& member) {
  const std::string& shown = shown_[top ? 0 : 1].account;
  if (member.account.empty() || member.account != shown) return;
  // The player on view may be listed on another seat, for instance while a seat command is on its
  // way; the marker then keeps its state. Seat 2 fits both halves.
  const bool listed_there = top ? member.seat == 0 || member.seat == 2 : member.seat == 1 || member.seat == 2;
  if (listed_there) Seat(top).offline->setVisible(!member.isOnline);
}

void ClassroomSeatPanel::OnMembers(const MemberMap& members) {
  // The markers of the members the seats show (the member list changes with every hand: the
  // seats are not read again for it).
  for (const bool top : {true, false}) {
    // For a free seat this looks up the empty account; should the map hold one, ShowOfflineMarker
    // still drops it.
    auto member = members.find(shown_[top ? 0 : 1].account);
    if (member != members.end()) ShowOfflineMarker(top, member->second);
  }
}
