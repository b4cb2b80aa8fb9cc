/*
 * Places and answers NIM real-time calls for a one-to-one lesson. On the calling side, Invite
 * starts a call and posts a task that runs Invite again, until OnStartResult accepts a result or
 * StopTasks cancels it. On the invited side, Invite only copies the ids of the incoming call, and
 * the answering methods then act on them. The call info must be set before Invite, since it
 * decides the side, and sessionId_ links starts, results, answers and hang-ups.
 */
#include "channel/nim_invite.h"

#include <functional>
#include <memory>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "channel/call_session.h"
#include "nim/manager/nim_init_manager.h"
#include "nim/manager/rts_manager.h"

namespace {

// Shown by the invited account's system as the call's notice.
constexpr char kPushText[] = "呼叫您进行在线辅导";

}  // namespace

void NimInvite::SetCallInfo(One2OneCallInfo info) { callInfo_ = std::move(info); }

void NimInvite::JoinChannels(One2OneCallInfo info, bool /*join*/) {
  callInfo_ = std::move(info);
  Invite();
}

void NimInvite::Invite() {
  // The invited side sends nothing and posts no task; it takes over the ids that came with the
  // call.
  if (!callInfo_.is_caller) {
    sessionId_ = callInfo_.rts_session_id;
    channelId_ = callInfo_.rts_notify_extra;
    return;
  }
  // The id is made once and kept across re-sends, so a result of any of them still matches in
  // OnStartResult.
  if (sessionId_.empty()) sessionId_ = nim_comp::GetUuid();
  const std::string pending = sessionId_;
  nim_comp::RtsStartOptions options;
  options.apns = kPushText;
  options.custom_info = CallSession::GetInstance()->GetInviteExtra();
  options.data_record = true;
  options.audio_record = true;
  options.push_enable = true;
  options.need_badge = true;
  options.need_nick = true;
  options.keepcalling = true;
  options.custom_video = false;
  options.custom_audio = false;
  nim_comp::RtsManager::GetInstance()->Start(
      kChannelType, callInfo_.peer_accid, options,
      BindResult([this, pending](nim::NIMResCode code, const std::string& sessionId, int,
                                 const std::string&, const std::string& channelId) {
        OnStartResult(pending, code, sessionId, channelId);
      }));

  // One re-send task at a time: each run of Invite replaces the one before.
  taskFlag_.Cancel();
  std::weak_ptr<nbase::WeakFlag> flag = taskFlag_.GetWeakFlag();
  std::function<void()> resend = [this, flag] {
    auto lock = LockSession();
    // Tested again once the lock is held, because a result or StopTasks may have cancelled the
    // task while it waited. Invite then cancels this same flag and posts a fresh task in its
    // place.
    if (!flag.expired()) Invite();
  };
  PostRepeatedTask(kThreadUiHelper, nbase::WeakCallback<std::function<void()>>(flag, resend),
                   nbase::TimeDelta(kResendMicroseconds));
}

void NimInvite::OnStartResult(std::string pendingId, int code, std::string sessionId,
                              std::string channelId) {
  // Example: two sends under id P are pending and the first result brings id S. sessionId_ becomes
  // S, so the second result, still carrying P, is dropped.
  if (sessionId_ != pendingId) return;  // a result for an earlier start
  sessionId_ = sessionId;
  CallSession* session = CallSession::GetInstance();
  session->SetRtsSessionId(sessionId);
  channelId_ = channelId;
  // The first accepted result ends the re-sends, whether it is a success or a failure.
  taskFlag_.Cancel();
  if (code == nim::kNIMResSuccess) {
    session->MarkFinished();
  } else {
    session->NotifyStartResult(code);
    session->SetInviteStatus(false);
  }
}

void NimInvite::Reinvite(std::string /*account*/) {}

void NimInvite::Answer(bool accept, bool withCallback) {
  // Left empty for DropInvite and End, so their refusal is sent without its result reaching
  // CallSession; Refuse sends the same answer and has it reported.
  nim_comp::RtsAckCb callback;
  if (withCallback) {
    callback = BindResult([](nim::NIMResCode code, const std::string& sessionId,
                             int channelType, bool accepted) {
      CallSession::GetInstance()->NotifyAckResult(code, sessionId, channelType, accepted);
    });
  }
  nim_comp::RtsManager::GetInstance()->Ack(sessionId_, kChannelType, accept, true, true,
                                           callback);
}

void NimInvite::Accept() { Answer(true, true); }

void NimInvite::Refuse() { Answer(false, true); }

void NimInvite::Hangup() { nim_comp::RtsManager::GetInstance()->Hangup(sessionId_, nullptr); }

void NimInvite::DropInvite(std::string /*account*/) { Answer(false, false); }

void NimInvite::End(bool isCaller) {
  // The invited side declines before hanging up; the caller has no invitation to answer.
  if (!isCaller) Answer(false, false);
  Hangup();
}

void NimInvite::StopTasks() { taskFlag_.Cancel(); }

bool NimInvite::GetChannelId(std::string& out) {
  // True is returned whatever the id holds, so callers must look at the string itself.
  out = channelId_;
  return true;
}
