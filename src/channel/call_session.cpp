/*
 * Runs one one-to-one call at a time: SetCallInfo stores the record and builds the matching
 * invitation, later operations forward to it, and Close or Reset drops it and lets the channels
 * go. Results come back through the Notify methods, which hand them to callbacks set beforehand.
 * These callbacks run with the recursive lock held, so they may call the session again on the same
 * thread, but must not wait for another thread that needs it. The Reg methods pass callbacks
 * straight to the Agora and NIM managers and store what would undo them.
 */
#include "channel/call_session.h"

#include <utility>

#include "channel/base_invite.h"
#include "channel/lesson_channel_holder.h"

// The session is built on the first call; C++ lets one thread construct a function-local static
// while others wait for it.
CallSession* CallSession::GetInstance() {
  static CallSession session;
  return &session;
}

CallSession::CallSession() = default;

// The managers' registrations are not undone at exit: the managers may be gone already.
CallSession::~CallSession() = default;

// The caller must hold the lock. StopTasks runs while the object is still whole; after the
// deletion, results still waiting for the lock find their weak flag expired and do nothing.
void CallSession::DropInviteObject() {
  if (!invite_) return;
  invite_->StopTasks();
  invite_.reset();
}

// The caller must hold the lock, so that FormatStatusFlags cannot see the three flags half
// changed.
void CallSession::SetAllFlags() {
  inviteStatus_ = true;
  dataChannelStatus_ = true;
  mediaChannelStatus_ = true;
}

// Starts a call by replacing both the record and the invitation. The status flags are not touched
// here and carry over until their setters or SetAllFlags change them.
void CallSession::SetCallInfo(const One2OneCallInfo& info) {
  auto lock = Lock();
  callInfo_ = info;
  DropInviteObject();
  // A method other than 0 or 1 gives null here, and every forwarding operation then does nothing
  // until the next SetCallInfo.
  invite_ = CreateInvite(callInfo_.invite_method);
  // A caller's invitation gets the record later, with JoinChannels.
  if (!callInfo_.is_caller && invite_) invite_->SetCallInfo(callInfo_);
}

// Gives a caller's invitation its record. The false tells this use apart from Accept, which passes
// true to the same method.
void CallSession::JoinChannels() {
  auto lock = Lock();
  if (invite_) invite_->JoinChannels(callInfo_, false);
}

// Answers an incoming call without setting any flag. With method 1 the acceptance itself goes out
// later through SendAccept; with any other method the invitation accepts at once.
void CallSession::Accept() {
  auto lock = Lock();
  if (!invite_) return;
  // An Agora acceptance waits for the channels: the join observers send it.
  if (callInfo_.invite_method == 1)
    invite_->JoinChannels(callInfo_, true);
  else
    invite_->Accept();
}

// Sets the flags even when there is no invitation left to accept, as CancelInvite, Refuse and
// Hangup do.
void CallSession::SendAccept() {
  auto lock = Lock();
  SetAllFlags();
  if (invite_) invite_->Accept();
}

void CallSession::SendInvite() {
  auto lock = Lock();
  if (invite_) invite_->Invite();
}

// Mind the crossed names: cancelling calls the invitation's Hangup, while the session's own Hangup
// calls the invitation's End.
void CallSession::CancelInvite() {
  auto lock = Lock();
  SetAllFlags();
  if (invite_) invite_->Hangup();
}

void CallSession::Refuse() {
  auto lock = Lock();
  SetAllFlags();
  if (invite_) invite_->Refuse();
}

void CallSession::Hangup() {
  auto lock = Lock();
  SetAllFlags();
  // The invitation is told which side is ending the call, taken from the stored record.
  if (invite_) invite_->End(callInfo_.is_caller);
}

void CallSession::Reinvite(std::string account) {
  auto lock = Lock();
  if (invite_) invite_->Reinvite(std::move(account));
}

void CallSession::DropInvite(std::string account) {
  auto lock = Lock();
  if (invite_) invite_->DropInvite(std::move(account));
}

// Drops the invitation first, so none of its results can run while the channels are being left.
// The record stays, because LeaveChannels reads the peer's ids from it, and the flags keep their
// values.
void CallSession::Close() {
  auto lock = Lock();
  DropInviteObject();
  LeaveChannels();
}

