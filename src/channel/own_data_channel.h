#pragma once

// The data channel over the service's own WebSocket lesson server (kind 2), through the
// process's WsService. The key given to JoinChannel is the socket URL; an empty URL makes
// no connection and reports nothing.
//
// What a caller may rely on:
//  - The join callback runs at most once per JoinChannel: (name, 0) on the first message
//    from the server, (name, -1) when the connection ends before any message.
//  - Afterwards the state callback reports 1 when a new connection delivers its first
//    message and 0 when a connection that had counted as connected is lost: the server
//    closed it, two pings (one every 2 s on task thread 4) went unanswered, or MarkLost
//    was called. A lost connection is tried again every 3 s on task thread 5 until one
//    delivers a message.
//  - Every received text except exactly "pong" reaches the receive callback, in order.
//  - SendData while not connected drops the text and returns false.
//  - Callbacks run on task thread 5 (and the loss report also on thread 4), never with
//    the channel's own lock held, so they may call back into the channel.

#include <mutex>

#include "channel/base_data_channel.h"

class WsService;

class OwnDataChannel : public BaseDataChannel {
  Q_OBJECT

 public:
  explicit OwnDataChannel(int32_t callerFlag, WsService* service = nullptr);
  ~OwnDataChannel() override;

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
  void MarkLost() override;

 protected:
  void OnReleased() override;

 private:
  void OnMessage(const std::string& text);
  void OnConnectionLost();
  void OnRejoinConnect();
  void StartHeartbeat();
  void OnHeartbeatTick();
  void RemoveServiceCallbacks();

  WsService* const service_;
  // Guards every member below; never held while calling WsService or a callback.
  std::mutex mutex_;
  std::string socketUrl_;
  bool connected_ = false;
  std::string channelName_;
  DataStateCallback stateCallback_;
  DataReceiveCallback receiveCallback_;
  DataJoinCallback joinCallback_;
  nbase::WeakCallbackFlag heartbeatFlag_;
  nbase::WeakCallbackFlag rejoinFlag_;
  int32_t missedPings_ = 0;
  bool lostMark_ = false;
  // The channel's callbacks with WsService, registered once (0: none yet).
  int messageCallbackId_ = 0;
  int closeCallbackId_ = 0;
};
