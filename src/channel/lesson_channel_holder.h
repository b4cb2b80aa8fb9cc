#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "channel/base_chat_channel.h"
#include "channel/base_data_channel.h"

// The one place that owns the lesson's current data channel and current chat channel.
// Whoever starts a lesson creates both here; everyone else reaches them here, through
// the two interfaces only, and checks for null.
//
// Readers get a std::shared_ptr of their own (GetDataChannel, GetChatChannel), so a
// channel replaced or released on one thread stays valid for a send in progress on
// another; the released channel then refuses further sends. Creating a channel releases
// the previous one of its sort without leaving it; Release*/LeaveDataChannel leave first.
// The holder lives until the process ends and is never destroyed.
class LessonChannelHolder {
 public:
  using DataChannelMaker =
      std::function<std::shared_ptr<BaseDataChannel>(int32_t kind, int32_t callerFlag)>;
  using ChatChannelMaker =
      std::function<std::shared_ptr<BaseChatChannel>(int32_t kind, int32_t callerFlag)>;

  static LessonChannelHolder* GetInstance();

  // Null for a kind without an implementation; the previous channel is gone all the same.
  std::shared_ptr<BaseDataChannel> CreateDataChannel(int32_t kind, int32_t callerFlag);
  std::shared_ptr<BaseChatChannel> CreateChatChannel(int32_t kind, int32_t callerFlag);

  std::shared_ptr<BaseDataChannel> GetDataChannel() const;
  std::shared_ptr<BaseChatChannel> GetChatChannel() const;

  // Leaves the current data channel (its own name, no peer) and releases it.
  void ReleaseDataChannel();
  // Leaves with the peer account; an Agora channel leaves a second time with the peer's
  // extra account, so that the invitation to that account ends too. Then releases it.
  void LeaveDataChannel(std::string peerAccount, std::string peerExtraAccount);
  // Leaves the current chat channel and releases it.
  void ReleaseChatChannel();

  // Tests replace the makers to hold channels of their own; null restores the real ones.
  void SetMakersForTesting(DataChannelMaker dataMaker, ChatChannelMaker chatMaker);

 private:
  LessonChannelHolder() = default;

  std::shared_ptr<BaseDataChannel> TakeDataChannel();

  mutable std::mutex mutex_;
  std::shared_ptr<BaseDataChannel> dataChannel_;
  std::shared_ptr<BaseChatChannel> chatChannel_;
  DataChannelMaker dataMaker_;
  ChatChannelMaker chatMaker_;
};
