// The call events: what the call session, the call requests and the logins
// report, and how each report moves the current call on. Every handler is a
// weak callback on the manager, so it runs on the UI thread whatever thread
// reports it.

#include <json/value.h>

#include <utility>

#include "base/string_util.h"
#include "call/call_manager.h"
#include "channel/call_session.h"
#include "common/json_util.h"
#include "common/log.h"

namespace {

// The busy answer of a peer: a JSON object whose "code" is the integer 1. A
// "code" that is not an integral number (a string "1" included) is not a busy
// answer.
bool IsBusyAnswer(const std::string& text) {
  // The value must be integral and fit in 64 signed bits: {"code":1} and {"code":1.0} are busy,
  // while {"code":"1"}, {"code":true} and {"code":1.5} are not. The isBool test keeps true from
  // passing as 1, and the isInt64 test comes before asInt64 because jsoncpp fails on a number out
  // of that range.
  Json::Value root;
  if (!json_util::ParseJson(text, root)) return false;
  const Json::Value& code = json_util::Member(root, "code");
  if (code.isBool() || !code.isIntegral()) return false;
  return code.isInt64() && code.asInt64() == 1;
}

// Decimal text of a code, in the form Report takes its last argument.
std::string CodeText(int32_t code) { return StringPrintf("%d", code); }

// The client's own code for a prepared call it refuses (no service code is negative).
constexpr int32_t kUnsupportedDataServiceCode = -2;

// Re-sent invitations per call at most.
constexpr int32_t kMaxReinvites = 5;

}  // namespace

// Ties each event of the session to its handler below. Each closure is wrapped by ToWeakCallback,
// because the session outlives any single call and may report from another thread. The lambdas
// only adapt arguments; the decision whether an event belongs to the current call is left to the
// handlers.
void CallManager::RegisterCallbacks() {
  CallSession* session = CallSession::GetInstance();
  session->RegInviteReceivedCb(ToWeakCallback(
      [this](std::string channel, std::string account, uint32_t uid, std::string extra) {
        OnSignallingInviteReceived(std::move(channel), std::move(account), uid, std::move(extra));
      }));
  session->RegRtsStartNotifyCb(
      ToWeakCallback([this](const std::string& session_id, int channel_type, const std::string& uid,
                            const std::string& custom, const std::string& extra) {
        OnRtsStartNotify(session_id, channel_type, uid, custom, extra);
      }));
  session->SetRestartCallback(ToWeakCallback([this] { OnRestartCalling(); }));
  session->SetSessionIdCallback(
      ToWeakCallback([this](std::string session_id) { OnSessionId(std::move(session_id)); }));
  session->RegInviteAcceptedByPeerCb(ToWeakCallback(
      [this](std::string channel, std::string account, uint32_t uid, std::string extra) {
        OnSignallingAcceptCallback(std::move(channel), std::move(account), uid, std::move(extra));
      }));
  session->RegInviteRefusedByPeerCb(ToWeakCallback(
      [this](std::string channel, std::string account, uint32_t uid, std::string extra) {
        OnSignallingRefusedCallback(std::move(channel), std::move(account), uid, std::move(extra));
      }));
  session->RegInviteReceivedByPeerCb(
      ToWeakCallback([this](std::string channel, std::string account, uint32_t uid) {
        OnSignallingReceivedByPeerCallback(std::move(channel), std::move(account), uid);
      }));
  session->RegInviteFailedCb(ToWeakCallback(
      [this](std::string channel, std::string account, uint32_t uid, int32_t code, std::string) {
        OnSignallingInviteFailCb(std::move(channel), std::move(account), uid, code);
      }));
  // The observer gets the uid as a signed int, while the handler and the log use the unsigned
  // form. The cast restores large uids: -1294967296 becomes 3000000000.
  session->AddJoinObserver(ToWeakCallback([this](std::string channel, int uid) {
    OnJoinMediaChannelSuccess(std::move(channel), static_cast<uint32_t>(uid));
  }));
  session->RegVchatErrorCb(ToWeakCallback([this](int32_t code, std::string message) {
    OnMediaChannelError(code, std::move(message));
  }));
  session->SetAckCallback(
      ToWeakCallback([this](int code, std::string session_id, int channel_type, bool accepted) {
        OnAckCallback(static_cast<nim::NIMResCode>(code), std::move(session_id), channel_type,
                      accepted);
      }));
  session->RegRtsAckNotifyCb(ToWeakCallback([this](const std::string& session_id, int channel_type,
                                                   bool accepted, const std::string& uid) {
    OnAckNotifyCallback(session_id, channel_type, accepted, uid);
  }));
  session->RegRtsSyncAckNotifyCb(ToWeakCallback(
      [this](const std::string& session_id, int channel_type, bool accepted, const std::string&) {
        OnSyncAckNotifyCallback(session_id, channel_type, accepted);
      }));
  // The session passes the info before the uid and the handler takes the uid before the info. Both
  // are strings, so the compiler would not notice a mix-up; keep the swap in this lambda when
  // either signature changes.
  session->RegRtsControlNotifyCb(
      ToWeakCallback([this](const std::string& session_id, const std::string& info,
                            const std::string& uid) { OnControlNotify(session_id, uid, info); }));
  session->RegRtsConnectNotifyCb(ToWeakCallback(
      [this](const std::string& session_id, int channel_type, int code, const std::string& text) {
        OnRtsConnectNotify(session_id, channel_type, code, text);
      }));
  session->RegRtsMemberChangeCb(
      ToWeakCallback([this](const std::string& session_id, int type, const std::string& uid,
                            int code) { OnRtsMemberChange(session_id, type, uid, code); }));
  session->RegMessageInstantReceiveCb(
      ToWeakCallback([this](std::string account, uint32_t uid, std::string message) {
        OnSignallingMessageInstantReceive(std::move(account), uid, std::move(message));
      }));
  session->SetResultCallback(
      ToWeakCallback([this](int code) { OnResult(static_cast<nim::NIMResCode>(code)); }));
}

