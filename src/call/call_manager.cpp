/*
 * Drives a single call at a time, from the request or invitation to the lesson window, with its
 * data in call_info_. An outgoing call runs from CallStudent through RequestStartIm to
 * SlotStartImSuccess, an incoming one starts in SlotReceiveCalling; both meet in EnsureImLogin,
 * which logs in where needed, and in StartSession, which gives the record to CallSession. Windows
 * are reached through hooks_, which may be empty. Pending answers are bound to call_flag_ or
 * login_flag_, and EndCallResults must cancel them before call_info_ is replaced, or a late answer
 * would act on the next call.
 */
#include "call/call_manager.h"

#include <json/value.h>

#include <QDateTime>
#include <QMetaType>
#include <memory>
#include <utility>

#include "agora/agora_device_manager.h"
#include "api/deployment.h"
#include "base/base_thread_manager.h"
#include "base/config_map.h"
#include "base/q_thread_manager.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "call/call_api.h"
#include "channel/base_data_channel.h"
#include "channel/call_session.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "common/app_data_folder.h"
#include "common/json_util.h"
#include "common/log.h"
#include "lesson/class_online_manager.h"
#include "log_upload/log_facade.h"
#include "log_upload/log_upload_info.h"
#include "login/login_user_info.h"
#include "login/service_logins.h"
#include "ui/msg_box.h"

namespace {

constexpr wchar_t kHintTitle[] = L"提示";
constexpr int kBoxSeconds = 3;
// A request made with this many already sent fails the call instead: five at
// most.
constexpr int32_t kMaxStartAttempts = 5;
// One second, counted in microseconds.
constexpr int64_t kDelayShowMissMicroseconds = 1000000;
// For this code SlotMsgError shows its own text instead of the message in the reply.
constexpr int32_t kPrepareOfflineCode = 1014;
constexpr char kEndMessageText[] = "online course end";
// The signalling login state: 0 logged out, 1 logging in, 2 logged in.
constexpr int kAgoraLoggedIn = 2;

int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Every value other than 1 takes the NetEase side: ReportSource gives "Netease" for 0 and for 5
// alike. Steps meant for method 0 alone compare with 0 themselves.
bool IsAgora(int32_t invite_method) { return invite_method == 1; }

const char* ReportSource(int32_t invite_method) {
  return IsAgora(invite_method) ? "Agora" : "Netease";
}

// The name shown for the caller is the parent's, not the student's.
PeerCallBasicInfo MakePeerCallBasicInfo(const One2OneCallInfo& info) {
  PeerCallBasicInfo basic;
  basic.peer_accid = info.peer_accid;
  basic.peer_uid = info.peer_uid;
  basic.peer_name = info.parent_name;
  basic.peer_head_url = info.peer_head_url;
  return basic;
}

}  // namespace

// Created at the first call and kept until the program ends. The thread making that first call
// becomes the object's Qt thread, where its queued slots run.
CallManager* CallManager::GetInstance() {
  static CallManager manager;
  return &manager;
}

// The manager connects its signals to its own slots, so an emit on another thread is queued to the
// manager's thread and the slot may touch call_info_ there. Queued arguments are copied by Qt,
// which needs their types registered first.
CallManager::CallManager() {
  qRegisterMetaType<PeerCallBasicInfo>("PeerCallBasicInfo");
  qRegisterMetaType<nim::NIMResCode>("nim::NIMResCode");
  connect(this, &CallManager::SignalStartImError, this, &CallManager::SlotStartImError);
  connect(this, &CallManager::SignalStartImSuccess, this, &CallManager::SlotStartImSuccess);
  connect(this, &CallManager::SignalDelayShowMiss, this, &CallManager::SlotDelayShowMiss);
  connect(this, &CallManager::SignalReceiveCalling, this, &CallManager::SlotReceiveCalling);
  connect(this, &CallManager::SignalRestartCalling, this, &CallManager::SlotRestartCalling);
  connect(this, &CallManager::SignalGetThirtyLoginInfo, this, &CallManager::SlotGetThirtyLoginInfo);
  connect(this, &CallManager::SignalGetAgoraChatChannelKey, this,
          &CallManager::SlotGetAgoraChatChannelKey);
  connect(this, &CallManager::SignalInviteAfterLogin, this, &CallManager::SlotInviteAfterLogin);
  connect(this, &CallManager::SignalMsgError, this, &CallManager::SlotMsgError);
  InstallDefaultHooks();
}

