#include "classroom/panels/classroom_seat_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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

void SendCommand(int code, const CommandArgList& args) {
  CommandManager::GetInstance()->SendCommand(code, args, false);
}

bool IsTeacher(const std::string& account) { return ChatRoomModule::IsTeacherAccount(account); }

}  // namespace

// The widgets of one seat.
struct ClassroomSeatPanel::SeatWidgets {
  QFrame* addFrame;
  QFrame* nameFrame;
  QLabel* name;
  CustomHeadFormEx* head;
  QPushButton* speak;
  PeerBaseInfo* seat;
};

ClassroomSeatPanel::ClassroomSeatPanel(const Geometry& geometry, QWidget* parent)
    : QWidget(parent), geometry_(geometry) {
  classroom_panels::InitResources();
}

ClassroomSeatPanel::~ClassroomSeatPanel() = default;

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
  for (QPushButton*& button : replay_) {
    button = new QPushButton(form_frame_);
    replay_row->addWidget(button);
  }
  replay_row->addStretch();
  board_step::StyleButtons(replay_[0], replay_[1], replay_[2], replay_[3], replay_[4], replay_[5]);
  main_layout->addLayout(replay_row);
  main_layout->addStretch();

  swap_ = NewButton(this, "btn_stuswap", QSize(65, 31));
  swap_->move(geometry_.swap);
  swap_->hide();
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
  connect(replay_[0], &QPushButton::clicked, this, &ClassroomSeatPanel::SlotBtnClickBackFirst);
  connect(replay_[1], &QPushButton::clicked, this, &ClassroomSeatPanel::SlotBtnClickBackFive);
  connect(replay_[2], &QPushButton::clicked, this, &ClassroomSeatPanel::SlotBtnClickBackOne);
  connect(replay_[3], &QPushButton::clicked, this, &ClassroomSeatPanel::SlotBtnClickForwardOne);
  connect(replay_[4], &QPushButton::clicked, this, &ClassroomSeatPanel::SlotBtnClickForwardFive);
  connect(replay_[5], &QPushButton::clicked, this, &ClassroomSeatPanel::SlotBtnClickForwardLast);

  ChatRoomModule* model = ChatRoomModule::GetInstance();
  model->AddSeatPanelListener(ToWeakCallback([this](MemberMap members) { OnMembers(members); }));
  model->AddOperationListener(ToWeakCallback(
      [this](std::string account, int seat) { OnSeatLeft(account, seat); }));
}