// Handlers ask this before they touch the call, so that a late report about an earlier call, which
// names another channel, is dropped instead of moving the present one.
bool CallManager::IsCurrentChannel(const std::string& channel_id) const {
  return channel_id == call_info_.channel_name;
}

// The counterpart for NIM sessions. On an outgoing call the id it compares with is the one
// OnSessionId stores.
bool CallManager::IsCurrentSession(const std::string& session_id) const {
  return session_id == call_info_.rts_session_id;
}

// ---------------------------------------------------------------------------------
// Agora signalling invitations

void CallManager::OnSignallingInviteReceived(std::string channel_id, std::string account,
                                             uint32_t uid, std::string extra) {
  // The invitation is described in a record of its own and call_info_ stays untouched, since
  // another call may be going on when it arrives. The extra text travels unparsed beside the
  // record.
  One2OneCallInfo info;
  info.channel_name = std::move(channel_id);
  info.peer_agora_user = std::move(account);
  info.peer_signal_uid = uid;
  emit SignalReceiveCalling(kNetworkServiceAgora, info, extra);
}

void CallManager::OnSignallingAcceptCallback(std::string channel_id, std::string account,
                                             uint32_t uid, std::string /*extra*/) {
  // An acceptance only means something to the side that sent the invitation. The student is
  // invited under two accounts, peer_agora_user (mobile) and peer_agora_user2 (PC), and whichever
  // accepts has the other one's invitation dropped.
  if (!IsCurrentChannel(channel_id) || !call_info_.is_caller) return;
  CallSession* session = CallSession::GetInstance();
  if (account == call_info_.peer_agora_user) {
    CLOG_CALL(
        L"OnSignallingAcceptCallback, msg: Mobile accepted invite, close "
        L"PC invite");
    session->DropInvite(call_info_.peer_agora_user2);
  } else if (account == call_info_.peer_agora_user2) {
    CLOG_CALL(
        L"OnSignallingAcceptCallback, msg: PC accepted invite,close "
        L"mobile invite");
    // The mobile invitation must be dropped before the name is overwritten. With "m" and "p" as
    // the two accounts and "p" accepting, "m" is dropped first and then peer_agora_user becomes
    // "p"; in the other order the drop would hit the account that has just accepted. From here on
    // peer_agora_user names the device in the call.
    session->DropInvite(call_info_.peer_agora_user);
    call_info_.peer_agora_user = call_info_.peer_agora_user2;
  } else {
    // An account that is neither of the two invited ones changes nothing and sends no signal.
    return;
  }
  call_info_.peer_signal_uid = uid;
  emit SignalAcceptByPeer();
}

