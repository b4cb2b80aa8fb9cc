/*
 * Carries the classroom window from opening to closing: it keeps to one open room, ties that room
 * to the shared lesson services, builds the frame and its masks, and closes through a confirmed
 * leave request. The constructor resets the shared command manager, installs hooks that call back
 * into this window and connects the signals; OnInitWindow builds the widgets and only then starts
 * the sending. The destructor takes the hooks out again unless another room has taken over. The
 * static closing flag decides whether a close asks first or goes through.
 */
#include "classroom/classroom_window.h"

#include <QCloseEvent>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/utf_util.h"
#include "channel/class_manager.h"
#include "classroom/classroom_manager.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/log.h"
#include "game/board_notation.h"
#include "lesson/class_online_agora_out_toast.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/class_online_mask_form_ex.h"
#include "lesson/forms/class_online_topbar_form_ex.h"
#include "log_upload/log_upload_info.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"
#include "ui/window_registry.h"

// While false, a close request asks the teacher first; once true, closeEvent lets the close
// through and OnReceiveClose does nothing. The constructor clears it because the room before may
// have left it true.
bool ClassRoomWindow::s_classRoomClosing = false;

namespace {

const wchar_t kWindowKey[] = L"ClassRoomWindow";
constexpr int64_t kDelayedCloseMs = 1000;

QFrame* TransparentFrame(QWidget* parent, const QRect& geometry, bool shown) {
  auto* frame = new QFrame(parent);
  frame->setGeometry(geometry);
  frame->setAttribute(Qt::WA_NoSystemBackground);
  frame->setStyleSheet("background: transparent;");
  frame->setVisible(shown);
  return frame;
}

}  // namespace

// The one key serves as both class name and id, the same pair that GetWindowClassName and
// GetWindowId return. The three must stay in step, or an open room would not be found and a second
// could be made beside it.
QWidget* FindClassRoomWindow() {
  return WindowRegistry::GetInstance()->GetWindow(kWindowKey, kWindowKey);
}

namespace {
QWidget* OpenWindow(const ClassroomInfo& info, bool start) {
  // An open room is never replaced: the new info is dropped, even for a different course, and the
  // caller gets the existing window along with a toast.
  if (QWidget* open = FindClassRoomWindow()) {
    ShowToast(ClassRoomWindow::tr("CLASSROOM_LEAVE_ROOM_MSGTOAST").toStdWString(), 3);
    return open;
  }
  auto* window = new ClassRoomWindow(info, nullptr);
  window->InitWindow();
  window->show();
  // Starting comes after the window has been initialised and shown. A test room passes false and
  // stays a window whose lesson is not started from here.
  if (start) window->StartClassRoom();
  return window;
}
}  // namespace

QWidget* OpenClassRoomWindow(ClassroomInfo info) { return OpenWindow(info, true); }

QWidget* OpenTestClassRoomWindow(std::string /*channel*/, ClassroomInfo info) {
  return OpenWindow(info, false);
}

ClassRoomWindow::ClassRoomWindow(ClassroomInfo roomInfo, QWidget* parent)
    : BaseWindow(parent), info(std::move(roomInfo)) {
  RegisterClassroomMetaTypes();
  qRegisterMetaType<std::string>("std::string");
  qRegisterMetaType<std::wstring>("std::wstring");
  // Qt deletes the window through the event loop some time after it closes, so a callback that may
  // come later needs a QPointer or a weak callback rather than a plain pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  s_classRoomClosing = false;
  subjectId = info.subjectId;
  boardSize = info.boardSize;
  // A serial no board list holds yet: the first step request of the lesson is never
  // taken for one already sent.
  boardSerial = ChessCmdInfoVector::NextSerial();
  // Comes last because the hooks it installs can call into this object as soon as they are set,
  // and the members above must hold their values by then.
  PrepareLessonServices();
}

ClassRoomWindow::~ClassRoomWindow() {
  // Cancelled before the check below, since the heartbeat belongs to this window alone and must
  // stop even when another room is already open.
  heartbeatFlag.Cancel();
  // A closed window is deleted when the event loop next gets to it, which may be after the
  // next classroom was opened: the command gate and the closing flag are then that room's.
  QWidget* open = FindClassRoomWindow();
  // A null result means no room is registered any more; the cleanup then runs just as it does when
  // this window is still the one found. Only a different window stops it, because that room's
  // constructor has already put its own hooks in place of these.
  if (open && open != this) return;
  CommandManager::GetInstance()->SetPeerCommandGate(nullptr);
  CommandManager::GetInstance()->SetRefusedMoveSeat(nullptr);
  CommandManager::GetInstance()->SetHoldClaimOf(nullptr);
  CommandManager::GetInstance()->SetOwnCommandsWatch(nullptr);
  CommandManager::GetInstance()->SetBeforeOwnBoardCommand(nullptr);
  ChatRoomModule::GetInstance()->SetStatesSource(nullptr);
  s_classRoomClosing = true;
}

