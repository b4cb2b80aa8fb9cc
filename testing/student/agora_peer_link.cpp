#include "testing/student/agora_peer_link.h"

#include "base/q_thread_manager.h"
#include "sdk/agora/agora_sig_sim_control.h"

namespace student {

AgoraPeerLink::AgoraPeerLink(std::string account, std::string channel)
    : account_(std::move(account)), channel_(std::move(channel)) {}

AgoraPeerLink::~AgoraPeerLink() { StopPumping(); }

bool AgoraPeerLink::Join(uint32_t uid) {
  agora_sig_sim::AddPeer(account_, uid);
  return agora_sig_sim::PeerJoin(account_, channel_);
}

bool AgoraPeerLink::Leave() { return agora_sig_sim::PeerLeave(account_, channel_); }

bool AgoraPeerLink::Send(const std::string& message) {
  return agora_sig_sim::PeerSendChannel(account_, channel_, message);
}

size_t AgoraPeerLink::Pump(SimulatedStudent* student) {
  // Held while messages are handed over, so OnChannelMessage must not call Pump on this link: the
  // mutex is not recursive.
  std::lock_guard<std::mutex> lock(pumpMutex_);
  const std::vector<agora_sig_sim::PeerEvent> inbox = agora_sig_sim::PeerInbox(account_);
  // A stand-in reset empties the inbox: start over from its beginning.
  if (inbox.size() < consumed_) consumed_ = 0;
  size_t handed = 0;
  for (size_t i = consumed_; i < inbox.size(); ++i) {
    const agora_sig_sim::PeerEvent& event = inbox[i];
    if (event.kind != "channel" || event.channel != channel_ || event.from == account_) continue;
    student->OnChannelMessage(event.text);
    ++handed;
  }
  // Skipped events count as read too: with consumed_ at 3 and five events, one of the new two an
  // echo, Pump returns 1 and consumed_ becomes 5.
  consumed_ = inbox.size();
  return handed;
}

void AgoraPeerLink::StartPumping(SimulatedStudent* student, int threadId, int64_t periodUs) {
  // Cancels any earlier repeating task first. The callback keeps a bare student pointer, which
  // must stay valid while pumping goes on.
  pumpFlag_.Cancel();
  std::function<void()> pump = [this, student] { Pump(student); };
  PostRepeatedTask(threadId, pumpFlag_.ToWeakCallback(pump), nbase::TimeDelta(periodUs));
}

void AgoraPeerLink::StopPumping() { pumpFlag_.Cancel(); }

}  // namespace student
