#include "testing/student/student_call.h"

#include <cstdio>
#include <functional>
#include <vector>

#include <json/value.h>

#include "base/q_thread_manager.h"
#include "common/json_util.h"
#include "nim/nim_sdk_instance.h"
#include "sdk/agora/agora_sig_sim_control.h"
#include "sdk/nim/nim_rts_sim.h"
#include "sdk/nim/nim_sdk.h"

namespace student {

namespace {

// Rounds to one decimal and keeps the zero, so 80 gives "80.0" and 99.96 gives "100.0".
std::string OneDecimal(double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.1f", value);
  return text;
}

// A control of the IM stand-in in the loaded libnim.so; null when it is not loaded.
template <typename Fn>
Fn ImControl(const char* name) {
  // The cast is unchecked, so Fn has to be the function's declared type; callers take it with
  // decltype from the SDK header, which needs no link to the symbol. Each caller tests the result
  // for null before the call.
  return reinterpret_cast<Fn>(nim::ClientFunction(name));
}

// A text the stand-in returned, released as its contract says.
std::string TakeText(char* text) {
  // The copy has to be made before the buffer is released. A null text becomes an empty string.
  std::string out = text ? text : "";
  if (auto release = ImControl<decltype(&nim_global_free_buf)>("nim_global_free_buf"))
    release(text);
  return out;
}

std::string Bounded(const std::string& text) {
  return text.size() > StudentCaller::kMaxInvitationBytes
             ? text.substr(0, StudentCaller::kMaxInvitationBytes)
             : text;
}

// A call the student placed or took ends here unless it was answered otherwise already.
bool Open(CallState state) {
  // Refused, busy and ended calls are settled, so a later hang-up does not overwrite how they came
  // out.
  return state == CallState::kRinging || state == CallState::kAccepted;
}

}  // namespace

const char kBusyAnswer[] = "{\"code\":1,\"ver\":\"1\"}";

// Prices and ids go out as text, the board type and the method and service numbers as JSON
// integers: price 80 becomes "80.0", imId 7 becomes "7", inviteMethod 1 stays 1.
std::string InvitationText(const CallCard& card) {
  Json::Value root(Json::objectValue);
  root["sId"] = std::to_string(card.studentId);
  root["sName"] = card.studentName;
  root["sLogoUrl"] = card.headUrl;
  root["sNimId"] = card.nimAccount;
  root["sGradeName"] = card.gradeName;
  root["tName"] = card.teacherName;
  root["tRank"] = card.rank;
  root["tOnlinePrice"] = OneDecimal(card.price);
  root["balance"] = OneDecimal(card.balance);
  root["servImId"] = std::to_string(card.imId);
  root["tSubjectName"] = std::to_string(card.subjectId);
  root["chessBoardType"] = card.chessBoardType;
  root["inviteMethod"] = card.inviteMethod;
  root["dataService"] = card.dataService;
  root["audioService"] = card.audioService;
  return json_util::CompactUtf8(root);
}

bool IsBusyAnswer(const std::string& text) {
  Json::Value root;
  if (!json_util::ParseJson(text, root) || !root.isObject()) return false;
  const Json::Value& code = json_util::Member(root, "code");
  // The type test comes first because asInt throws on a value it cannot convert; a code of "1" as
  // text is therefore simply not busy.
  return code.isInt() && code.asInt() == 1;
}

const char* CallStateName(CallState state) {
  switch (state) {
    case CallState::kNone: return "none";
    case CallState::kRinging: return "ringing";
    case CallState::kAccepted: return "accepted";
    case CallState::kRefused: return "refused";
    case CallState::kBusy: return "busy";
    case CallState::kEnded: return "ended";
  }
  // Reached only by a value outside the enumeration. Without a default case, a compiler that
  // checks enum switches can point out a state added later.
  return "?";
}

StudentCaller::StudentCaller(Accounts accounts) : accounts_(std::move(accounts)) {}

// The repeated task captures this, so it is cancelled before the members go.
StudentCaller::~StudentCaller() { StopPolling(); }

// Each account's read mark is set to its inbox size: with 3 entries waiting, polling starts at
// index 3. Calling this again skips whatever was not polled yet.
uint32_t StudentCaller::GoOnline() {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint32_t uid = agora_sig_sim::AddPeer(accounts_.agora, accounts_.uid);
  if (!accounts_.agoraPc.empty()) agora_sig_sim::AddPeer(accounts_.agoraPc, 0);
  // A client that comes online answers only what reaches it from now on.
  for (const std::string& account : {accounts_.agora, accounts_.agoraPc})
    if (!account.empty()) consumed_[account] = agora_sig_sim::PeerInbox(account).size();
  return uid;
}

bool StudentCaller::CallOverSignalling(const std::string& channel, const std::string& invitation) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The lock is held from the invitation until the target is stored, so a poll on another thread
  // cannot see the answer before it can match it to this call.
  if (!agora_sig_sim::PeerInvite(accounts_.agora, channel, invitation)) return false;
  ownOverIm_ = false;
  ownTarget_ = channel;
  own_ = CallState::kRinging;
  return true;
}