// Starts from an empty set, so hooks installed earlier do not survive. One that nobody fills stays
// empty, which is why each use tests the hook before calling it.
void CallManager::InstallDefaultHooks() {
  hooks_ = CallManagerHooks();
  InstallCallWindowHooks(hooks_);
  hooks_.isClassOnlineWindowOpen = [] {
    return ClassOnlineManager::GetInstance()->IsClassOnlineWindowOpen();
  };
  hooks_.resetCommandManager = [] { ClassOnlineManager::GetInstance()->ResetCommandManager(); };
  hooks_.openClassOnlineWindow = [](const One2OneCallInfo& info) {
    ClassOnlineManager::GetInstance()->OpenClassOnlineWindow(info);
  };
}

// Merges instead of replacing: an empty member of hooks leaves the present one in place, so a hook
// cannot be removed this way. A member added to CallManagerHooks needs its own line here to be
// taken over.
void CallManager::SetHooks(CallManagerHooks hooks) {
  auto take = [](auto& target, auto& source) {
    if (source) target = std::move(source);
  };
  take(hooks_.isCallWindowOpen, hooks.isCallWindowOpen);
  take(hooks_.showCallWindow, hooks.showCallWindow);
  take(hooks_.setCallWindowImId, hooks.setCallWindowImId);
  take(hooks_.setCallWindowPeerName, hooks.setCallWindowPeerName);
  take(hooks_.showMissedCallsForm, hooks.showMissedCallsForm);
  take(hooks_.isClassOnlineWindowOpen, hooks.isClassOnlineWindowOpen);
  take(hooks_.resetCommandManager, hooks.resetCommandManager);
  take(hooks_.openClassOnlineWindow, hooks.openClassOnlineWindow);
  take(hooks_.isClassRoomWindowOpen, hooks.isClassRoomWindowOpen);
  take(hooks_.sendCustomMessage, hooks.sendCustomMessage);
}

void CallManager::ResetForTesting() {
  // Drops the callbacks bound to the manager itself, such as the delayed notice of AnswerBusy,
  // which EndCallResults does not reach.
  ReleaseWeakFlag();
  EndCallResults();
  call_info_ = One2OneCallInfo();
  start_attempts_ = 0;
  reinvites_ = 0;
  call_start_ms_ = 0;
  call_log_path_.clear();
  InstallDefaultHooks();
}

// ---------------------------------------------------------------------------------
// Operations

bool CallManager::CheckIdle() {
  // Stays null when nothing is open, which means idle. The first open window found decides the
  // text, and an unset hook counts as a closed window.
  const wchar_t* text = nullptr;
  if (hooks_.isCallWindowOpen && hooks_.isCallWindowOpen())
    text = L"您正在进行另一个语音呼叫";
  else if (hooks_.isClassOnlineWindowOpen && hooks_.isClassOnlineWindowOpen())
    text = L"您正在进行一对一在线辅导";
  else if (hooks_.isClassRoomWindowOpen && hooks_.isClassRoomWindowOpen())
    text = L"您正在上班课";
  if (!text) return true;
  ShowMsgBox(text, kHintTitle, kBoxSeconds);
  return false;
}

const wchar_t CallManager::kUnsupportedDataServiceText[] =
    L"学生的上课通道暂不支持一对一辅导，请让学生更新后再试";

bool CallManager::SupportsDataService(int32_t kind) {
  return kind == kDataChannelNim || kind == kDataChannelAgora;
}

// Answers still due for the previous call are cancelled before its record is overwritten. The
// window opens before the request is sent, so the user sees the call while the reply is on its
// way.
void CallManager::CallStudent(One2OneCallInfo info) {
  if (!CheckIdle()) return;
  EndCallResults();
  reinvites_ = 0;
  call_info_ = std::move(info);
  PrepareCallWindow();
  RequestStartIm();
}

// Shared by both directions. The start time taken here is later used by SendCallEndMessage and
// ShowMissedCall, so it must be set for each new call.
void CallManager::PrepareCallWindow() {
  AgoraDeviceManager::GetInstance()->SetEngineMode(1);
  if (hooks_.resetCommandManager) hooks_.resetCommandManager();
  call_start_ms_ = NowMs();
  if (hooks_.showCallWindow) hooks_.showCallWindow(call_info_);
}

