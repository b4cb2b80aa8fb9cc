/*
 * Joins and leaves one Agora signalling channel, tracks whether it is joined and sends texts to
 * the channel or to a single peer. DoJoinChannel swaps the observers, stores the callback and then
 * asks to join; the answer arrives in OnChannelJoined or OnChannelJoinFailed, which update
 * connected_ under mutex_ and call the callback once it is unlocked. LeaveChannel and release both
 * remove the observers.
 */
#include "channel/agora_data_channel.h"

#include "agora/ag_invite_manager.h"
#include "agora/ag_signalling_channel_manager.h"
#include "channel/channel_kind.h"
#include "common/log.h"

AgoraDataChannel::AgoraDataChannel(int32_t callerFlag) : BaseDataChannel(callerFlag) {}

AgoraDataChannel::~AgoraDataChannel() = default;

void AgoraDataChannel::JoinChannel(std::string channelName, const DataJoinCallback& onJoined,
                                   std::string) {
  // The name is stored first because DoJoinChannel joins by it and the answers are compared with
  // it.
  SetChannelName(std::move(channelName));
  DoJoinChannel(onJoined);
}

void AgoraDataChannel::DropObservers() {
  std::function<void()> joined;
  std::function<void()> failed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The functions stay stored after this, so they can run again on a later join, leave or
    // release.
    joined = unregisterJoined_;
    failed = unregisterJoinFailed_;
  }
  if (joined) joined();
  if (failed) failed();
}

void AgoraDataChannel::OnReleased() { DropObservers(); }

void AgoraDataChannel::DoJoinChannel(const DataJoinCallback& onJoined) {
  if (IsReleased()) return;
  // Without this a second join would leave two sets of observers, and each event would be reported
  // twice.
  DropObservers();
  AGSignallingChannelManager* manager = AGSignallingChannelManager::GetInstance();
  auto unregisterJoined = manager->RegChannelJoinedCb(
      BindToChannel([this](std::string channel) { OnChannelJoined(channel); }));
  auto unregisterJoinFailed = manager->RegChannelJoinFailedCb(BindToChannel(
      [this](std::string channel, int32_t code) { OnChannelJoinFailed(channel, code); }));
  std::string name;
  {
    // Everything the answer handlers read is in place before ChannelJoin is called, so an
    // immediate answer finds the right callback and name.
    std::lock_guard<std::mutex> lock(mutex_);
    onJoined_ = onJoined;
    unregisterJoined_ = unregisterJoined;
    unregisterJoinFailed_ = unregisterJoinFailed;
    name = channelName_;
  }
  manager->ChannelJoin(name);
}

void AgoraDataChannel::OnChannelJoined(const std::string& channel) {
  DataJoinCallback onJoined;
  std::string name;
  int32_t code;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Another signalling channel joined in its place: this one is no longer joined.
    connected_ = channel == channelName_;
    // If this object's channel is room1 and room2 was joined, connected_ turns false and the
    // callback gets room1 with -1.
    code = connected_ ? 0 : -1;
    onJoined = onJoined_;
    name = channelName_;
  }
  if (onJoined) onJoined(name, code);
}

void AgoraDataChannel::OnChannelJoinFailed(const std::string& channel, int32_t code) {
  // Code 0 is not treated as a failure and changes nothing.
  if (code == 0) return;
  DataJoinCallback onJoined;
  std::string name;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (channel != channelName_) return;
    connected_ = false;
    onJoined = onJoined_;
    name = channelName_;
  }
  // The service's own code is not passed on; the callback sees -1 for every failure.
  if (onJoined) onJoined(name, -1);
}

void AgoraDataChannel::LeaveChannel(std::string channelName, std::string peerAccount,
                                    const DataJoinCallback&) {
  // Observers go first, so the leave itself is not observed. connected_ keeps its value until a
  // join answer or SetState changes it.
  DropObservers();
  AGSignallingChannelManager::GetInstance()->ChannelLeave(channelName);
  if (!peerAccount.empty())
    AGInviteManager::GetInstance()->ChannelInviteEnd(channelName, peerAccount, 0);
}

bool AgoraDataChannel::SendData(std::string channelName, std::string text) {
  if (IsReleased()) {
    LOG_WAR(L"AgoraDataChannel::SendData after release, {0} bytes dropped") << text.size();
    return false;
  }
  AGSignallingChannelManager::GetInstance()->MessageChannelSend(channelName, text,
                                                                std::string());
  // True means the text was handed to the manager; nothing here waits for delivery.
  return true;
}

bool AgoraDataChannel::SendPeerData(std::string peerAccount, int32_t peerUid,
                                    std::string text) {
  if (IsReleased()) {
    LOG_WAR(L"AgoraDataChannel::SendPeerData after release, {0} bytes dropped") << text.size();
    return false;
  }
  // The cast keeps the bits of the id, so a peerUid of -1 is sent as 4294967295.
  AGSignallingChannelManager::GetInstance()->MessageInstantSend(
      peerAccount, static_cast<uint32_t>(peerUid), text, std::string());
  return true;
}

void AgoraDataChannel::SetState(bool connected) {
  std::lock_guard<std::mutex> lock(mutex_);
  connected_ = connected;
}

void AgoraDataChannel::CopyStateTo(DataChannelState* out) {
  if (!out) return;
  // Name and flag are copied under one lock, so they belong to the same moment.
  std::lock_guard<std::mutex> lock(mutex_);
  out->channelName = channelName_;
  out->connected = connected_;
}

int32_t AgoraDataChannel::GetType() { return kDataChannelAgora; }

std::string AgoraDataChannel::GetChannelName() {
  std::lock_guard<std::mutex> lock(mutex_);
  return channelName_;
}

void AgoraDataChannel::SetChannelName(std::string name) {
  std::lock_guard<std::mutex> lock(mutex_);
  channelName_ = std::move(name);
}

void AgoraDataChannel::SetStateCallback(DataStateCallback) {}

void AgoraDataChannel::SetReceiveCallback(DataReceiveCallback) {}