bool StudentCaller::CallOverIm(const std::string& invitation) {
  auto start = ImControl<decltype(&nim_sim_rts_peer_start)>("nim_sim_rts_peer_start");
  if (!start) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value ext(Json::objectValue);
  // The first call carries "7001", the next "7002"; a start that fails uses up its number too.
  ext["channel_id"] = std::to_string(nextChannelId_++);
  ext["custom_info"] = invitation;
  const std::string session =
      TakeText(start(kRtsChannelType, accounts_.nim.c_str(), json_util::CompactUtf8(ext).c_str()));
  if (session.empty()) return false;
  ownOverIm_ = true;
  ownTarget_ = session;
  own_ = CallState::kRinging;
  return true;
}

bool StudentCaller::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty target means no call was ever placed. The target stays after a cancel, so a later end
  // event for it is still recognised but changes nothing.
  if (ownTarget_.empty()) return false;
  bool ended = false;
  if (ownOverIm_) {
    auto hangup = ImControl<decltype(&nim_sim_rts_peer_hangup)>("nim_sim_rts_peer_hangup");
    ended = hangup && hangup(ownTarget_.c_str(), accounts_.nim.c_str());
  } else {
    ended = agora_sig_sim::PeerEnd(accounts_.agora, ownTarget_, "");
  }
  if (ended && Open(own_)) own_ = CallState::kEnded;
  return ended;
}

// Read only when a call arrives: a call already left ringing under kSilent is not answered by a
// later change.
void StudentCaller::SetReply(Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  reply_ = reply;
}

size_t StudentCaller::Poll() {
  std::lock_guard<std::mutex> lock(mutex_);
  return PollSignallingLocked() + PollImLocked();
}

void StudentCaller::StartPolling(int threadId, int64_t periodUs) {
  // Cancelling first makes a second start replace the running poll instead of adding one. It has
  // to precede ToWeakCallback, or it would cancel the new callback as well.
  pollFlag_.Cancel();
  std::function<void()> poll = [this] { Poll(); };
  PostRepeatedTask(threadId, pollFlag_.ToWeakCallback(poll), nbase::TimeDelta(periodUs));
}

void StudentCaller::StopPolling() { pollFlag_.Cancel(); }

size_t StudentCaller::PollSignallingLocked() {
  size_t handled = 0;
  for (const std::string& account : {accounts_.agora, accounts_.agoraPc}) {
    if (account.empty()) continue;
    const std::vector<agora_sig_sim::PeerEvent> inbox = agora_sig_sim::PeerInbox(account);
    // An account seen for the first time starts at 0, so without GoOnline its whole inbox is read.
    size_t& consumed = consumed_[account];
    if (inbox.size() < consumed) consumed = 0;  // the stand-in was reset
    for (size_t i = consumed; i < inbox.size(); ++i) {
      const agora_sig_sim::PeerEvent& event = inbox[i];
      // Worked out anew for each event, since an invite handled earlier in this loop changes the
      // teacher's target. The empty test keeps an event without a channel from matching when no
      // call exists.
      const bool own = !ownOverIm_ && event.channel == ownTarget_ && !ownTarget_.empty();
      const bool teachers = !teacherOverIm_ && event.channel == teacherTarget_ &&
                            !teacherTarget_.empty();
      if (event.kind == "invite") {
        // The teacher invites both accounts of the student, and invites again after a
        // failure: one call per channel, answered by the account it reached first.
        if (teachers) continue;
        OnTeacherCallLocked(false, account, event.channel, event.text);
      } else if (event.kind == "accept" && own && own_ == CallState::kRinging) {
        // Answers count only while ringing, so the first one stands.
        own_ = CallState::kAccepted;
      } else if (event.kind == "refuse" && own && own_ == CallState::kRinging) {
        own_ = CallState::kRefused;
      } else if (event.kind == "instant" && IsBusyAnswer(event.text) && !ownOverIm_ &&
                 own_ == CallState::kRinging) {
        // The busy message is matched without its channel: while an own signalling call rings, any
        // busy instant message settles it.
        own_ = CallState::kBusy;
      } else if (event.kind == "end" && (own || teachers)) {
        if (own && Open(own_)) own_ = CallState::kEnded;
        // Unlike an own call, a teacher's call answered busy still moves to ended, because the
        // busy answer is only a message and the teacher ends the call afterwards. A refused one
        // stays refused.
        if (teachers && (Open(teacher_) || teacher_ == CallState::kBusy))
          teacher_ = CallState::kEnded;
      } else {
        continue;  // the lesson's channel traffic and other calls' events
      }
      ++handled;
    }
    // The size of the copy taken above, so entries that arrive during the loop are left for the
    // next poll.
    consumed = inbox.size();
  }
  return handled;
}