// Differs from Close in two ways: the flags are all set, and the data channel is released without
// the leave step that needs the peer's ids.
void CallSession::Reset() {
  auto lock = Lock();
  SetAllFlags();
  DropInviteObject();
  ReleaseChannels();
}

// Copies the ids under the lock and lets go of it before calling the holder. When Close is the
// caller, its own hold on the recursive mutex remains, so the holder then runs under the session's
// lock.
void CallSession::LeaveChannels() {
  std::string agoraId, agoraExtId;
  {
    auto lock = Lock();
    agoraId = callInfo_.peer_agora_user;
    agoraExtId = callInfo_.peer_agora_user2;
  }
  LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
  holder->LeaveDataChannel(agoraId, agoraExtId);
  holder->ReleaseChatChannel();
}

// Reads no session state and so takes no lock itself; Reset calls it with the lock held.
void CallSession::ReleaseChannels() {
  LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
  holder->ReleaseDataChannel();
  holder->ReleaseChatChannel();
}

// Marks the call as ended normally without touching the invitation or the channels;
// FormatStatusFlags then gives "111".
void CallSession::MarkFinished() {
  auto lock = Lock();
  SetAllFlags();
}

// This setter and the next two change one flag each; a later step that ends in SetAllFlags
// overrides a false stored here.
void CallSession::SetInviteStatus(bool ok) {
  auto lock = Lock();
  inviteStatus_ = ok;
}

void CallSession::SetDataChannelStatus(bool ok) {
  auto lock = Lock();
  dataChannelStatus_ = ok;
}

void CallSession::SetMediaChannelStatus(bool ok) {
  auto lock = Lock();
  mediaChannelStatus_ = ok;
}

// One lock spans all three reads, so the text is a consistent snapshot. For example, MarkFinished
// followed by SetMediaChannelStatus(false) gives "110".
std::string CallSession::FormatStatusFlags() {
  auto lock = Lock();
  std::string flags;
  flags += inviteStatus_ ? '1' : '0';
  flags += dataChannelStatus_ ? '1' : '0';
  flags += mediaChannelStatus_ ? '1' : '0';
  return flags;
}

std::string CallSession::GetInviteExtra() {
  auto lock = Lock();
  return callInfo_.invite_extra;
}

void CallSession::SetRtsSessionId(std::string id) {
  auto lock = Lock();
  // The record takes a copy first, because the next line moves the id away. A callback that calls
  // GetCallInfo therefore already sees the new id.
  callInfo_.rts_session_id = id;
  if (sessionIdCallback_) sessionIdCallback_(std::move(id));
}

// Replaces the earlier callback; an empty one turns the notification off. An id stored before this
// call is not reported again.
void CallSession::SetSessionIdCallback(SessionIdCallback callback) {
  auto lock = Lock();
  sessionIdCallback_ = std::move(callback);
}

void CallSession::SetRestartCallback(RestartCallback callback) {
  auto lock = Lock();
  restartCallback_ = std::move(callback);
}

void CallSession::NotifyRestart() {
  auto lock = Lock();
  if (restartCallback_) restartCallback_();
}

// Returns a copy, so the caller can read it without the lock, but later changes such as a new
// session id do not show in it.
One2OneCallInfo CallSession::GetCallInfo() {
  auto lock = Lock();
  return callInfo_;
}

// The answer can be out of date once the lock is released; a caller that acts on it must hold
// Lock() around both steps.
bool CallSession::HasInvite() {
  auto lock = Lock();
  return invite_ != nullptr;
}

void CallSession::SetResultCallback(StartResultCallback callback) {
  auto lock = Lock();
  startResultCallback_ = std::move(callback);
}

void CallSession::SetAckCallback(AnswerCallback callback) {
  auto lock = Lock();
  answerCallback_ = std::move(callback);
}

// A result that arrives while no callback is set is dropped, not kept for a later one.
void CallSession::NotifyStartResult(int code) {
  auto lock = Lock();
  if (startResultCallback_) startResultCallback_(code);
}

