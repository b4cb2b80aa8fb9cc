/*
 * Sets up the teacher's lesson window in two stages and connects it to the channel hub, the
 * command store and the board store. The constructor empties and connects the stores and asks for
 * the server time while no child widget exists yet. OnInitWindow then builds the bars, courseware,
 * boards and toasts, connects them, starts audio and video, lays the covers and starts command
 * sending. Peer signals can therefore arrive between the stages, and initialised_ marks when the
 * widgets are ready for them. The subject type decides which board, stones and tools are used
 * throughout.
 */
#include "lesson/class_online_window.h"

#include <QBrush>
#include <QDateTime>
#include <QFrame>
#include <QPalette>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QThread>

#include "base/base_thread_manager.h"
#include "base/file_util.h"
#include "base/q_thread_manager.h"
#include "base/system_info.h"
#include "channel/class_manager.h"
#include "courseware/o2o_courseware_form_ex.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "common/app_data_folder.h"
#include "common/global_setting.h"
#include "common/log.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/forms/class_online_mask_form_ex.h"
#include "lesson/forms/class_online_right_vediobar_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/class_online_topbar_form_ex.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "game/board_notation.h"
#include "records/class_online_board_store.h"
#include "records/one2one_course_api.h"

bool ClassOnlineWindow::s_closing_ = false;

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitWindowPicturesOnce() { Q_INIT_RESOURCE(lesson_window_res); }

namespace {

// The window's backgrounds live in this static library: registered before first use.
void InitWindowPictures() {
  // The comma expression gives the void registration a value, so the static's initialiser runs it
  // once, however many lesson windows are opened.
  static const bool done = (InitWindowPicturesOnce(), true);
  (void)done;
}

constexpr int kSubjectGo = 1047;
constexpr int kSubjectChess = 1048;

// A function-local static is built on first use, so services can be installed or read whatever the
// initialisation order of other static objects.
ClassOnlineWindowServices& Services() {
  static ClassOnlineWindowServices services;
  return services;
}

}  // namespace

void SetClassOnlineWindowServices(ClassOnlineWindowServices services) {
  // Replaces the whole set: a function left empty in the new one also removes the one installed
  // before.
  Services() = std::move(services);
}

const ClassOnlineWindowServices& GetClassOnlineWindowServices() { return Services(); }

bool IsChessMusicOn() { return IsGlobalSettingNotFalse("chess_music"); }
bool IsChessLayoutMarkOn() { return IsGlobalSettingNotFalse("chess_layout_mark"); }
bool IsChessCountOn() { return IsGlobalSettingNotFalse("chess_count"); }
bool IsChessLastMarkOn() { return IsGlobalSettingNotFalse("chess_last_mark"); }
bool IsChessRangeTipOn() { return IsGlobalSettingNotFalse("chess_range_tip"); }
bool IsChessLastTipOn() { return IsGlobalSettingNotFalse("chess_last_tip"); }

int ReadCmdVersionSetting() { return GetGlobalSettingInt("cmd_version"); }

// Leaves child widgets to OnInitWindow. The call info is moved into its member here, so the body
// must read call_info_ and not the parameter, which has been emptied by the move.
ClassOnlineWindow::ClassOnlineWindow(int subject_type, One2OneCallInfo call_info, QWidget* parent)
    : BaseWindow(parent), subject_type_(subject_type), call_info_(std::move(call_info)) {
  InitWindowPictures();
  cmd_vector_serial_ = ChessCmdInfoVector::NextSerial();
  board_size_ = ChessRoadSizeFromType(call_info_.chess_board_type);
  s_closing_ = false;

  setWindowFlags(Qt::FramelessWindowHint);
  // Only a default: a name already given by the base class is kept.
  if (objectName().isEmpty()) setObjectName(QStringLiteral("ClassOnlineWindow"));
  // Size and title are provisional; OnInitWindow replaces both.
  resize(1024, 598);
  setWindowTitle(QStringLiteral("Form"));

  ConnectReconnectSignals();
  InitLessonConnections();
  // Connected before the request goes out, so that the reply's signal finds its slot however soon
  // it comes.
  connect(this, &ClassOnlineWindow::SignalServTime, this, &ClassOnlineWindow::SlotGetServTime);
  RequestServerTime();
}