size_t StudentCaller::PollImLocked() {
  auto take =
      ImControl<decltype(&nim_sim_rts_take_client_events)>("nim_sim_rts_take_client_events");
  if (!take) return 0;
  Json::Value events;
  if (!json_util::ParseJson(TakeText(take()), events) || !events.isArray()) return 0;
  size_t handled = 0;
  for (const Json::Value& event : events) {
    const std::string op = json_util::GetString(event, "op");
    const std::string session = json_util::GetString(event, "session_id");
    // With empty sessions skipped here, the comparisons below need no empty test like the
    // signalling ones.
    if (session.empty()) continue;
    const bool own = ownOverIm_ && session == ownTarget_;
    const bool teachers = teacherOverIm_ && session == teacherTarget_;
    if (op == "start" && json_util::GetString(event, "peer") == accounts_.nim) {
      OnTeacherCallLocked(true, accounts_.nim, session, json_util::GetString(event, "custom_info"));
    } else if (op == "ack" && own && own_ == CallState::kRinging) {
      // One ack event carries both outcomes; over signalling they are separate kinds.
      own_ = json_util::GetBool(event, "accept") ? CallState::kAccepted : CallState::kRefused;
    } else if (op == "control" && own && own_ == CallState::kRinging &&
               IsBusyAnswer(json_util::GetString(event, "info"))) {
      own_ = CallState::kBusy;
    } else if (op == "hangup" && (own || teachers)) {
      if (own && Open(own_)) own_ = CallState::kEnded;
      if (teachers && (Open(teacher_) || teacher_ == CallState::kBusy))
        teacher_ = CallState::kEnded;
    } else {
      continue;
    }
    ++handled;
  }
  return handled;
}

void StudentCaller::OnTeacherCallLocked(bool overIm, const std::string& answeringAccount,
                                        const std::string& target,
                                        const std::string& invitation) {
  teacherOverIm_ = overIm;
  teacherTarget_ = target;
  teacherInvitation_ = Bounded(invitation);
  // Ringing is recorded before the reply is tried, so it remains the state if the answer cannot be
  // sent. The new call replaces the previous record whatever its state.
  teacher_ = CallState::kRinging;
  ++teacherCalls_;
  bool answered = false;
  switch (reply_) {
    case Reply::kSilent:
      return;
    case Reply::kAccept:
    case Reply::kRefuse: {
      const bool accept = reply_ == Reply::kAccept;
      if (overIm) {
        auto ack = ImControl<decltype(&nim_sim_rts_peer_ack)>("nim_sim_rts_peer_ack");
        answered = ack && ack(target.c_str(), accept);
      } else {
        answered = accept ? agora_sig_sim::PeerAccept(answeringAccount, target, "")
                          : agora_sig_sim::PeerRefuse(answeringAccount, target, "");
      }
      if (answered) teacher_ = accept ? CallState::kAccepted : CallState::kRefused;
      break;
    }
    case Reply::kBusy:
      if (overIm) {
        auto control = ImControl<decltype(&nim_sim_rts_peer_control)>("nim_sim_rts_peer_control");
        answered = control && control(target.c_str(), answeringAccount.c_str(), kBusyAnswer);
      } else {
        // Over signalling the answer goes out as an instant message that names no channel; over IM
        // it is tied to the session.
        answered = agora_sig_sim::PeerSendInstant(answeringAccount, kBusyAnswer);
      }
      if (answered) teacher_ = CallState::kBusy;
      break;
  }
}

CallState StudentCaller::OwnCall() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return own_;
}

CallState StudentCaller::TeacherCall() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return teacher_;
}

// False before any teacher call too, so it tells something only once TeacherCalls is above 0.
bool StudentCaller::TeacherCallOverIm() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return teacherOverIm_;
}

std::string StudentCaller::TeacherCallTarget() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return teacherTarget_;
}

std::string StudentCaller::TeacherInvitation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return teacherInvitation_;
}

std::string StudentCaller::OwnCallTarget() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ownTarget_;
}

// Unanswered calls count as well; a repeated signalling invite into the current call's channel
// does not.
size_t StudentCaller::TeacherCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return teacherCalls_;
}

}  // namespace student