void ClassroomSeatPanel::SetTurnMarkerWidgets(QFrame* top, QFrame* bottom) {
  marker_top_ = top;
  marker_bottom_ = bottom;
  marker_top_->hide();
  marker_bottom_->hide();
  // Clicks on a darkened half still reach what lies below.
  marker_top_->setAttribute(Qt::WA_TransparentForMouseEvents);
  marker_bottom_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

ClassroomSeatPanel::SeatWidgets ClassroomSeatPanel::Seat(bool top) const {
  if (top)
    return {frame_tadd_, frame_tname_, name_top_, head_top_, speak_top_,
            const_cast<PeerBaseInfo*>(&top_)};
  return {frame_badd_, frame_bname_, name_bottom_, head_bottom_, speak_bottom_,
          const_cast<PeerBaseInfo*>(&bottom_)};
}

void ClassroomSeatPanel::SetCourseStarted(bool) { lesson_started_ = true; }

// ---- seating ----

void ClassroomSeatPanel::SetOperator(const ChatRoomMemberInfo& member, bool top) {
  const std::string& account = member.account;
  if (account.empty()) return;
  const std::wstring nick =
      IsTeacher(account) ? classroom_panels::TeacherName().toStdWString() : member.nickName;
  const bool fill_top = top ? top_.accId != account : top_.accId == account;
  const bool fill_bottom = top ? bottom_.accId == account : bottom_.accId != account;
  const bool speak = SeatedSpeakState(member);
  if (fill_top) FillSeat(true, account, nick, member.portraitUrl, speak);
  if (fill_bottom) FillSeat(false, account, nick, member.portraitUrl, speak);
  if (!fill_top && !fill_bottom) return;
  SendSeatCommand(account, 1, top, QString::fromStdWString(nick).toStdString(),
                  member.portraitUrl);
  ChangeSeatCount(1, true);
}

std::wstring ClassroomSeatPanel::SeatNick(const std::string& account, const std::string& name) {
  return IsTeacher(account) ? classroom_panels::TeacherName().toStdWString()
                            : QString::fromStdString(name).toStdWString();
}

void ClassroomSeatPanel::ShowSeats(const SeatUpdateInfo& top, const SeatUpdateInfo& bottom) {
  int taken = 0;
  for (const bool is_top : {true, false}) {
    const SeatUpdateInfo& info = is_top ? top : bottom;
    if (info.taken && !info.peer.accId.empty()) {
      FillSeat(is_top, info.peer.accId, SeatNick(info.peer.accId, info.peer.name),
               info.peer.portraitUrl, info.speaking);
      ++taken;
    } else {
      FreeSeatWidgets(is_top);
      Seat(is_top).seat->accId.clear();
    }
  }
  if (taken != seat_count_) ChangeSeatCount(taken - seat_count_, false);
  RefreshSeatButtons();
}

void ClassroomSeatPanel::UpdateSeatFromMember(const SeatUpdateInfo& info) {
  const bool top_side = info.seat == SideOf(true);
  const bool bottom_side = info.seat == SideOf(false);
  if (info.taken) {
    const std::string& account = info.peer.accId;
    const std::wstring nick = SeatNick(account, info.peer.name);
    if (info.seat >= 0) ChangeSeatCount(1, false);
    if (top_side || bottom_side)
      FillSeat(top_side, account, nick, info.peer.portraitUrl, info.speaking);
  } else if (top_side || bottom_side) {
    FreeSeatWidgets(top_side);
    Seat(top_side).seat->accId.clear();
    ChangeSeatCount(-1, false);
  } else if (info.seat >= 2) {
    ChangeSeatCount(-1, false);
  }
  RefreshSeatButtons();
}

void ClassroomSeatPanel::FillSeat(bool top, const std::string& account, const std::wstring& nick,
                                  const std::string& portrait, bool speak_state) {
  SeatWidgets seat = Seat(top);
  SetSpeakState(top, speak_state);
  seat.nameFrame->show();
  seat.addFrame->hide();
  const bool self = account == LoginUserInfo::GetInstance()->GetAccId();
  QString text = ElideTextByWidth(nick, 0, 12, 66, false);
  if (self) text += QStringLiteral(" (自己)");
  SetPlainText(seat.name, text);
  classroom_panels::Rename(seat.name, self ? "lb_text_324" : "lb_text_5");
  LoadHead(top, portrait);
  seat.seat->portraitUrl = portrait;
  seat.seat->accId = account;
  seat.seat->name = QString::fromStdWString(nick).toStdString();
}

void ClassroomSeatPanel::LoadHead(bool top, const std::string& portrait) {
  CustomHeadFormEx* head = Seat(top).head;
  head->SetHeadImagePath(CustomHeadFormEx::kDefaultStudentHead);
  head->hide();
  if (portrait.empty())
    head->SetHeadImagePath(CustomHeadFormEx::kDefaultStudentHead);
  else
    head->LoadHeadImage(portrait, nullptr);
  head->show();
}

void ClassroomSeatPanel::FreeSeatWidgets(bool top) {
  SeatWidgets seat = Seat(top);
  seat.nameFrame->hide();
  seat.addFrame->show();
}

void ClassroomSeatPanel::SendSeatCommand(const std::string& account, int taken, bool top,
                                         const std::string& name, const std::string& portrait) {
  // The stored nick name: the label's text may be cut or carry the self suffix.
  SendCommand(64, {CommandArg::Text(account), CommandArg::Int(taken), CommandArg::Int(SideOf(top)),
                   CommandArg::Text(name), CommandArg::Text(portrait)});
}

void ClassroomSeatPanel::OnSeatLeft(const std::string& account, int seat) {
  bool top;
  if (seat == 1 && !account.empty() && bottom_.accId == account)
    top = false;
  else if (seat == 0 && !account.empty() && top_.accId == account)
    top = true;
  else
    return;
  PeerBaseInfo* held = Seat(top).seat;
  FreeSeatWidgets(top);
  SendSeatCommand(account, 0, top, held->name, held->portraitUrl);
  held->accId.clear();
  ChangeSeatCount(-1, true);
}

void ClassroomSeatPanel::VacateSeat(std::string account) {
  if (account.empty()) return;
  bool top;
  if (top_.accId == account)
    top = true;
  else if (bottom_.accId == account)
    top = false;
  else
    return;
  PeerBaseInfo* held = Seat(top).seat;
  const std::string name = held->name;
  const std::string portrait = held->portraitUrl;
  FreeSeatWidgets(top);
  held->accId.clear();
  ChangeSeatCount(-1, true);
  ChatRoomModule::GetInstance()->UpdateMemberState(account, top ? kLeaveTopSeat : kLeaveBottomSeat);
  SendSeatCommand(account, 0, top, name, portrait);
}

// ---- seat count and buttons ----

void ClassroomSeatPanel::StepSeatCount(int delta) {
  seat_count_ = std::max(0, std::min(2, seat_count_ + delta));
}

void ClassroomSeatPanel::EnableReplayButtons(bool enabled) {
  for (QPushButton* button : replay_) button->setEnabled(enabled);
}

void ClassroomSeatPanel::RefreshSeatButtons() {
  if (seat_count_ == 1) {
    swap_->hide();
    classroom_panels::Rename(start_, "btn_allowchess");
  } else if (seat_count_ == 2) {
    swap_->show();
    classroom_panels::Rename(start_, "btn_startchess");
    classroom_panels::Rename(pause_, "btn_pausechess");
  } else {
    swap_->hide();
  }
  start_->setVisible(seat_count_ >= 2);
  pause_->setVisible(seat_count_ >= 2);
  pause_->setEnabled(false);
  // Seats shown while a game runs show that game.
  if (seat_count_ >= 2) ShowRoomsGame();
}

void ClassroomSeatPanel::ShowTurnMarkers(bool top, bool bottom) {
  marker_top_->setVisible(top);
  marker_bottom_->setVisible(bottom);
}

int ClassroomSeatPanel::GetSeatsKind() const {
  if (seat_count_ < 2 || top_.accId.empty() || bottom_.accId.empty()) return 2;
  const bool top_teacher = IsTeacher(top_.accId);
  const bool bottom_teacher = IsTeacher(bottom_.accId);
  if (top_teacher && bottom_teacher) return 2;
  if (!top_teacher && !bottom_teacher) return 3;
  // One student: the kind is the side index of the student's seat.
  return SideOf(!top_teacher);
}

int ClassroomSeatPanel::FindTeacherSeat() const {
  if (IsTeacher(bottom_.accId)) return SideOf(false);
  if (IsTeacher(top_.accId)) return SideOf(true);
  return -1;
}

bool ClassroomSeatPanel::IsSameStudentOnBothSeats() const {
  return !top_.accId.empty() && top_.accId == bottom_.accId && !IsTeacher(top_.accId);
}

// ---- game buttons ----

bool ClassroomSeatPanel::GameRunning() { return classroom_panels::RoomsGame().flag1 != 0; }

bool ClassroomSeatPanel::GamePaused() {
  const CreateResult game = classroom_panels::RoomsGame();
  return game.flag1 != 0 && game.flag2 != 0;
}

bool ClassroomSeatPanel::game_stopped() const { return !GameRunning(); }

bool ClassroomSeatPanel::pause_allowed() const { return GameRunning() && !GamePaused(); }

void ClassroomSeatPanel::ShowRoomsGame() { UpdatePlayButtons(GameRunning(), GamePaused()); }

void ClassroomSeatPanel::EndRunningGame() {
  if (!GameRunning()) return;
  SendCommand(65, {CommandArg::Int(2)});
  ShowRoomsGame();
  ShowTurnMarkers(false, false);
  emit SignalClassPlayOver();
}

void ClassroomSeatPanel::SlotOnClickStartChess() {
  if (!lesson_started_) return;
  if (!GameRunning()) {
    if (IsTeacher(top_.accId) && IsTeacher(bottom_.accId)) {
      ShowMsgBoxWithCallback(L"您已经处于操作状态", [](MsgBoxRet) {}, L"提示", L"我知道了", L"",
                             0, false);
    } else if (seat_count_ == 2) {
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

void ClassroomSeatPanel::StartGame() {
  SendCommand(65, {CommandArg::Int(3)});
  if (seat_count_ == 2) {
    OnGameRunningChanged(true);
    ShowTurnMarkers(true, true);
  }
  ShowRoomsGame();
}

void ClassroomSeatPanel::SlotOnClickReStartChess() {
  if (!GameRunning()) return;
  const bool pausing = !GamePaused();
  ShowToast(pausing ? L"对弈暂停" : L"对弈继续", 3);
  SendCommand(65, {CommandArg::Int(pausing ? 0 : 1)});
  ShowRoomsGame();
  emit SignalClassPlayPauseOrContinue(pausing ? 0 : 1);
}

void ClassroomSeatPanel::UpdatePlayButtons(bool running, bool paused) {
  if (seat_count_ < 2) {
    swap_->hide();
    pause_->hide();
    start_->hide();
    return;
  }
  classroom_panels::Rename(start_, running ? "btn_overchess" : "btn_startchess");
  pause_->setEnabled(running);
  EnableReplayButtons(!running);
  classroom_panels::Rename(pause_, running && paused ? "btn_restartchess" : "btn_pausechess");
  swap_->show();
  pause_->show();
  start_->show();
}

// ---- add, cancel, speak, swap ----

void ClassroomSeatPanel::SlotOnClickTop() {
  if (lesson_started_) emit SignalShowStuList(1);
}

void ClassroomSeatPanel::SlotOnClickBottom() {
  if (lesson_started_) emit SignalShowStuList(2);
}

void ClassroomSeatPanel::SlotOnClickCancelTop() { ClickCancel(true); }
void ClassroomSeatPanel::SlotOnClickCancelBottom() { ClickCancel(false); }

void ClassroomSeatPanel::ClickCancel(bool top) {
  if (!lesson_started_) return;
  FreeSeatWidgets(top);
  // The model's leave-seat report empties the seat and tells the students.
  const std::string account = Seat(top).seat->accId;
  if (!account.empty())
    ChatRoomModule::GetInstance()->UpdateMemberState(account,
                                                     top ? kLeaveTopSeat : kLeaveBottomSeat);
}

void ClassroomSeatPanel::SetSpeakState(bool top, bool state) {
  (top ? top_speak_state_ : bottom_speak_state_) = state;
  classroom_panels::Rename(Seat(top).speak, state ? "btn_allowspeak" : "btn_forbidspeak");
}

void ClassroomSeatPanel::SlotClickTopSpeak() { ClickSpeak(true); }
void ClassroomSeatPanel::SlotClickBottomSpeak() { ClickSpeak(false); }

void ClassroomSeatPanel::ClickSpeak(bool top) {
  const std::string account = Seat(top).seat->accId;
  if (account.empty() || IsTeacher(account)) return;
  bool value = !speak_state(top);
  SetSpeakState(top, value);
  if (Seat(!top).seat->accId == account) {
    value = !speak_state(!top);
    SetSpeakState(!top, value);
  }
  SendCommand(63, {CommandArg::Text(account), CommandArg::Int(value ? 1 : 0)});
  // The word given or taken is the member's state as a replay of the command leaves it.
  ChatRoomModule::GetInstance()->UpdateMemberState(account, value ? kAllowSpeaking : kForbidSpeaking);
}

void ClassroomSeatPanel::SlotClickSwap() {
  if (!lesson_started_) return;
  if (seat_count_ == 2 && GameRunning()) {
    ShowMsgBox(L"请先结束对弈", L"提示", 3);
    return;
  }
  if (top_.accId == bottom_.accId) {
    ShowMsgBox(L"同一学生操作无法互换", L"提示", 3);
    return;
  }
  ChatRoomModule::GetInstance()->SwapPlayers(top_.accId, bottom_.accId);
  std::swap(top_.accId, bottom_.accId);
  std::swap(top_.portraitUrl, bottom_.portraitUrl);
  std::swap(top_.name, bottom_.name);
  const QString top_text = name_top_->text();
  name_top_->setText(name_bottom_->text());
  name_bottom_->setText(top_text);
  LoadHead(true, top_.portraitUrl);
  LoadHead(false, bottom_.portraitUrl);
  const bool top_state = top_speak_state_;
  SetSpeakState(true, bottom_speak_state_);
  SetSpeakState(false, top_state);
  SendCommand(66, {});
}

// ---- replay ----

void ClassroomSeatPanel::ClickReplay(int button) {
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

void ClassroomSeatPanel::OnMembers(const MemberMap& members) {
  for (const auto& entry : members) {
    const ChatRoomMemberInfo& member = entry.second;
    if (member.account.empty()) continue;
    if ((member.seat == 1 || member.seat == 2) && bottom_.accId == member.account)
      offline_bottom_->setVisible(!member.isOnline);
    if ((member.seat == 0 || member.seat == 2) && top_.accId == member.account)
      offline_top_->setVisible(!member.isOnline);
  }
}
