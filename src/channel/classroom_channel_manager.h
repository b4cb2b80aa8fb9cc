#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/weak_callback.h"
#include "channel/base_chat_channel.h"
#include "channel/base_data_channel.h"

// A classroom's join request.
struct ClassroomChannelInfo {
  int32_t dataChannelType = 2;  // 0 NIM, 1 Agora, 2 own WebSocket server
  int32_t chatChannelType = 1;  // 0 NIM, 1 Agora
  DataStateCallback stateCallback;      // for an own-server data channel only
  DataReceiveCallback receiveCallback;  // for an own-server data channel only
  bool isBroadcaster = true;    // media role: broadcaster, else audience
  std::string channelName;      // data and media channel name; results are matched by it
  int32_t uid = 0;              // the teacher's Agora user id, for the media join
  std::string chatChannelKey;   // the media channel token
  std::string socketUrl;        // the own server's URL, handed to the data channel's join
};

// Joins a classroom's two channels in a fixed order, the data channel first and the
// media channel only once the data channel has joined, and reports one outcome: joined
// (channel name, uid), or failed (which: 0 data, 1 media; the code). A data channel
// joins with 0 and a chat channel with 200; any other code is a failure. A new
// JoinChannels replaces the request and both channels at once; results for another
// channel name are ignored. There is no time-out: a channel that never answers leaves
// the join where it is.
class ClassroomChannelManager : public nbase::SupportWeakCallback {
 public:
  using JoinedCallback = std::function<void(std::string channelName, uint32_t uid)>;
  using FailedCallback = std::function<void(int which, int code)>;

  static ClassroomChannelManager* GetInstance();

  void JoinChannels(JoinedCallback joined, FailedCallback failed, ClassroomChannelInfo info);
  void LeaveChannels();

  void OnDataChannelJoined(std::string channelName, int code);
  void OnChatChannelJoined(int code, std::string channelName, uint32_t uid, std::string text);

  ~ClassroomChannelManager() override;

  static constexpr int64_t kDataRejoinSeconds = 3;

 private:
  ClassroomChannelManager();

  void JoinChatChannel();
  // The own server's first connection failed: the join is made again every
  // kDataRejoinSeconds while the request and its data channel stand.
  void RejoinDataChannel(std::string channelName, std::weak_ptr<BaseDataChannel> data);

  // The request is written by JoinChannels (UI thread) and read by the results (task
  // thread 3); the callbacks are called outside the lock.
  std::mutex mutex_;
  ClassroomChannelInfo info_;
  JoinedCallback joined_;
  FailedCallback failed_;
  DataJoinCallback onDataJoined_;
  // The failure of the current request's data join has been reported; the retries it
  // started report no more.
  bool dataFailureReported_ = false;
  ChatJoinCallback onChatJoined_;
};