// The three flags are cancelled first, so that no heartbeat, clock or start-check tick reaches a
// window being torn down. The animations go while the child widgets still exist, since Qt deletes
// those later, in the base destructor. Animations that were never created are null, which delete
// accepts.
ClassOnlineWindow::~ClassOnlineWindow() {
  heartbeat_flag_.Cancel();
  clock_flag_.Cancel();
  start_check_flag_.Cancel();
  s_closing_ = true;
  delete go_move_anim_;
  delete go_play_anim_;
  delete go_stu_play_anim_;
  delete chess_move_anim_;
  delete chess_stu_move_anim_;
}

std::wstring ClassOnlineWindow::GetWindowClassName() const { return L"ClassOnlineWindow"; }

// A fixed id, not one per lesson: looking up this one name finds whichever lesson is open, and
// that is how a second window is prevented.
std::wstring ClassOnlineWindow::GetWindowId() const { return L"ClassOnlineWindow"; }

// Order matters here: empty the stores, set the transport, then connect. This window is the
// receiver of each connection, so Qt removes them when it is destroyed and the process-wide
// senders need no explicit disconnect.
void ClassOnlineWindow::InitLessonConnections() {
  // The stores are emptied before anything is connected, so this window never sees the
  // boards of the previous lesson.
  ChessCommandManager::GetInstance()->Clear();
  ClassOnlineBoardStore::GetInstance()->Clear();

  // The store decodes with this lesson's transport before its first signal reaches us.
  CommandManager* commands = CommandManager::GetInstance();
  commands->lessonKind = 0;
  commands->transportForm = call_info_.data_service;
  commands->SetWBDataFiles(std::wstring(), std::wstring());

  ClassManager* hub = ClassManager::GetInstance();
  // Both the Nim and the Agora signals are connected, without looking at which service carries
  // this call.
  connect(hub, &ClassManager::SignalNimMemberNotifyCallback, this,
          &ClassOnlineWindow::SlotNimMemberNotifyCallback);
  connect(hub, &ClassManager::SignalNimControlNotifyCallback, this,
          &ClassOnlineWindow::SlotNimControlNotifyCallback);
  connect(hub, &ClassManager::SignalNimRecDataCallback, this,
          &ClassOnlineWindow::SlotNimRecDataCallback);
  connect(hub, &ClassManager::SignalNimConnectNotifyCallback, this,
          &ClassOnlineWindow::SlotNimConnectNotifyCallback);
  connect(hub, &ClassManager::SignalAgoraSignallingChannelJoinCb, this,
          &ClassOnlineWindow::SlotAgoraSignallingChannelJoinCb);
  connect(hub, &ClassManager::SignalAgoraSignallingChannelLeavedCb, this,
          &ClassOnlineWindow::SlotAgoraSignallingChannelLeavedCb);
  connect(hub, &ClassManager::SignalAgoraSignallingChannelJoinFailed, this,
          &ClassOnlineWindow::SlotAgoraSignallingChannelJoinFailed);
  connect(hub, &ClassManager::SignalAgoraSignallingChannelUserLeaved, this,
          &ClassOnlineWindow::SlotAgoraSignallingChannelUserLeaved);
  connect(hub, &ClassManager::SignalAgoraSignallingLogout, this,
          &ClassOnlineWindow::SlotAgoraSignallingLogout);
  connect(hub, &ClassManager::SignalAgoraSignallingMessageInstantReceive, this,
          &ClassOnlineWindow::SlotAgoraSignallingMessageInstantReceive);
  connect(hub, &ClassManager::SignalAgoraSignallingChannelInviteEnd, this,
          &ClassOnlineWindow::SlotAgoraSignallingChannelInviteEnd);
  connect(hub, &ClassManager::SignalAgoraMediaChannelLost, this,
          &ClassOnlineWindow::SlotAgoraMediaChannelLost);
  connect(hub, &ClassManager::SignalAgoraRejoinMediaChannelSuccess, this,
          &ClassOnlineWindow::SlotAgoraRejoinMediaChannelSuccess);
  connect(hub, &ClassManager::SignalAgoraMediaChannelUserOffline, this,
          &ClassOnlineWindow::SlotAgoraMediaChannelUserOffline);

  // These signals carry the peer's decoded lesson commands. The connections exist before the
  // widgets do, so a slot run before OnInitWindow finishes would meet null widget pointers.
  connect(commands, &CommandManager::sendEndCourse, this, &ClassOnlineWindow::OnReceiveEndCourse);
  connect(commands, &CommandManager::OnNotifyStuMoveQiZi, this,
          &ClassOnlineWindow::OnReceiveStuMoveChess);
  connect(commands, &CommandManager::OnNotifyStuRecvCourseStart, this,
          &ClassOnlineWindow::ReceiveStuStartCourse);
  connect(commands, &CommandManager::sendStuDrawCommand, this,
          &ClassOnlineWindow::OnStuDrawCommand);
  connect(commands, &CommandManager::sendStuChangePage, this, &ClassOnlineWindow::OnStuChangePage);
  connect(commands, &CommandManager::sendStuUploadImage, this,
          &ClassOnlineWindow::OnStuUploadImage);
  connect(commands, &CommandManager::OnNotifyStuChangeBoardType, this,
          &ClassOnlineWindow::OnReceiveStuChangeBoardType);
  connect(commands, &CommandManager::SignalStuChangeBalance, this,
          &ClassOnlineWindow::SlotStuChangeBalance);
  connect(commands, &CommandManager::OnNotifyChangeBoardType, this,
          &ClassOnlineWindow::OnReceiveChangeBoardType);
  connect(commands, &CommandManager::OnNotifyCreateNewBoard, this,
          &ClassOnlineWindow::OnReceiveCreateNewBoard);
  connect(commands, &CommandManager::SignalExchangePeerVersion, this,
          &ClassOnlineWindow::SlotExchangePeerVersion);
  connect(commands, &CommandManager::SignalPeerAppStatusChange, this,
          &ClassOnlineWindow::SlotPeerAppStatusChange);
  connect(commands, &CommandManager::SignalInitTeaChessManual, this,
          &ClassOnlineWindow::SlotInitTeaChessManual);
  connect(commands, &CommandManager::SignalBoardChessUploadToManual, this,
          &ClassOnlineWindow::SlotBoardChessUploadToManual);

  // The board store lives on the UI thread and emits there: the hook is a direct call,
  // whose list and flag the emitter reads right after it returns.
  ChessCommandManager* boards = ChessCommandManager::GetInstance();
  // A direct connection runs the slot on the emitter's thread, so a store living on another thread
  // would have widgets touched from there. The log line reports this in release builds too, where
  // Q_ASSERT does nothing.
  if (boards->thread() != thread())
    LOG_ERR(L"ClassOnlineWindow::InitLessonConnections the board store is off the UI thread");
  Q_ASSERT(boards->thread() == thread());
  connect(boards, &ChessCommandManager::SignalRecoveryChessBoard, this,
          &ClassOnlineWindow::SlotRecoveryChessBoard);
  connect(boards, &ChessCommandManager::SignalHookToResetChessBoardViaCommands, this,
          &ClassOnlineWindow::SlotHookToResetChessBoardViaCommands, Qt::DirectConnection);
}

