#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "channel/base_data_channel.h"

// The data channel of kind 1: command texts travel as channel messages of the Agora
// signalling channel named after the lesson. Received messages do not pass through it
// (the session hub observes the signalling manager); it joins, leaves, keeps the joined
// state and sends. Between a join and the leave every joined event of the service is
// reported: 0 for its own channel, -1 when another channel was joined.
class AgoraDataChannel : public BaseDataChannel {
  Q_OBJECT

 public:
  explicit AgoraDataChannel(int32_t callerFlag);
  ~AgoraDataChannel() override;

  void JoinChannel(std::string channelName, const DataJoinCallback& onJoined,
                   std::string key) override;
  void DoJoinChannel(const DataJoinCallback& onJoined) override;
  void LeaveChannel(std::string channelName, std::string peerAccount,
                    const DataJoinCallback& onLeft) override;
  bool SendData(std::string channelName, std::string text) override;
  bool SendPeerData(std::string peerAccount, int32_t peerUid, std::string text) override;
  void SetState(bool connected) override;
  void CopyStateTo(DataChannelState* out) override;
  int32_t GetType() override;
  std::string GetChannelName() override;
  void SetChannelName(std::string name) override;
  void SetStateCallback(DataStateCallback callback) override;
  void SetReceiveCallback(DataReceiveCallback callback) override;

 protected:
  // The channel's observers leave the signalling manager with it.
  void OnReleased() override;

 private:
  void OnChannelJoined(const std::string& channel);
  void OnChannelJoinFailed(const std::string& channel, int32_t code);
  void DropObservers();

  std::mutex mutex_;
  std::string channelName_;
  bool connected_ = false;
  DataJoinCallback onJoined_;
  std::function<void()> unregisterJoined_;
  std::function<void()> unregisterJoinFailed_;
};
