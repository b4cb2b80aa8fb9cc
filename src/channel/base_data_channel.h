#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/weak_callback.h"
#include "channel/channel_bound_callback.h"

// (channel name, code): 0 joined (or left), -1 failed; a NIM conference creation that
// fails passes the service's own code.
using DataJoinCallback = std::function<void(std::string channelName, int32_t code)>;
// 1 when the channel becomes connected, 0 when it is lost.
using DataStateCallback = std::function<void(int32_t connected)>;
// One received command text.
using DataReceiveCallback = std::function<void(std::string text)>;

// What a data channel reports of itself. The caller owns it; a kind fills only its own
// fields and leaves the others as the caller set them. Readers use `connected`.
struct DataChannelState {
  std::string nimSessionId;
  bool connected = false;
  std::string nimChannelId;
  std::string channelName;
};

// The lesson's command channel. Created only through LessonChannelHolder, which owns it
// by std::shared_ptr: a thread that sends holds its own reference for the call, so the
// channel is never destroyed under a sender. Once the holder lets the channel go it is
// released: sends return false and late service results are dropped.
//
// Implementations guard their name and state with their own lock: SendData and
// GetChannelName are called from task threads 0 and 3 and from the UI thread while join
// results change the name and state on task thread 3.
class BaseDataChannel : public QObject,
                        public nbase::SupportWeakCallback,
                        public std::enable_shared_from_this<BaseDataChannel>,
                        public ChannelRelease<BaseDataChannel> {
  Q_OBJECT

 public:
  explicit BaseDataChannel(int32_t callerFlag, QObject* parent = nullptr);
  ~BaseDataChannel() override;

  // Remembers the channel name and starts joining; reports through onJoined.
  virtual void JoinChannel(std::string channelName, const DataJoinCallback& onJoined,
                           std::string key) = 0;
  // Joins again with what JoinChannel kept.
  virtual void DoJoinChannel(const DataJoinCallback& onJoined) = 0;
  virtual void LeaveChannel(std::string channelName, std::string peerAccount,
                            const DataJoinCallback& onLeft) = 0;
  // Hands one text to the service; never queued. False when the text was dropped
  // (channel released, or not connected where the kind needs a connection).
  virtual bool SendData(std::string channelName, std::string text) = 0;
  virtual bool SendPeerData(std::string peerAccount, int32_t peerUid, std::string text) = 0;
  virtual void SetState(bool connected) = 0;
  virtual void CopyStateTo(DataChannelState* out) = 0;
  virtual int32_t GetType() = 0;
  virtual std::string GetChannelName() = 0;
  virtual void SetChannelName(std::string name) = 0;
  virtual void SetStateCallback(DataStateCallback callback) = 0;
  virtual void SetReceiveCallback(DataReceiveCallback callback) = 0;
  // Makes the next liveness check treat the connection as lost; nothing by default.
  virtual void MarkLost();
  // Whether the service hands the sender's own messages back to it, as a signalling
  // channel and the lesson socket do. Where it does not, the sender's own messages and
  // heartbeats never return: the own side cannot be watched by its echo.
  virtual bool EchoesOwnMessages() const { return true; }

  const int32_t isCaller;
};