// Sends the first request and the repeated ones. The count goes from 0 to 1 with the first and
// from 4 to 5 with the fifth; a sixth attempt finds 5 and ends the call.
void CallManager::RequestStartIm() {
  if (start_attempts_ >= kMaxStartAttempts) {
    FailCall();
    return;
  }
  // Counted before sending, because SlotStartImSuccess tells a first reply from a repeated one by
  // this number.
  ++start_attempts_;
  CallApi::PrepareIm(call_info_.launch_from, Int64ToString(call_info_.peer_uid),
                     call_info_.course_type == 2,
                     call_flag_.ToWeakCallback([this](int32_t code, std::wstring message,
                                                      One2OneCallInfo info, bool replied) {
                       OnPrepareImResult(code, std::move(message), std::move(info), replied);
                     }));
}

// The user can accept while the login or the channel key is still being fetched, when the session
// has no invitation yet. The acceptance is then remembered and carried out by AcceptWhenPending.
void CallManager::AcceptCall() {
  start_attempts_ = 0;
  CallSession* session = CallSession::GetInstance();
  if (!session->HasInvite()) {
    // Accepting now would reach no invitation and be lost, leaving the call to time out.
    accept_pending_ = true;
    CLOG_CALL(L"accept before the invitation is ready, held");
    return;
  }
  session->Accept();
}

// Called after the session has received the call's record. The flag is cleared first, so one click
// leads to one Accept.
void CallManager::AcceptWhenPending() {
  if (!accept_pending_) return;
  accept_pending_ = false;
  CallSession::GetInstance()->Accept();
}

// Like the next three operations, cancels pending answers before turning to the session. This also
// drops a held acceptance; otherwise a login finishing late would accept a call the user has just
// refused.
void CallManager::RejectCall() {
  start_attempts_ = 0;
  EndCallResults();
  CallSession::GetInstance()->Refuse();
}

void CallManager::CancelCall() {
  start_attempts_ = 0;
  EndCallResults();
  CallSession::GetInstance()->CancelInvite();
}

void CallManager::HangupCall() {
  start_attempts_ = 0;
  EndCallResults();
  CallSession::GetInstance()->Hangup();
}

void CallManager::ResetCall() {
  start_attempts_ = 0;
  EndCallResults();
  CallSession::GetInstance()->Reset();
}

void CallManager::CloseCall() {
  EndCallResults();
  CallSession::GetInstance()->Close();
}

// Forgets a held acceptance and disarms the callbacks of requests and logins under way. The
// session and call_info_ are left as they are, so the callers deal with the session themselves.
void CallManager::EndCallResults() {
  accept_pending_ = false;
  call_flag_.Cancel();
  login_flag_.Cancel();
}

// Everything is cleared before the signal goes out, since a directly connected slot runs inside
// the emit and would otherwise meet the old state.
void CallManager::FailCall() {
  start_attempts_ = 0;
  EndCallResults();
  CallSession::GetInstance()->Close();
  emit SignalFailCall();
}

void CallManager::MarkCallFinished() { CallSession::GetInstance()->MarkFinished(); }

// Returns true when no one-to-one lesson is open. Unlike CheckIdle it ignores the call window and
// the class window.
bool CallManager::CheckNoLessonWindow() {
  if (!(hooks_.isClassOnlineWindowOpen && hooks_.isClassOnlineWindowOpen())) return true;
  ShowMsgBox(L"您正在进行一对一在线辅导，请先结束当前课程", kHintTitle, kBoxSeconds);
  return false;
}

void CallManager::OnEnterOnlineClass() {
  CLOG_CALL(
      L"OnEnterOnlineClass Accept Invite,Success to go into "
      L"ClassOnlineWindow Form");
  // Only method 0 gets its data and chat channels here, and it must have them before the lesson
  // window opens. The data channel is tied to the call by its session id.
  if (call_info_.invite_method == 0) {
    LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
    const int32_t caller = call_info_.is_caller ? 1 : 0;
    std::shared_ptr<BaseDataChannel> data = holder->CreateDataChannel(0, caller);
    holder->CreateChatChannel(0, caller);
    if (data) data->SetChannelName(call_info_.rts_session_id);
  }
  if (hooks_.openClassOnlineWindow) hooks_.openClassOnlineWindow(call_info_);
}

