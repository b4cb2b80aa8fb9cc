/*
 * Runs a data channel on RtsManager sessions. JoinChannel stores the conference name and callback,
 * the caller goes through CreateConf and OnCreateConf, and a join request ends in OnJoinConf,
 * which settles the state and reports. Two names must be kept apart: conferenceName_ is what is
 * joined and reported to callbacks, while sessionId_ is what GetChannelName returns and what a
 * hang-up needs. The mutex guards this state, and manager calls and callbacks are made with it
 * free.
 */
#include "channel/nim_data_channel.h"

#include <vector>

#include "channel/channel_kind.h"
#include "common/log.h"
#include "nim/manager/login_manager.h"
#include "nim/manager/rts_manager.h"

namespace {

constexpr int kRtsDataChannelType = 1;
constexpr int32_t kNimLoggedIn = 3;
constexpr int32_t kNimCreated = 200;
constexpr int32_t kNimConferenceExists = 417;

}  // namespace

NimDataChannel::NimDataChannel(int32_t callerFlag) : BaseDataChannel(callerFlag) {}

NimDataChannel::~NimDataChannel() = default;

void NimDataChannel::JoinChannel(std::string channelName, const DataJoinCallback& onJoined,
                                 std::string) {
  if (IsReleased()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    conferenceName_ = channelName;
    onJoined_ = onJoined;
  }
  if (isCaller) {
    nim_comp::RtsManager::GetInstance()->CreateConf(
        channelName, std::string(),
        BindToChannel([this](nim::NIMResCode code) { OnCreateConf(code); }));
  } else {
    JoinConf(channelName);
  }
}

void NimDataChannel::JoinConf(const std::string& name) {
  nim_comp::RtsManager::GetInstance()->JoinConf(
      name, true,
      BindToChannel([this](nim::NIMResCode code, const std::string& sessionId,
                           int64_t channelId, const std::string&) {
        OnJoinConf(code, sessionId, channelId);
      }));
}

void NimDataChannel::OnCreateConf(int32_t code) {
  std::string name;
  DataJoinCallback onJoined;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    name = conferenceName_;
    onJoined = onJoined_;
  }
  // A conference that already exists is as good as a new one, so a caller coming back to the same
  // name still gets in.
  if (code == kNimCreated || code == kNimConferenceExists) {
    JoinConf(name);
    return;
  }
  LOG_WAR(L"NimDataChannel::OnCreateConf {0} failed: {1}") << name << code;
  // The service's own code is passed on here, whereas OnJoinConf turns its failures into -1;
  // callers must test for 0 and not for a sign.
  if (onJoined) onJoined(name, code);
}

void NimDataChannel::OnJoinConf(int32_t code, const std::string& sessionId,
                                int64_t channelId) {
  std::vector<std::string> hangups;
  std::string name;
  DataJoinCallback onJoined;
  int32_t result = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    name = conferenceName_;
    onJoined = onJoined_;
    // With no session held, landing in any session is a first join and not a switch.
    const bool switched = !sessionId_.empty() && sessionId_ != sessionId;
    // Example: in conference with session A, a 200 for B hangs up both and reports -1, while a
    // second 200 for A keeps A and reports 0.
    if (code != kNimCreated || (inConference_ && switched)) {
      // A failed join, or a join that lands in another session while one is held: the
      // channel keeps neither session and is not connected.
      if (!sessionId_.empty()) hangups.push_back(sessionId_);
      if (code == kNimCreated && !sessionId.empty()) hangups.push_back(sessionId);
      inConference_ = false;
      connected_ = false;
      sessionId_.clear();
      result = -1;
    } else {
      // Reached when a session is named but not marked as in conference, for instance after
      // SetChannelName alone: B replaces A, only A is hung up, and the result is 0.
      if (switched) hangups.push_back(sessionId_);
      inConference_ = true;
      connected_ = true;
      channelId_ = std::to_string(static_cast<long long>(channelId));
      sessionId_ = sessionId;
    }
  }
  if (result != 0)
    LOG_WAR(L"NimDataChannel::OnJoinConf {0} code {1} session {2}") << name << code
                                                                      << sessionId;
  // The sessions were collected under the lock and are hung up after it, so neither the manager
  // nor the callback can meet a mutex this thread still holds.
  for (const std::string& session : hangups)
    nim_comp::RtsManager::GetInstance()->Hangup(session, nullptr);
  if (onJoined) onJoined(name, result);
}

void NimDataChannel::DoJoinChannel(const DataJoinCallback& onJoined) {
  if (IsReleased()) return;
  if (nim_comp::LoginManager::GetInstance()->GetLoginStatus() != kNimLoggedIn) return;
  std::string name;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the callback given to JoinChannel. The conference name is the one from the last
    // JoinChannel, which must therefore have run before.
    onJoined_ = onJoined;
    name = conferenceName_;
  }
  JoinConf(name);
}

void NimDataChannel::LeaveChannel(std::string channelName, std::string,
                                  const DataJoinCallback& onLeft) {
  nim_comp::RtsManager::GetInstance()->Hangup(channelName, nullptr);
  // Reports 0 at once, without waiting for the outcome of the hang-up.
  if (onLeft) onLeft(channelName, 0);
}

bool NimDataChannel::SendData(std::string channelName, std::string text) {
  if (IsReleased()) {
    LOG_WAR(L"NimDataChannel::SendData after release, {0} bytes dropped") << text.size();
    return false;
  }
  nim_comp::RtsManager::GetInstance()->SendData(channelName, kRtsDataChannelType, text,
                                                std::string());
  // True means that the text was handed to the manager, not that it was delivered.
  return true;
}

bool NimDataChannel::SendPeerData(std::string peerAccount, int32_t, std::string text) {
  if (IsReleased()) {
    LOG_WAR(L"NimDataChannel::SendPeerData after release, {0} bytes dropped") << text.size();
    return false;
  }
  nim_comp::RtsManager::GetInstance()->Control(peerAccount, text, nullptr);
  return true;
}

void NimDataChannel::SetState(bool connected) {
  std::lock_guard<std::mutex> lock(mutex_);
  // This flag also steers OnJoinConf: once it is set with session A held, a join that lands in B
  // counts as a failure.
  inConference_ = connected;
  connected_ = connected;
}

void NimDataChannel::CopyStateTo(DataChannelState* out) {
  if (!out) return;
  // One lock spans the three reads, so the copy cannot pair one session's id with another's
  // connected flag.
  std::lock_guard<std::mutex> lock(mutex_);
  out->nimSessionId = sessionId_;
  out->connected = connected_;
  out->nimChannelId = channelId_;
}

int32_t NimDataChannel::GetType() { return kDataChannelNim; }

std::string NimDataChannel::GetChannelName() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessionId_;
}

void NimDataChannel::SetChannelName(std::string name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Naming a session does not mark it connected; that takes SetState or a successful join.
  sessionId_ = std::move(name);
}

// The callback is dropped: this channel reports no state changes through it.
void NimDataChannel::SetStateCallback(DataStateCallback) {}

void NimDataChannel::SetReceiveCallback(DataReceiveCallback) {}