void CallManager::OnSignallingRefusedCallback(std::string channel_id, std::string account,
                                              uint32_t uid, std::string extra) {
  // One refusal ends the call for both accounts: the invitation to the other device is dropped, so
  // that it does not go on ringing, and then the session is reset. An account that was not invited
  // returns before the reset.
  if (!IsCurrentChannel(channel_id) || !call_info_.is_caller) return;
  CLOG_CALL(
      L"OnSignallingRefusedCallback, s_channel_id: {0} s_account: {1}  "
      L"uid: {2} "
      L"s_extra: {3}")
      << channel_id << account << static_cast<int64_t>(uid) << extra;
  CallSession* session = CallSession::GetInstance();
  if (account == call_info_.peer_agora_user)
    session->DropInvite(call_info_.peer_agora_user2);
  else if (account == call_info_.peer_agora_user2)
    session->DropInvite(call_info_.peer_agora_user);
  else
    return;
  session->Reset();
  call_info_.peer_signal_uid = uid;
  emit SignalRejectByPeer();
}

void CallManager::OnSignallingReceivedByPeerCallback(std::string channel_id, std::string account,
                                                     uint32_t uid) {
  // Either device may report the arrival, and the uid of the latest report is kept. A later
  // acceptance or refusal overwrites it with the uid of the device that answered.
  if (!IsCurrentChannel(channel_id)) return;
  CLOG_CALL(
      L"OnSignallingReceivedByPeerCallback, channel_id: {0} account: {1} "
      L" uid: {2}")
      << channel_id << account << static_cast<int64_t>(uid);
  call_info_.peer_signal_uid = uid;
}

void CallManager::OnSignallingInviteFailCb(std::string channel_id, std::string account,
                                           uint32_t uid, int32_t error) {
  if (!IsCurrentChannel(channel_id)) return;
  CLOG_CALL(
      L"OnSignallingInviteFailCb, s_channel_id: {0} s_account: {1}  uid: "
      L"{2} error: {3}")
      << channel_id << account << static_cast<int64_t>(uid) << static_cast<int64_t>(error);
  CallSession* session = CallSession::GetInstance();
  // Cleared before the invitation is sent again, so that a status set by Reinvite is not
  // overwritten.
  session->SetInviteStatus(false);
  // The counter is shared by both invited accounts. With the limit of 5, the first five failures
  // of a call each send the invitation again to the account that failed, and the sixth is only
  // reported.
  if (reinvites_ < kMaxReinvites) {
    ++reinvites_;
    session->Reinvite(account);
  }
  // Sent for each failure, including those followed by another attempt, so one call can produce
  // several reports.
  Report("ImFail", "AgoraInviteFail", CodeText(error));
}

void CallManager::OnSignallingMessageInstantReceive(std::string account, uint32_t uid,
                                                    std::string message) {
  CLOG_CALL(L"OnSignallingMessageInstantReceive, s_account: {0} uid: {1}  s_msg: {2}")
      << account << static_cast<int64_t>(uid) << message;
  // An instant message names an account but no channel, so there is nothing to compare with the
  // current call. Text that is not a busy answer ends in the log.
  if (IsBusyAnswer(message)) emit SignalAgoraInviteBusy();
}

// ---------------------------------------------------------------------------------
// The media channel

void CallManager::OnJoinMediaChannelSuccess(std::string channel_id, uint32_t uid) {
  CLOG_CALL(L"OnJoinMediaChannelSuccess, channel_id: {0} uid: {1}")
      << channel_id << static_cast<int64_t>(uid);
  // The invitation or the acceptance goes out only now, once this side is in the media channel, so
  // that the peer does not answer into a channel that nobody has joined.
  CallSession* session = CallSession::GetInstance();
  if (call_info_.is_caller) {
    session->SendInvite();
  } else {
    // The callee has no acceptance from the peer to wait for. It raises the same signal that
    // OnSignallingAcceptCallback raises for the caller, so both sides continue through one path.
    session->SendAccept();
    emit SignalAcceptByPeer();
  }
}