std::wstring ClassRoomWindow::GetWindowClassName() const { return kWindowKey; }
std::wstring ClassRoomWindow::GetWindowId() const { return kWindowKey; }

// The command managers are shared by lessons, so Reset and Clear come first to drop what an
// earlier one left; the kind, transport form and hooks set after them are those of this lesson.
void ClassRoomWindow::PrepareLessonServices() {
  CommandManager* commands = CommandManager::GetInstance();
  commands->Reset();
  ChessCommandManager::GetInstance()->Clear();
  commands->lessonKind = 1;
  commands->transportForm = kTransportJson;
  commands->SetWBDataFiles(std::wstring(), std::wstring());
  // This hook and the ones below capture a plain this inside objects that can outlive the window.
  // Each has a matching nullptr call in the destructor, so a hook added here needs its own line
  // there.
  commands->SetPeerCommandGate([this](const std::string& sender, const LessonCommand& command) {
    return GateMemberCommand(sender, command);
  });
  commands->SetRefusedMoveSeat([this](const std::string& sender, const LessonCommand& command) {
    return RefusedMoveSeat(sender, command);
  });
  commands->SetHoldClaimOf(
      [this](const HeardLessonMessage& message) { return HoldClaimFor(message, false).hold; });
  commands->SetOwnCommandsWatch(
      [this](const LessonCommandList& own, bool taken) { WatchOwnCommands(own, taken); });
  commands->SetBeforeOwnBoardCommand([this] { ActOnPendingBoardClick(); });
  // The member list shows the room's seats, words and hands: this window's one apply.
  ChatRoomModule::GetInstance()->SetStatesSource([this] { return RoomsMembersShown(); });
  ConnectLessonSignals();
}

// This window is the receiver of each connection, so Qt drops them when it is destroyed and the
// destructor need not. It must run once per window: a plain connect does not merge duplicates, and
// a second run would make each slot fire twice per signal.
void ClassRoomWindow::ConnectLessonSignals() {
  CommandManager* commands = CommandManager::GetInstance();
  connect(commands, &CommandManager::SignalReconnectTimeout, this,
          &ClassRoomWindow::SlotReconnectTimeout);
  connect(commands, &CommandManager::SignalUpdateReconnectCountdown, this,
          &ClassRoomWindow::SlotUpdateReconnectCountdown);
  connect(commands, &CommandManager::OnNotifyTeaStartCourse, this,
          &ClassRoomWindow::OnReceiveTeaStartCourse);
  connect(commands, &CommandManager::sendEndCourse, this, &ClassRoomWindow::OnReceiveEndCourse);
  ClassManager* hub = ClassManager::GetInstance();
  connect(hub, &ClassManager::SignalNimMemberNotifyCallback, this,
          &ClassRoomWindow::SlotNimMemberNotifyCallback);
  connect(hub, &ClassManager::SignalNimControlNotifyCallback, this,
          &ClassRoomWindow::SlotNimControlNotifyCallback);
  connect(hub, &ClassManager::SignalNimRecDataCallback, this,
          &ClassRoomWindow::SlotNimRecDataCallback);
  connect(hub, &ClassManager::SignalNimConnectNotifyCallback, this,
          &ClassRoomWindow::SlotNimConnectNotifyCallback);
  connect(hub, &ClassManager::SignalAgoraSignallingChannelJoinCb, this,
          &ClassRoomWindow::SlotAgoraSignallingChannelJoinCb);
  connect(hub, &ClassManager::SignalAgoraSignallingChannelLeavedCb, this,
          &ClassRoomWindow::SlotAgoraSignallingChannelLeavedCb);
  connect(hub, &ClassManager::SignalAgoraSignallingChannelJoinFailed, this,
          &ClassRoomWindow::SlotAgoraSignallingChannelJoinFailed);
  connect(hub, &ClassManager::SignalAgoraSignallingChannelUserLeaved, this,
          &ClassRoomWindow::SlotAgoraSignallingChannelUserLeaved);
  connect(hub, &ClassManager::SignalAgoraSignallingLogout, this,
          &ClassRoomWindow::SlotAgoraSignallingLogout);
  connect(hub, &ClassManager::SignalAgoraSignallingMessageInstantReceive, this,
          &ClassRoomWindow::SlotAgoraSignallingMessageInstantReceive);
  connect(hub, &ClassManager::SignalAgoraMediaChannelLost, this,
          &ClassRoomWindow::SlotAgoraMediaChannelLost);
  connect(hub, &ClassManager::SignalAgoraRejoinMediaChannelSuccess, this,
          &ClassRoomWindow::SlotAgoraRejoinMediaChannelSuccess);
  connect(hub, &ClassManager::SignalAgoraMediaChannelError, this,
          &ClassRoomWindow::SlotAgoraMediaChannelError);
  connect(hub, &ClassManager::SignalAgoraMediaChannelUserOffline, this,
          &ClassRoomWindow::SlotAgoraMediaChannelUserOffline);
  ClassroomManager* manager = ClassroomManager::GetInstance();
  connect(manager, &ClassroomManager::SignalJoinChannel, this, &ClassRoomWindow::SlotJoinChannel);
  connect(manager, &ClassroomManager::SignalDataChannelStateCb, this,
          &ClassRoomWindow::SlotDataChannelStateCb);
  connect(manager, &ClassroomManager::SignalDataChannelRevMsgCb, this,
          &ClassRoomWindow::SlotDataChannelRevMsgCb);
  // The window's own signals, raised by replies on other threads.
  connect(this, &ClassRoomWindow::SignalRequestEnterCallback, this,
          &ClassRoomWindow::SlotRequestEnterCallback);
  connect(this, &ClassRoomWindow::SignalApiHeartBeat, this, &ClassRoomWindow::SlotApiHeartBeat);
  connect(this, &ClassRoomWindow::SignalApiStartCourse, this,
          &ClassRoomWindow::SlotApiStartCourse);
  connect(this, &ClassRoomWindow::SignalRecoveryGetWbDataFromPeer, this,
          &ClassRoomWindow::SlotRecoveryGetWbDataFromPeer);
  connect(this, &ClassRoomWindow::SignalDelayClose, this, &ClassRoomWindow::SlotDelayClose);
  connect(this, &ClassRoomWindow::SignalApiStartRecord, this,
          &ClassRoomWindow::SlotApiStartRecord);
  connect(this, &ClassRoomWindow::SignalOnDelayClose, this, &ClassRoomWindow::SlotOnDelayClose);
  connect(this, &ClassRoomWindow::SignalEndStartCourse, this,
          &ClassRoomWindow::SlotEndStartCourse);
}