// The reply comes back in two steps. The weak callback drops it if the window has gone meanwhile;
// otherwise it emits SignalServTime, which hands the values to SlotGetServTime. The inner lambda
// holds the weak callback and not this, so the request may outlive the window.
void ClassOnlineWindow::RequestServerTime() {
  auto reply = ToWeakCallback([this](int code, std::wstring msg, uint64_t server_time) {
    emit SignalServTime(code, msg, server_time);
  });
  One2OneCourseApi::GetServerTime(
      [reply](int code, const std::wstring& msg, uint64_t server_time) {
        reply(code, msg, server_time);
      });
}

// Runs in dependency order: child widgets, then the connections between them, then media, covers
// and sending. A step moved up may meet a null pointer, as most of them use widgets created
// earlier in this method.
void ClassOnlineWindow::OnInitWindow() {
  setWindowTitle(QString::fromUtf8("一对一上课"));
  QPalette palette = this->palette();
  // The resource path resolves only because the constructor has already registered this library's
  // pictures.
  palette.setBrush(QPalette::All, QPalette::Window,
                   QBrush(QPixmap(QStringLiteral(":/class_online/images/class_online/online_bg.png"))));
  setPalette(palette);
  setAutoFillBackground(true);
  // The window filters its own events, so eventFilter sees each one before the window's normal
  // handling.
  installEventFilter(this);
  // The fixed child positions below belong to this size. The tool bar takes x 731 to 833 and the
  // video bar x 842 to 1022 and y 64 to 584, both within 1024 by 589; resizing one part means
  // checking its neighbours.
  resize(1024, 589);

  top_bar_ = new ClassOnlineTopbarFormEx(0, this);
  top_bar_->setFixedSize(1024, 60);
  top_bar_->setGeometry(0, 0, 1024, 60);

  tool_bar_ = new ClassOnlineToolBarFormEx(subject_type_, true, this);
  tool_bar_->setFixedSize(102, 514);
  tool_bar_->setGeometry(731, 68, 102, 514);

  CreateCoursewareForm();

  board_settings_ = ReadBoardDisplaySettings();

  CreateBoardForms();

  VediobarInitInfo bar_info;
  // Course type 2 marks an audition lesson. The student name shown on the bar is taken from the
  // call's parent_name.
  bar_info.is_audition = call_info_.course_type == 2;
  bar_info.student_head_url = call_info_.peer_head_url;
  bar_info.student_name = call_info_.parent_name;
  bar_info.trial_balance = call_info_.trial_balance;
  video_bar_ = new ClassOnlineRightVediobarFormEx(bar_info.is_audition, bar_info.student_head_url,
                                                  bar_info.student_name,
                                                  bar_info.trial_balance, this);
  video_bar_->setFixedSize(180, 520);
  video_bar_->setGeometry(842, 64, 180, 520);

  CreateLessonToasts();

  connect(top_bar_, &ClassOnlineTopbarFormEx::OnNotifyMin, this, &ClassOnlineWindow::OnReceiveMin);
  // OnReceiveClose has three overloads, so its plain address would be ambiguous; qOverload<>()
  // picks the one without arguments.
  connect(top_bar_, &ClassOnlineTopbarFormEx::OnNitifyClose, this,
          qOverload<>(&ClassOnlineWindow::OnReceiveClose));
  connect(top_bar_, &ClassOnlineTopbarFormEx::selectWindow, this,
          &ClassOnlineWindow::SelectWindowById);
  connect(top_bar_, &ClassOnlineTopbarFormEx::SignalShowDetectForm, this,
          &ClassOnlineWindow::SlotShowDetectForm);
  connect(top_bar_, &ClassOnlineTopbarFormEx::SignalSettingDialogClicked, this,
          &ClassOnlineWindow::SlotShowSettingDialog);

  connect(tool_bar_, &ClassOnlineToolBarFormEx::OnNotifyNewBoard, this,
          &ClassOnlineWindow::OnReceiveNewBoard);
  connect(tool_bar_, &ClassOnlineToolBarFormEx::SignalClassLoadChessManual, this,
          &ClassOnlineWindow::SlotClassLoadChessManual);
  connect(tool_bar_, &ClassOnlineToolBarFormEx::SignalToolBtnsClickChoose, this,
          &ClassOnlineWindow::SlotToolBtnsClickChoose);
  connect(tool_bar_, &ClassOnlineToolBarFormEx::SignalToolBtnsClickReset, this,
          &ClassOnlineWindow::SlotToolBtnsClickReset);
  connect(tool_bar_, &ClassOnlineToolBarFormEx::SignalTeaLoadHistory, this,
          &ClassOnlineWindow::SlotTeaLoadHistory);
  connect(tool_bar_, &ClassOnlineToolBarFormEx::SignalToolBtnsDefaultChoose, this,
          &ClassOnlineWindow::SlotToolBtnsDefaultChoose);

  // The window's own signals feed the video bar, which must exist by now: connecting to a null
  // receiver only prints a warning and the bar would then stay without updates.
  connect(this, &ClassOnlineWindow::OnNotifyOnlineTime, video_bar_,
          &ClassOnlineRightVediobarFormEx::OnReceiveOnlineTime);
  connect(this, &ClassOnlineWindow::OnNotifyBalanceInfo, video_bar_,
          &ClassOnlineRightVediobarFormEx::OnReceiveBalanceInfo);
  connect(this, &ClassOnlineWindow::SignalUpdateStuBalance, video_bar_,
          &ClassOnlineRightVediobarFormEx::SlotUpdateStuBalance);
  connect(this, &ClassOnlineWindow::SignalRemainTime, video_bar_,
          &ClassOnlineRightVediobarFormEx::SlotRemainTime);

  // The window sends these signals to itself to change threads. Emitted from a task thread, the
  // automatic connection queues the slot on the UI thread; emitted on the UI thread, the slot runs
  // at once, before emit returns.
  connect(this, &ClassOnlineWindow::SignalBalanceNotEnough, this,
          &ClassOnlineWindow::SlotBalanceNotEnough);
  connect(this, &ClassOnlineWindow::SignalAutoEnd, this, &ClassOnlineWindow::SlotAutoEnd);
  connect(this, &ClassOnlineWindow::SignalHeartError, this, &ClassOnlineWindow::SlotHeartError);
  connect(this, &ClassOnlineWindow::SignalOnDelayClose, this,
          &ClassOnlineWindow::SlotOnDelayClose);
  connect(this, &ClassOnlineWindow::SignalStartCourse, this, &ClassOnlineWindow::SlotStartCourse);
  connect(this, &ClassOnlineWindow::SignalOnFinishClass, this,
          &ClassOnlineWindow::SlotOnFinishClass);
  connect(this, &ClassOnlineWindow::SignalFailedReceiveStuStart, this,
          &ClassOnlineWindow::SlotFailedReceiveStuStart);
  connect(this, &ClassOnlineWindow::SinalWaitPeerVersionOut, this,
          &ClassOnlineWindow::SlotWaitPeerVersionOut);
  connect(this, &ClassOnlineWindow::SignalAuditionClassClose, this,
          &ClassOnlineWindow::SlotAuditionClassClose);
  connect(this, &ClassOnlineWindow::SignalDoLastClose, this, &ClassOnlineWindow::SlotDoLastClose);

  // A subject that is neither Go nor chess gets no movable stones or pieces.
  if (subject_type_ == kSubjectGo)
    CreateGoStoneWidgets();
  else if (subject_type_ == kSubjectChess)
    CreateChessPieceWidgets();

  // Needs video_bar_, without which it returns having started nothing.
  StartLessonMedia();
  SlotCommandRefreshBalance();

  // Spans x 8 to 832 and y 71 to 586, so it lies over the board area and the tool bar but leaves
  // the top bar and the video bar usable. A plain frame paints nothing here, yet it takes mouse
  // clicks before the widgets beneath.
  lock_cover_ = new QFrame(this);
  lock_cover_->resize(824, 515);
  lock_cover_->move(8, 71);
  lock_cover_->setWindowOpacity(0);
  lock_cover_->show();

  mask_form_ = new ClassOnlineMaskFormEx(this);
  mask_form_->move(7, 68);
  // Keeps the mask above the cover just created, which overlaps it.
  mask_form_->raise();
  mask_form_->show();

  // Spans x 207 to 723 and so ends before the tool bar at 731: while it is shown, the tools can
  // still be reached.
  turn_lock_cover_ = new QFrame(this);
  turn_lock_cover_->setWindowOpacity(0);
  turn_lock_cover_->setFixedSize(516, 518);
  turn_lock_cover_->move(207, 68);
  turn_lock_cover_->hide();

  CommandManager::GetInstance()->StartSend();
  // The version command goes out three seconds later, and the weak callback drops it if the window
  // closes first. The wait for the peer's version is started right away, not after that delay.
  PostDelayedTask(kThreadUiHelper, ToWeakCallback([this] { SendExchangeVersionCommand(); }),
                  nbase::TimeDelta::FromSeconds(3));
  StartPeerVersionWait();

  // Set only once the widgets made above exist, because from here on peer commands are let
  // through.
  initialised_ = true;
  // The helper is shared by the whole process, so the flag is set here explicitly; otherwise a
  // value from an earlier lesson would carry over.
  GoAutoTakeHelper::GetInstance()->SetAutoTake(false);
  // The settings were read before the boards were created and can be applied only now that the
  // boards exist.
  ApplyBoardDisplaySettings();
  // The conditional covers the whole && test: a Go lesson in teaching mode (1047, duel_mode_ 0)
  // checks button 1, while a chess lesson (1048) or a duel checks 100.
  tool_bar_->SetToolButtonChecked(subject_type_ == kSubjectGo && duel_mode_ == 0 ? 1 : 100, true);

  CLOG_O2O(L"{0}") << GetSystemDescription();
  CLOG_O2O(L"{0}") << GetCpuDescription();
}