void CallManager::OnMediaChannelError(int32_t error, std::string message) {
  // The error is logged and reported, but this handler neither ends the call nor changes its
  // state.
  CLOG_CALL(L"OnMediaChannelError, err: {0} msg: {1}") << static_cast<int64_t>(error) << message;
  Report("ImFail", "AgoraMediaChannelError", CodeText(error));
}

// ---------------------------------------------------------------------------------
// NIM real-time sessions

void CallManager::OnRtsStartNotify(std::string session_id, int /*channel_type*/, std::string uid,
                                   std::string custom, std::string extra) {
  // As with a signalling invitation, a separate record is filled and call_info_ is left alone. Two
  // texts arrive: custom goes along as the signal's extra argument, while extra is kept in
  // rts_notify_extra. The uid comes as text and is turned into a number, starting from 0.
  One2OneCallInfo info;
  info.rts_session_id = std::move(session_id);
  unsigned int signal_uid = 0;
  StringToUint(uid, &signal_uid);
  info.peer_signal_uid = signal_uid;
  info.rts_notify_extra = std::move(extra);
  emit SignalReceiveCalling(kNetworkServiceNim, info, custom);
}

void CallManager::OnRestartCalling() { emit SignalRestartCalling(); }

void CallManager::OnSessionId(std::string session_id) {
  // Until this id is stored, reports about the new session fail IsCurrentSession and are dropped.
  call_info_.rts_session_id = std::move(session_id);
}

void CallManager::OnAckCallback(nim::NIMResCode code, std::string session_id, int /*channel_type*/,
                                bool accepted) {
  // This is the result of the teacher's own answer. The result of a refusal needs no further step,
  // so only an acceptance goes on.
  if (!IsCurrentSession(session_id) || !accepted) return;
  if (code == nim::kNIMResSuccess) {
    CLOG_CALL(L"OnAckCallback, connect success {0}")
        << "Peer user accept,current user start to enter class room";
    emit SignalNimAcceptSucc();
    return;
  }
  CLOG_CALL(L"OnAckCallback, msg: {0}") << "Accept Failed";
  // The signal goes out before the hang-up, so slots connected directly run while the call is
  // still up.
  emit SignalNimAcceptFail();
  HangupCall();
}

void CallManager::OnAckNotifyCallback(std::string session_id, int channel_type, bool accepted,
                                      std::string uid) {
  // This is the peer's answer to the teacher's invitation, unlike OnAckCallback, which reports on
  // the teacher's own answer. A refusal both tells the listeners and hangs up.
  if (!IsCurrentSession(session_id)) return;
  if (accepted) {
    CLOG_CALL(L"OnAckCallback, connect success {0}")
        << "Peer user accept invite,current user get into class room";
    emit SignalAcceptByPeer();
    return;
  }
  CLOG_CALL(
      L"OnAckNotifyCallback, session_id: {0} channel_type: {1}  accept: "
      L"{2}  uid: {3}")
      << session_id << static_cast<int64_t>(channel_type) << static_cast<int64_t>(0) << uid;
  emit SignalRejectByPeer();
  HangupCall();
}

void CallManager::OnSyncAckNotifyCallback(std::string session_id, int /*channel_type*/,
                                          bool accepted) {
  if (!IsCurrentSession(session_id)) return;
  CLOG_CALL(L"OnSyncAckNotifyCallback, msg: {0}")
      << (accepted ? "Invite already accepted in mobile" : "Invite Already refused in mobile");
  // The same account has answered the invitation on another device, so this client gives up its
  // part whether the answer was yes or no. The state is cleared before the signal, and the
  // listeners learn from the flag which answer it was.
  start_attempts_ = 0;
  CallSession::GetInstance()->Reset();
  emit SignalNimSyncAckNotify(accepted);
}

void CallManager::OnControlNotify(std::string session_id, std::string uid, std::string info) {
  CLOG_CALL(L"OnControlNotify, session_id: {0} uid: {1}  info: {2}") << session_id << uid << info;
  // The session id is logged but not compared with the current one; what counts here is whether
  // the info is a busy answer.
  if (IsBusyAnswer(info)) emit SignalNimContorlBusy();
}