// Siblings made later lie above earlier ones, so the top bar and the play area are built before
// the masks that must cover them, and the sync toast is made last and raised over everything.
void ClassRoomWindow::OnInitWindow() {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("班课"));
  setObjectName("ClassroomWindow");
  resize(kWidth, kHeight);
  SetPageBackground(kBoardPageColour);

  topBar = new ClassOnlineTopbarFormEx(1, this);
  topBar->setFixedSize(1024, 60);
  topBar->move(0, 0);
  connect(topBar, &ClassOnlineTopbarFormEx::OnNotifyMin, this, &ClassRoomWindow::OnReceiveMin);
  connect(topBar, &ClassOnlineTopbarFormEx::OnNitifyClose, this, &ClassRoomWindow::OnReceiveClose);
  connect(topBar, &ClassOnlineTopbarFormEx::selectWindow, this,
          &ClassRoomWindow::SelectWindowById);
  connect(topBar, &ClassOnlineTopbarFormEx::SignalShowDetectForm, this,
          &ClassRoomWindow::SlotShowDetectForm);
  connect(topBar, &ClassOnlineTopbarFormEx::SignalShowSettingForm, this,
          &ClassRoomWindow::SlotShowSettingForm);
  connect(topBar, &ClassOnlineTopbarFormEx::SignalSettingDialogClicked, this,
          &ClassRoomWindow::SlotShowSettingDialog);

  // Read before the play area is built, so boardOptions already holds the saved settings by then;
  // ApplyBoardOptions puts them into effect at the end, after lessonReady is set.
  boardOptions = ReadBoardDisplaySettings();
  InitPlayArea();

  // Spans x 8 to 831 and y 71 to 590, which lies wholly inside the start mask's x 7 to 831 and y
  // 68 to 737. The start mask is made later, so it is on top whenever it is shown.
  manualImportMask = TransparentFrame(this, QRect(8, 71, 824, 520), true);
  manualImportMask->setObjectName("classroom_import_mask");
  manualImportMask->raise();
  // Until the lesson starts the board and the seats are veiled: a press there says why.
  startMask = new ClassOnlineMaskFormEx(this);
  startMask->setObjectName("classroom_start_mask");
  startMask->setFixedSize(825, 670);
  startMask->move(7, 68);
  startMask->hide();

  syncToast = new ClassOnlineAgoraOutToast(this);
  syncToast->InitLoadingIcon();
  // Centring uses the window's size at this moment, so it relies on the resize at the top of this
  // method having run.
  syncToast->move((width() - syncToast->width()) / 2, (height() - syncToast->height()) / 2);
  syncToast->SetTipText(SyncingText());
  syncToast->raise();
  syncToast->show();

  // Set only now that the top bar, board area, masks and toast exist. Sending starts after it, so
  // the traffic that follows finds a complete window.
  lessonReady = true;
  CommandManager::GetInstance()->StartSend();
  ApplyBoardOptions();
}