void ClassOnlineWindow::OnReceiveMin() { showMinimized(); }

void ClassOnlineWindow::CreateCoursewareForm() {
  // One folder per lesson window, named by the second it was opened in.
  std::wstring folder = GetAppFilesFolder() + L"one2one_courseware/" +
                        std::to_wstring(QDateTime::currentSecsSinceEpoch()) + L"/";
  CreateDirectoryRecursive(folder);
  courseware_form_ = new O2OCoursewareFormEx(folder, 0, this);
  // Reaches x 840, so when shown it covers the tool bar's column and stops 2 pixels short of the
  // video bar.
  courseware_form_->setFixedSize(840, 530);
  courseware_form_->move(0, 60);
  courseware_form_->hide();
}

// Without a chat channel or a video bar nothing is started, and both video window ids keep their
// value of 0.
void ClassOnlineWindow::StartLessonMedia() {
  std::shared_ptr<BaseChatChannel> channel = LessonChannelHolder::GetInstance()->GetChatChannel();
  if (!channel || !video_bar_) return;
  // Only a channel of type 0 has the bar start a render for the peer, found by account id. The
  // window handles below are handed over for every type.
  if (channel->GetType() == 0) video_bar_->StartOtherVideoRender(call_info_.peer_accid);
  channel->OpenDevices(1, GetGlobalSettingValue(GetGlobalSetting(), kSettingAgoraSpeakerPath),
                       GetGlobalSettingValue(GetGlobalSetting(), kSettingAgoraMicphonePath));
  video_win_id_ = video_bar_->GetVideoWinId();
  other_video_win_id_ = video_bar_->GetOtherVideoWinId();
  // The names mislead: the "other" window shows the own camera, and video_win_id_ shows the peer.
  // Swapping them to fit the names would exchange the two pictures.
  channel->ShowLocalVideo(other_video_win_id_);
  channel->ShowRemoteVideo(video_win_id_, call_info_.peer_signal_uid);
}

// Hands the stored settings to the free function of the same name, which the leading :: selects.
// At least one board argument is null in each call; for chess (1048) it is the Go board.
void ClassOnlineWindow::ApplyBoardDisplaySettings() {
  ::ApplyBoardDisplaySettings(board_settings_, subject_type_ == kSubjectGo ? go_board_form_ : nullptr,
                              subject_type_ == kSubjectChess ? chess_board_ : nullptr);
}

// Takes a point in window coordinates. mapTo adds up the offsets of the board's parents, so the
// board may be nested but must be a descendant of this window. Both edges count as inside: a board
// at x 210 that is 500 wide accepts x from 210 to 710.
bool ClassOnlineWindow::IsPointOnBoard(int x, int y) const {
  const QWidget* board = nullptr;
  if (subject_type_ == kSubjectGo)
    board = go_board_form_;
  else if (subject_type_ == kSubjectChess)
    board = chess_board_;
  // Null before the boards are created and for any other subject; no point is on the board then.
  if (!board) return false;
  const QPoint origin = board->mapTo(this, QPoint(0, 0));
  return x >= origin.x() && x <= origin.x() + board->width() && y >= origin.y() &&
         y <= origin.y() + board->height();
}