void CallManager::OnRtsConnectNotify(std::string session_id, int channel_type, int code,
                                     std::string /*text*/) {
  if (!IsCurrentSession(session_id)) return;
  // The two channel types are treated differently: a success on type 1 marks the session finished,
  // while a success on type 4 needs no action. A failure on either is reported under its own name,
  // and other types are ignored.
  if (channel_type == 1) {
    if (code == nim::kNIMResSuccess)
      CallSession::GetInstance()->MarkFinished();
    else
      Report("ImFail", "NeteaseImTcpError", CodeText(code));
  } else if (channel_type == 4 && code != nim::kNIMResSuccess) {
    Report("ImFail", "NeteaseImChatError", CodeText(code));
  }
}

// A member joining or leaving moves nothing in a call; the empty body gives the registration its
// target.
void CallManager::OnRtsMemberChange(std::string, int, std::string, int) {}

void CallManager::OnResult(nim::NIMResCode code) { emit SignalNimFailCall(code); }

// ---------------------------------------------------------------------------------
// Results of the call requests and the logins

void CallManager::OnPrepareImResult(int32_t code, std::wstring message, One2OneCallInfo info,
                                    bool replied) {
  // Without a reply the code says nothing about the request, so this test comes first. The flag is
  // false here, whereas the login failures below pass true with their message.
  if (!replied) {
    emit SignalStartImError(false, message);
    return;
  }
  // The data service is looked at only after the service has agreed to the call, because the
  // record of a failed request need not be filled in. A refusal made here uses the client's own
  // code -2, so it cannot be mistaken for a service code.
  if (code != 0) {
    emit SignalMsgError(code, message);
  } else if (!SupportsDataService(info.data_service)) {
    CLOG_CALL(L"call refused: data service {0}") << static_cast<int64_t>(info.data_service);
    emit SignalMsgError(kUnsupportedDataServiceCode, kUnsupportedDataServiceText);
  } else {
    emit SignalStartImSuccess(info);
  }
}

void CallManager::OnGetThirtyLoginInfo(int32_t code, std::wstring message,
                                       AgoraNimAccount account) {
  CLOG_CALL(L"OnGetAgoraChatChannelKey, code: {0}, msg: {1}, account: {2}")
      << static_cast<int64_t>(code) << message << account.agora_user;
  // The account travels in the signal and is not stored here; the slot that continues the login
  // receives it as its argument.
  if (code != 0)
    emit SignalStartImError(true, message);
  else
    emit SignalGetThirtyLoginInfo(account);
}

void CallManager::OnLoginAgoraResult(int32_t code, std::wstring message, uint32_t agora_uid) {
  CLOG_CALL(L"LoginAgora, code: {0} msg: {1}  agora_uid: {2}")
      << static_cast<int64_t>(code) << message << static_cast<int64_t>(agora_uid);
  // The uid that the signalling login assigned is passed on, as the invitation step that follows
  // takes it as its argument.
  if (code != 0)
    emit SignalStartImError(true, message);
  else
    emit SignalInviteAfterLogin(agora_uid);
}

void CallManager::OnNetEaseLoginResult(int32_t code, std::wstring message) {
  CLOG_CALL(L"NetEaseLogin, code: {0} msg: {1}") << static_cast<int64_t>(code) << message;
  // The IM login reports its success as the IM service's 200.
  if (code != 0 && code != nim::kNIMResSuccess)
    emit SignalStartImError(true, message);
  else
    emit SignalInviteAfterLogin(0);
}

void CallManager::OnGetAgoraChatChannelKey(int32_t code, std::wstring message,
                                           AgoraNimAccount account) {
  CLOG_CALL(L"OnGetAgoraChatChannelKey, code: {0} msg: {1}  account: {2}")
      << static_cast<int64_t>(code) << message << account.agora_user;
  // A missing key stops the start of the call just as a failed login does, through the same signal
  // with its message.
  if (code != 0)
    emit SignalStartImError(true, message);
  else
    emit SignalGetAgoraChatChannelKey(account);
}
