/*
 * Brings a classroom online in two steps: the data channel is joined first, and its success starts
 * the join of the chat channel. The caller hears of success only once the chat channel is in,
 * while a failure is reported with 0 for the data step or 1 for the chat step. The current request
 * and its callbacks are shared under one mutex, and outcomes for another channel name are ignored.
 * A failed data channel of the own kind is tried again after a delay.
 */
#include "channel/classroom_channel_manager.h"

#include <memory>
#include <utility>

#include "agora/ag_engine.h"
#include "base/base_thread_manager.h"
#include "agora/agora_device_manager.h"
#include "channel/channel_kind.h"
#include "channel/join_result.h"
#include "channel/lesson_channel_holder.h"

namespace {

constexpr int kLiveBroadcasting = 1;
constexpr int kRoleBroadcaster = 1;
constexpr int kRoleAudience = 2;

}  // namespace

ClassroomChannelManager* ClassroomChannelManager::GetInstance() {
  static ClassroomChannelManager manager;
  return &manager;
}

ClassroomChannelManager::ClassroomChannelManager() {
  // Both callbacks are built once and reused for every join, retries included. They are weak, so
  // an outcome that arrives after the manager is gone does nothing.
  onDataJoined_ = ToWeakCallback([this](std::string channelName, int32_t code) {
    OnDataChannelJoined(std::move(channelName), code);
  });
  onChatJoined_ = ToWeakCallback(
      [this](int32_t code, std::string channelName, uint32_t uid, std::string text) {
        OnChatChannelJoined(code, std::move(channelName), uid, std::move(text));
      });
}

ClassroomChannelManager::~ClassroomChannelManager() = default;

// The request is stored before any channel is created, because the outcome may come back on
// another thread and is checked against it. A new call replaces the previous request and its
// callbacks. If no data channel can be created, neither callback runs.
void ClassroomChannelManager::JoinChannels(JoinedCallback joined, FailedCallback failed,
                                           ClassroomChannelInfo info) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    joined_ = std::move(joined);
    failed_ = std::move(failed);
    info_ = info;
    dataFailureReported_ = false;
  }
  LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
  std::shared_ptr<BaseDataChannel> data = holder->CreateDataChannel(info.dataChannelType, 0);
  holder->CreateChatChannel(info.chatChannelType, 0);
  if (!data) return;
  if (info.dataChannelType == kDataChannelOwn) {
    // Set before the join so that no state change or data of the new connection is missed.
    data->SetStateCallback(info.stateCallback);
    data->SetReceiveCallback(info.receiveCallback);
  }
  data->JoinChannel(info.channelName, onDataJoined_, info.socketUrl);
}

// The stored request stays as it is. A retry that is already posted ends by itself, because its
// channel is no longer the holder's.
void ClassroomChannelManager::LeaveChannels() {
  LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
  holder->ReleaseDataChannel();
  holder->ReleaseChatChannel();
}

// Callbacks are copied under the lock and called after it is released, so that they may call
// JoinChannels again without a deadlock.
void ClassroomChannelManager::OnDataChannelJoined(std::string channelName, int code) {
  FailedCallback failed;
  bool ownChannel = false;
  bool reported = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (channelName != info_.channelName) return;
    failed = failed_;
    ownChannel = info_.dataChannelType == kDataChannelOwn;
    reported = dataFailureReported_;
    // A success clears the mark, so a later failure is told anew. For the outcomes fail, fail,
    // success, fail the caller hears of the first and the fourth.
    dataFailureReported_ = !IsDataJoinSuccess(code);
  }
  if (!IsDataJoinSuccess(code)) {
    // The failure is told once. A room whose server could not be reached at the entry (a
    // network down for a moment) is joined again as a lost connection is, instead of
    // staying without its lesson for good.
    if (failed && !reported) failed(0, code);
    if (ownChannel)
      RejoinDataChannel(std::move(channelName), LessonChannelHolder::GetInstance()->GetDataChannel());
    return;
  }
  JoinChatChannel();
}

// Posts a single attempt; if that fails too, its outcome returns to OnDataChannelJoined, which
// posts the next. The weak pointer keeps a waiting attempt from holding a released channel alive.
void ClassroomChannelManager::RejoinDataChannel(std::string channelName,
                                                std::weak_ptr<BaseDataChannel> data) {
  PostDelayedTask(
      kThreadUiHelper,
      ToWeakCallback([this, channelName, data] {
        ClassroomChannelInfo info;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          info = info_;
        }
        // Only while the request is the same and its channel was not released or replaced.
        std::shared_ptr<BaseDataChannel> channel = data.lock();
        // The name alone is not enough, since the same room may have been entered again with a new
        // channel object; comparing the pointers stops the old attempt from joining beside it.
        if (!channel || channelName != info.channelName ||
            channel != LessonChannelHolder::GetInstance()->GetDataChannel())
          return;
        channel->JoinChannel(info.channelName, onDataJoined_, info.socketUrl);
      }),
      nbase::TimeDelta::FromSeconds(kDataRejoinSeconds));
}

void ClassroomChannelManager::JoinChatChannel() {
  ClassroomChannelInfo info;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    info = info_;
  }
  if (AGEngine* engine = AgoraDeviceManager::GetInstance()->GetEngine()) {
    // Profile and role are set before the join below, as the role has a meaning only in the live
    // broadcasting profile. Without an engine both are skipped and the join is still tried.
    engine->SetChannelProfile(kLiveBroadcasting);
    engine->SetClientRole(info.isBroadcaster ? kRoleBroadcaster : kRoleAudience, std::string());
  }
  // Without a chat channel no outcome is ever reported.
  if (std::shared_ptr<BaseChatChannel> chat = LessonChannelHolder::GetInstance()->GetChatChannel())
    chat->JoinChannel(onChatJoined_, static_cast<int64_t>(info.uid), info.channelName,
                      info.chatChannelKey);
}

// The only place that reports success. The uid passed on is the one the chat channel gave, not the
// one in the stored request.
void ClassroomChannelManager::OnChatChannelJoined(int code, std::string channelName, uint32_t uid,
                                                  std::string /*text*/) {
  JoinedCallback joined;
  FailedCallback failed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (channelName != info_.channelName) return;
    joined = joined_;
    failed = failed_;
  }
  if (!IsChatJoinSuccess(code)) {
    if (failed) failed(1, code);
    return;
  }
  if (joined) joined(channelName, uid);
}