// The attachment has the form {"type": 4, "data": {"flag": ..., "timespan": ...}}. Despite its
// name, timespan is the call's start time in whole seconds, not a duration: 1700000000999 ms
// becomes 1700000000.
void CallManager::SendCallEndMessage(int flag) {
  Json::Value data;
  data["flag"] = flag;
  data["timespan"] = static_cast<Json::Int64>(call_start_ms_ / 1000);
  Json::Value message;
  message["type"] = 4;
  message["data"] = data;
  const std::string attachment = json_util::StyledUtf8(message);
  // An empty hook and a hook returning false end the same way: the message is logged as unsent and
  // not tried again.
  const bool sent = hooks_.sendCustomMessage &&
                    hooks_.sendCustomMessage(call_info_.peer_accid, kEndMessageText, attachment);
  if (!sent)
    CLOG_CALL(L"SendCallEndMessage, not sent (no chat), account: {0} flag: {1}")
        << call_info_.peer_accid << flag;
}

void CallManager::ShowMissedCall() {
  if (hooks_.showMissedCallsForm)
    hooks_.showMissedCallsForm(MakePeerCallBasicInfo(call_info_), call_start_ms_);
}

One2OneCallInfo CallManager::GetCallInfo() const { return call_info_; }

int32_t CallManager::GetServiceType() const { return call_info_.invite_method; }

std::string CallManager::GetCallStatusText() const {
  return CallSession::GetInstance()->FormatStatusFlags();
}

std::wstring CallManager::GetCallLogPath() const { return call_log_path_; }

// ---------------------------------------------------------------------------------
// The outgoing flow

void CallManager::SlotStartImSuccess(One2OneCallInfo info) {
  // Copied field by field because the reply does not carry everything: launch_from, course_type
  // and peer_head_url exist only in the present record, and a repeated request needs the first
  // two.
  call_info_.im_id = info.im_id;
  call_info_.invite_method = info.invite_method;
  call_info_.audio_service = info.audio_service;
  call_info_.data_service = info.data_service;
  call_info_.price = info.price;
  call_info_.channel_name = info.channel_name;
  call_info_.peer_accid = info.peer_accid;
  call_info_.peer_agora_user = info.peer_agora_user;
  call_info_.peer_agora_user2 = info.peer_agora_user2;
  call_info_.subject_id = info.subject_id;
  call_info_.chess_board_type = info.chess_board_type;
  call_info_.rank = info.rank;
  call_info_.rel_balance = info.rel_balance;
  call_info_.trial_balance = info.trial_balance;
  // An empty name in the reply must not wipe out the one the call was started with.
  if (!info.parent_name.empty()) call_info_.parent_name = info.parent_name;
  call_info_.scholar_name = info.scholar_name;
  // Marks the call as outgoing, which lets SlotRestartCalling repeat the request and
  // SlotGetAgoraChatChannelKey join the channels.
  call_info_.is_caller = true;
  if (hooks_.setCallWindowPeerName) hooks_.setCallWindowPeerName(call_info_.parent_name);

  call_info_.invite_extra = BuildInviteExtra();
  call_info_.agora_uid = LoginUserInfo::GetInstance()->agoraUid;

  Report("Im", "TeaImLaunch", std::string());

  // On the first reply the count is 1, and the log file and login are still to be set up. From 2
  // on both remain from the first round, and only the channels need attention.
  if (start_attempts_ <= 1) {
    if (hooks_.setCallWindowImId) hooks_.setCallWindowImId(call_info_.im_id);
    OpenCallLog();
    EnsureImLogin();
    return;
  }
  // A repeated request: an Agora call joins its channels again under the new
  // record.
  if (IsAgora(call_info_.invite_method)) {
    CallSession* session = CallSession::GetInstance();
    // The order matters: the old channels are left while the session still holds the old record,
    // and the new ones are joined only after SetCallInfo has replaced it.
    session->LeaveChannels();
    if (hooks_.setCallWindowImId) hooks_.setCallWindowImId(call_info_.im_id);
    session->SetCallInfo(call_info_);
    session->JoinChannels();
  }
}

// An incoming call has no request of its own to repeat, so it is ignored.
void CallManager::SlotRestartCalling() {
  if (call_info_.is_caller) RequestStartIm();
}

