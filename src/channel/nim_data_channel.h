#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "channel/base_data_channel.h"

// The data channel of kind 0: command texts travel as data of a NIM real-time session.
// Either a conference that JoinChannel names (the caller creates it first, then every
// side joins; the joined session's id becomes the channel name), or a session that a
// NIM invitation started, which the creator names with SetChannelName and never joins.
// Received data does not pass through it: the session hub observes the RTS manager.
class NimDataChannel : public BaseDataChannel {
  Q_OBJECT

 public:
  explicit NimDataChannel(int32_t callerFlag);
  ~NimDataChannel() override;

  void JoinChannel(std::string channelName, const DataJoinCallback& onJoined,
                   std::string key) override;
  // Joins the conference again (never creates it); only while NIM is logged in,
  // otherwise nothing happens and onJoined is not called.
  void DoJoinChannel(const DataJoinCallback& onJoined) override;
  void LeaveChannel(std::string channelName, std::string peerAccount,
                    const DataJoinCallback& onLeft) override;
  bool SendData(std::string channelName, std::string text) override;
  // An RTS control message in the session named by the first argument.
  bool SendPeerData(std::string peerAccount, int32_t peerUid, std::string text) override;
  void SetState(bool connected) override;
  void CopyStateTo(DataChannelState* out) override;
  int32_t GetType() override;
  std::string GetChannelName() override;
  void SetChannelName(std::string name) override;
  void SetStateCallback(DataStateCallback callback) override;
  void SetReceiveCallback(DataReceiveCallback callback) override;
  // A real-time session never returns the sender's own data.
  bool EchoesOwnMessages() const override { return false; }

 private:
  void JoinConf(const std::string& name);
  void OnCreateConf(int32_t code);
  void OnJoinConf(int32_t code, const std::string& sessionId, int64_t channelId);

  std::mutex mutex_;
  bool inConference_ = false;
  std::string sessionId_;
  std::string channelId_;
  bool connected_ = false;
  std::string conferenceName_;
  DataJoinCallback onJoined_;
};