void CallSession::NotifyAckResult(int code, std::string sessionId, int channelType,
                                  bool accepted) {
  auto lock = Lock();
  if (answerCallback_) answerCallback_(code, std::move(sessionId), channelType, accepted);
}

// Observers stay until ResetForTesting and are not compared, so adding the same one twice makes it
// run twice for each join.
void CallSession::AddJoinObserver(JoinObserver observer) {
  auto lock = Lock();
  joinObservers_.push_back(std::move(observer));
}

void CallSession::NotifyJoinMediaSuccess(std::string channelName, int uid) {
  auto lock = Lock();
  SetAllFlags();
  // A copy: an observer may add another one.
  const std::vector<JoinObserver> observers = joinObservers_;
  // Observers run in the order they were added, with the flags already set and the lock held. One
  // added during this loop is first called at the next join.
  for (const JoinObserver& observer : observers)
    if (observer) observer(channelName, uid);
}

// Uses no session state and takes no lock. The uid matters for Agora alone; the NIM branch ignores
// it.
void CallSession::SendControlMessage(bool agora, std::string target, uint32_t uid,
                                     std::string text) {
  if (agora)
    AGSignallingChannelManager::GetInstance()->MessageInstantSend(std::move(target), uid,
                                                                  std::move(text), std::string());
  else
    nim_comp::RtsManager::GetInstance()->Control(target, text, nullptr);
}

// The manager's registration call is evaluated as the argument, so it has finished before this
// method takes the lock.
void CallSession::Keep(std::function<void()> unregister) {
  auto lock = Lock();
  unregisterClosures_.push_back(std::move(unregister));
}

size_t CallSession::RegistrationCount() {
  auto lock = Lock();
  return unregisterClosures_.size();
}

// The channels are not released here, and unregisterClosures_ is left alone, so RegistrationCount
// goes on from its old value.
void CallSession::ResetForTesting() {
  auto lock = Lock();
  DropInviteObject();
  inviteStatus_ = dataChannelStatus_ = mediaChannelStatus_ = false;
  callInfo_ = One2OneCallInfo();
  startResultCallback_ = nullptr;
  answerCallback_ = nullptr;
  sessionIdCallback_ = nullptr;
  restartCallback_ = nullptr;
  joinObservers_.clear();
}