void CallManager::EnsureImLogin() {
  // The signalling login reports a number, of which only 2 counts; while it is still logging in
  // (1), a token is fetched and a new login started. The IM login's status is used directly as yes
  // or no.
  const bool logged_in = IsAgora(call_info_.invite_method)
                             ? LoginAgora::GetInstance()->GetLoginStatus() == kAgoraLoggedIn
                             : NetEaseLogin::GetInstance()->GetLoginStatus();
  if (logged_in) {
    StartSession();
    return;
  }
  CallApi::GetExtLoginToken(call_flag_.ToWeakCallback(
      [this](int32_t code, std::wstring message, AgoraNimAccount account) {
        OnGetThirtyLoginInfo(code, std::move(message), std::move(account));
      }));
}

void CallManager::SlotGetThirtyLoginInfo(AgoraNimAccount account) {
  // The logins keep their observers past the result (the IM login's for the
  // whole run), so a closure answers once, and only while no later login has
  // started.
  login_flag_.Cancel();
  // The closure may be copied, so the flag is shared between the copies. exchange returns the old
  // value: the first answer sees false and goes on, each later one sees true and stops.
  auto answered = std::make_shared<bool>(false);
  // The same account carries both logins: agora_user and key for signalling, accid and token for
  // IM.
  if (IsAgora(call_info_.invite_method)) {
    LoginAgora::GetInstance()->Login(
        GetKeyConfig(deployment::kKeyAgoraAppId), account.agora_user, account.key,
        login_flag_.ToWeakCallback([this, answered](int code, std::wstring message, uint32_t uid) {
          if (std::exchange(*answered, true)) return;
          OnLoginAgoraResult(code, std::move(message), uid);
        }));
  } else {
    NetEaseLogin::GetInstance()->Login(
        GetKeyConfig(deployment::kKeyNimAppKey), account.accid, account.token,
        login_flag_.ToWeakCallback([this, answered](int code, std::wstring message) {
          if (std::exchange(*answered, true)) return;
          OnNetEaseLoginResult(code, std::move(message));
        }));
  }
}

// For Agora the uid has to be stored before StartSession, which asks for a channel key for exactly
// this uid. For IM it is not used.
void CallManager::SlotInviteAfterLogin(uint32_t uid) {
  if (IsAgora(call_info_.invite_method)) {
    LoginUserInfo::GetInstance()->agoraUid = uid;
    call_info_.agora_uid = uid;
  }
  StartSession();
}

// An Agora call needs its channel key first, so this returns after sending the request and
// SlotGetAgoraChatChannelKey does the rest. Other calls have all they need and go to the session
// at once.
void CallManager::StartSession() {
  CallSession* session = CallSession::GetInstance();
  if (IsAgora(call_info_.invite_method)) {
    CallApi::GetExtImChannelToken(
        LoginUserInfo::GetInstance()->agoraUid, call_info_.channel_name,
        call_flag_.ToWeakCallback(
            [this](int32_t code, std::wstring message, AgoraNimAccount account) {
              OnGetAgoraChatChannelKey(code, std::move(message), std::move(account));
            }));
    return;
  }
  session->SetCallInfo(call_info_);
  // Other methods only hand over the record here. A held acceptance comes last, after the session
  // knows the call.
  if (call_info_.invite_method == 0) session->JoinChannels();
  AcceptWhenPending();
}

// Second half of StartSession for Agora. The keys are put into call_info_ before SetCallInfo
// passes it on. Only the caller joins here; for an incoming call the session just receives the
// record.
void CallManager::SlotGetAgoraChatChannelKey(AgoraNimAccount account) {
  call_info_.channel_key = account.key;
  call_info_.recording_key = account.recording_key;
  CallSession* session = CallSession::GetInstance();
  session->SetCallInfo(call_info_);
  if (call_info_.is_caller) session->JoinChannels();
  AcceptWhenPending();
}

// Example: call 42 over Agora at 1700000000000 ms for user 7 logs to
// "42_Agora_1700000000000_7_call.log". The time keeps two logs of the same call id apart. An id
// above the signed maximum appears as a negative number.
void CallManager::OpenCallLog() {
  const std::string name = StringPrintf(
      "%lld_%s_%lld_%lld_call.log", static_cast<long long>(call_info_.im_id),
      IsAgora(call_info_.invite_method) ? "Agora" : "Nim", static_cast<long long>(NowMs()),
      static_cast<long long>(LoginUserInfo::GetInstance()->userId));
  call_log_path_ = GetAppDataFolder() + L"class_online_log/" + UTF8ToUTF16(name);
  LogFacade::Instance().SetClassOnlineLogFile(call_log_path_);
}

// ---------------------------------------------------------------------------------
// The incoming flow