// The toast's visibility is itself the syncing state, so hiding the toast ends it and no separate
// flag needs to be kept in step. A child counts as visible only when its window is shown, so this
// is also false before the first show.
bool ClassRoomWindow::IsSyncing() const { return syncToast && syncToast->isVisible(); }

QString ClassRoomWindow::SyncingText() { return QStringLiteral("正在同步教室上课数据，请耐心等待~"); }

void ClassRoomWindow::OnReceiveMin() { showMinimized(); }

void ClassRoomWindow::OnReceiveClose() {
  // Once the room is closing, a further press on the close button must not bring up the question
  // again.
  if (s_classRoomClosing) return;
  AskLeaveThenClose(L"确定要离开教室吗？");
}

// Nothing is sent until the teacher confirms; any other answer leaves the lesson running. The
// window does not close here even then: the leave request goes out first, and its reply carries
// the close on through OnLeaveRoomReplyThenClose.
void ClassRoomWindow::AskLeaveThenClose(const std::wstring& question) {
  QPointer<ClassRoomWindow> self(this);
  ShowMsgBoxWithCallback(
      question,
      [self](MsgBoxRet ret) {
        // The window may be gone by the time the box is answered, so self is tested before use,
        // and once more in the reply, which comes later still.
        if (!self || ret != kMsgBoxOk) return;
        ClassroomApi::RequestLeaveClassRoom(
            self->info.courseId,
            self->ToWeakCallback([self](int code, const std::wstring& msg) {
              if (self) self->OnLeaveRoomReplyThenClose(code, msg);
            }));
      },
      L"提示", L"确认", L"取消", 0, false);
}

// Passes the code on without judging it, so a failed leave takes the same path as a successful one
// up to SlotDelayClose. Emitting instead of calling the slot lets Qt queue the work to the
// window's thread when the reply comes on another.
void ClassRoomWindow::OnLeaveRoomReplyThenClose(int code, const std::wstring& msg) {
  CLOG_BANKE(L"LeaveRoom: code:{0} msg{1}") << code << msg;
  emit SignalDelayClose(code, msg);
}

void ClassRoomWindow::closeEvent(QCloseEvent* event) {
  // The window closes through the room's teardown; a close of the frame asks first.
  if (!s_classRoomClosing) {
    // An accepted close would lead to the window's deletion through WA_DeleteOnClose before the
    // teacher had answered or the leave request had been sent.
    event->ignore();
    OnReceiveClose();
    return;
  }
  BaseWindow::closeEvent(event);
}

// The helper thread only waits out the 1000 ms and emits; the connection made in
// ConnectLessonSignals brings SlotOnDelayClose back to the window's thread, where widgets may be
// touched. The weak callback covers a window deleted within that second.
void ClassRoomWindow::PostDelayedClose() {
  PostDelayedTask(
      kThreadUiHelper, ToWeakCallback([this] { emit SignalOnDelayClose(); }),
      nbase::TimeDelta::FromMilliseconds(kDelayedCloseMs));
}

void ClassRoomWindow::Report(const std::string& type, const std::string& content,
                             const std::string& source, const std::string& bizId) {
  const auto& services = GetClassOnlineWindowServices();
  // Reporting is optional: with no handler installed the call returns before anything is built.
  // The course id is filled in from info, so callers pass only the other fields.
  if (!services.report_log_upload) return;
  LogUploadInfo upload;
  upload.type = type;
  upload.content = content;
  upload.source = source;
  upload.bizId = bizId;
  upload.courseId = std::to_string(info.courseId);
  services.report_log_upload(upload);
}

void ClassRoomWindow::ReportEvent(const std::string& name) {
  const auto& services = GetClassOnlineWindowServices();
  if (services.report_event) services.report_event(name, "{\"class_type\":\"1\"}");
}

// Derives the board kind from the subject. For 1047 it depends on the board size, so a 19-line
// board gives whatever ChessRoadTypeFromSize returns for 19; for 1048 it is 3 whatever the size,
// and any other subject gives 0.
int ClassRoomWindow::BoardKind() const {
  if (subjectId == 1047) return ChessRoadTypeFromSize(boardSize);
  if (subjectId == 1048) return 3;
  return 0;
}

void ClassRoomWindow::AnnounceBoardKind() {
  // Worked out once so that both sends of command 40 carry the same value, for example 3 twice for
  // subject 1048; they differ only in the last argument.
  const int kind = BoardKind();
  CommandManager::GetInstance()->SendCommand(40, {CommandArg::Int(kind)}, false);
  CommandManager::GetInstance()->SendCommand(40, {CommandArg::Int(kind)}, true);
  // The log takes the kind at its echo, as it takes every command of his: once, so the
  // chain handed to the students is the one a rebuild from the record makes.
}