// In this group each call adds one more registration, even for the same callback. The callback
// goes to the manager unwrapped: events do not pass through the session's lock, so a handler that
// needs several session calls to act as one must take Lock() itself.
void CallSession::RegVchatErrorCb(const AGVchatManager::ErrorCallback& cb) {
  Keep(AGVchatManager::GetInstance()->RegErrorCb(cb));
}
void CallSession::RegVchatConnectionLostCb(const AGVchatManager::EventCallback& cb) {
  Keep(AGVchatManager::GetInstance()->RegConnectionLostCb(cb));
}
void CallSession::RegVchatRejoinChannelSuccessCb(const AGVchatManager::JoinCallback& cb) {
  Keep(AGVchatManager::GetInstance()->RegRejoinChannelSuccessCb(cb));
}
void CallSession::RegVchatUserOfflineCb(const AGVchatManager::UserOfflineCallback& cb) {
  Keep(AGVchatManager::GetInstance()->RegUserOfflineCb(cb));
}
void CallSession::RegChannelJoinedCb(const AGSignallingChannelManager::ChannelCallback& cb) {
  Keep(AGSignallingChannelManager::GetInstance()->RegChannelJoinedCb(cb));
}
void CallSession::RegChannelJoinFailedCb(
    const AGSignallingChannelManager::ChannelCodeCallback& cb) {
  Keep(AGSignallingChannelManager::GetInstance()->RegChannelJoinFailedCb(cb));
}
void CallSession::RegChannelLeavedCb(const AGSignallingChannelManager::ChannelCodeCallback& cb) {
  Keep(AGSignallingChannelManager::GetInstance()->RegChannelLeavedCb(cb));
}
void CallSession::RegMessageChannelReceiveCb(
    const AGSignallingChannelManager::ChannelMessageCallback& cb) {
  Keep(AGSignallingChannelManager::GetInstance()->RegMessageChannelReceiveCb(cb));
}
void CallSession::RegMessageInstantReceiveCb(
    const AGSignallingChannelManager::InstantMessageCallback& cb) {
  Keep(AGSignallingChannelManager::GetInstance()->RegMessageInstantReceiveCb(cb));
}
void CallSession::RegMessageSendErrorCb(const AGSignallingChannelManager::SendErrorCallback& cb) {
  Keep(AGSignallingChannelManager::GetInstance()->RegMessageSendErrorCb(cb));
}
void CallSession::RegChannelUserLeavedCb(const AGSignallingChannelManager::UserCallback& cb) {
  Keep(AGSignallingChannelManager::GetInstance()->RegChannelUserLeavedCb(cb));
}
// Four of the invitation events share the type InviteCallback, so the compiler cannot notice a
// handler registered for the wrong one.
void CallSession::RegInviteAcceptedByPeerCb(const AGInviteManager::InviteCallback& cb) {
  Keep(AGInviteManager::GetInstance()->RegInviteAcceptedByPeerCb(cb));
}
void CallSession::RegInviteEndByPeerCb(const AGInviteManager::InviteCallback& cb) {
  Keep(AGInviteManager::GetInstance()->RegInviteEndByPeerCb(cb));
}
void CallSession::RegInviteFailedCb(const AGInviteManager::InviteFailedCallback& cb) {
  Keep(AGInviteManager::GetInstance()->RegInviteFailedCb(cb));
}
void CallSession::RegInviteReceivedByPeerCb(const AGInviteManager::InvitePeerCallback& cb) {
  Keep(AGInviteManager::GetInstance()->RegInviteReceivedByPeerCb(cb));
}
void CallSession::RegInviteReceivedCb(const AGInviteManager::InviteCallback& cb) {
  Keep(AGInviteManager::GetInstance()->RegInviteReceivedCb(cb));
}
void CallSession::RegInviteRefusedByPeerCb(const AGInviteManager::InviteCallback& cb) {
  Keep(AGInviteManager::GetInstance()->RegInviteRefusedByPeerCb(cb));
}
void CallSession::RegAgoraLogoutCb(const AGLoginManager::LogoutCallback& cb) {
  Keep(AGLoginManager::GetInstance()->RegLogoutCb(cb));
}
void CallSession::RegRtsAckNotifyCb(const nim_comp::RtsAckNotifyCb& cb) {
  Keep(nim_comp::RtsManager::GetInstance()->RegAckNotifyCb(cb));
}
void CallSession::RegRtsConnectNotifyCb(const nim_comp::RtsConnectNotifyCb& cb) {
  Keep(nim_comp::RtsManager::GetInstance()->RegConnectNotifyCb(cb));
}
void CallSession::RegRtsControlNotifyCb(const nim_comp::RtsControlNotifyCb& cb) {
  Keep(nim_comp::RtsManager::GetInstance()->RegControlNotifyCb(cb));
}
void CallSession::RegRtsHangupNotifyCb(const nim_comp::RtsHangupNotifyCb& cb) {
  Keep(nim_comp::RtsManager::GetInstance()->RegHangupNotifyCb(cb));
}
void CallSession::RegRtsMemberChangeCb(const nim_comp::RtsMemberChangeCb& cb) {
  Keep(nim_comp::RtsManager::GetInstance()->RegMemberChangeCb(cb));
}
void CallSession::RegRtsRecDataCb(const nim_comp::RtsRecDataCb& cb) {
  Keep(nim_comp::RtsManager::GetInstance()->RegRecDataCb(cb));
}
void CallSession::RegRtsStartNotifyCb(const nim_comp::RtsStartNotifyCb& cb) {
  Keep(nim_comp::RtsManager::GetInstance()->RegStartNotifyCb(cb));
}
// Takes the same callback type as RegRtsAckNotifyCb but is a separate registration; a handler
// wanted for both must be registered with both.
void CallSession::RegRtsSyncAckNotifyCb(const nim_comp::RtsAckNotifyCb& cb) {
  Keep(nim_comp::RtsManager::GetInstance()->RegSyncAckNotifyCb(cb));
}