void CallManager::SlotReceiveCalling(NetworkServiceType type, One2OneCallInfo info,
                                     std::string extra) {
  // Comes before the checks, so that they, AnswerBusy and the stored record all see info as it is
  // after parsing.
  ParseInviteExtra(info, std::move(extra));
  // While another call or lesson is open, call_info_ belongs to it. The new caller is therefore
  // handled through the local info alone, and nothing of the running call is cancelled.
  if (!CheckIdle()) {
    AnswerBusy(type, info);
    return;
  }
  if (!SupportsDataService(info.data_service)) {
    CLOG_CALL(L"incoming call refused: data service {0}") << static_cast<int64_t>(info.data_service);
    ShowMsgBox(kUnsupportedDataServiceText, kHintTitle, kBoxSeconds);
    AnswerBusy(type, info);
    return;
  }
  // From here on the invitation becomes the current call. It brings its own record, so no prepare
  // request is made and the flow continues at the login step it shares with outgoing calls.
  EndCallResults();
  reinvites_ = 0;
  call_info_ = std::move(info);
  call_info_.invite_extra = BuildInviteExtra();
  call_info_.agora_uid = LoginUserInfo::GetInstance()->agoraUid;
  PrepareCallWindow();
  if (hooks_.setCallWindowImId) hooks_.setCallWindowImId(call_info_.im_id);
  OpenCallLog();
  EnsureImLogin();
}

// Tells the caller that this side is busy and lists the call as missed. The transport follows
// type, the service the invitation came by, because call_info_ may describe a different call.
void CallManager::AnswerBusy(NetworkServiceType type, const One2OneCallInfo& info) {
  Json::Value busy;
  busy["code"] = 1;
  busy["ver"] = "1";
  const std::string text = json_util::StyledUtf8(busy);
  const bool agora = type == kNetworkServiceAgora;
  // Agora addresses the caller by signalling name and uid, the other service by the invitation's
  // session id, with 0 in place of the uid.
  if (agora)
    CallSession::GetInstance()->SendControlMessage(true, info.peer_agora_user, info.peer_signal_uid,
                                                   text);
  else
    CallSession::GetInstance()->SendControlMessage(false, info.rts_session_id, 0, text);

  // Copied because info is a reference that is gone when the task runs a second later. The
  // callback is bound to the manager rather than to call_flag_, so ending the current call does
  // not lose the notice about this caller.
  const PeerCallBasicInfo caller = MakePeerCallBasicInfo(info);
  auto notify = ToWeakCallback([this, caller] { emit SignalDelayShowMiss(caller); });
  PostDelayedTask(kThreadUiHelper, std::function<void()>(notify),
                  nbase::TimeDelta(kDelayShowMissMicroseconds));
}

// Uses the present time, since call_start_ms_ belongs to the current call and not to this caller.
void CallManager::SlotDelayShowMiss(PeerCallBasicInfo info) {
  if (hooks_.showMissedCallsForm) hooks_.showMissedCallsForm(info, NowMs());
}

// ---------------------------------------------------------------------------------
// Errors before the invitation

void CallManager::SlotMsgError(int code, std::wstring message) {
  // The call is ended and reported as failed before the message appears, so the box is shown for a
  // call that is already over.
  start_attempts_ = 0;
  EndCallResults();
  CallSession::GetInstance()->Close();
  emit SignalFailCall();
  const std::wstring text =
      code == kPrepareOfflineCode
          ? L"对方不在线，请打开手机端“青枰阁”电话联系您的学生，约定上课时间！"
          : message;
  ShowMsgBox(text, kHintTitle, kBoxSeconds);
}

// With use_message false the given message is dropped and a general request to try again is shown.
void CallManager::SlotStartImError(bool use_message, std::wstring message) {
  start_attempts_ = 0;
  EndCallResults();
  CallSession::GetInstance()->Close();
  emit SignalFailCall();
  ShowMsgBox(use_message ? message : std::wstring(L"获取异常,请重试！"), kHintTitle, kBoxSeconds);
}

// The source is taken from call_info_, so the invite method must be set before reporting;
// SlotStartImSuccess therefore reports after copying the reply.
void CallManager::Report(const char* type, const char* content, const std::string& biz_id) {
  LogUploadInfo info;
  info.type = type;
  info.content = content;
  info.source = ReportSource(call_info_.invite_method);
  info.bizId = biz_id;
  ReportLogUploadInfo(info);
}
