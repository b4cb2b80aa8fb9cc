/*
 * Lets a test play the far side of a join. The makers installed by ScriptedHolder hand out
 * channels that write their calls to one shared log and store the join callback, which runs when
 * the test calls Answer. A ScriptedHolder must therefore exist before the tested code asks the
 * holder for a channel, and must live as long as that code uses it. The test then fetches the
 * current channel through Data or Chat to answer on it, and reads the order of calls across both
 * kinds from Lines.
 */
#pragma once

// Channels whose join results the test gives by hand, and the holder set up to make
// them, for the tests of the channels' users (invitations, classroom, session hub).

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "channel/lesson_channel_holder.h"
#include "fake_channels.h"

// Channels that log every call as "data:Op args" or "chat:Op args" and keep their join
// callback until the test answers.
class ScriptedDataChannel : public FakeDataChannel {
 public:
  // The base class is initialized first, from a copy of log, so moving the pointer into log_
  // afterwards is in order.
  ScriptedDataChannel(int32_t kind, int32_t callerFlag, std::shared_ptr<RecordingCalls> log)
      : FakeDataChannel(kind, callerFlag, log), log_(std::move(log)) {}

  void JoinChannel(std::string channelName, const DataJoinCallback& onJoined,
                   std::string key) override {
    SetChannelName(channelName);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      onJoined_ = onJoined;
    }
    // Logged after the callback is stored: a test that has seen this line can call Answer at once.
    log_->Add("data:JoinChannel " + channelName + " " + key);
  }
  void LeaveChannel(std::string channelName, std::string peerAccount,
                    const DataJoinCallback&) override {
    log_->Add("data:LeaveChannel " + channelName + " " + peerAccount);
  }
  bool SendData(std::string channelName, std::string text) override {
    log_->Add("data:SendData " + channelName + " " + text);
    // The call is logged even after a release; just the result turns false.
    return !IsReleased();
  }
  void SetStateCallback(DataStateCallback callback) override {
    // The callback itself isn't kept, so no state change can be played through this channel; the
    // log tells whether one was set or cleared.
    log_->Add(std::string("data:SetStateCallback ") + (callback ? "set" : "empty"));
  }
  void SetReceiveCallback(DataReceiveCallback callback) override {
    log_->Add(std::string("data:SetReceiveCallback ") + (callback ? "set" : "empty"));
  }

  // Reports a join result through the callback of the last JoinChannel.
  void Answer(std::string channelName, int32_t code) {
    // Copied under the lock but called outside it, so the callback may join again without
    // deadlocking on mutex_. It isn't cleared, so a test can answer more than once; before the
    // first join nothing happens.
    DataJoinCallback onJoined;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      onJoined = onJoined_;
    }
    if (onJoined) onJoined(std::move(channelName), code);
  }

 protected:
  void OnReleased() override {}

 private:
  std::shared_ptr<RecordingCalls> log_;
  std::mutex mutex_;
  DataJoinCallback onJoined_;
};

class ScriptedChatChannel : public FakeChatChannel {
 public:
  ScriptedChatChannel(int32_t kind, int32_t callerFlag, std::shared_ptr<RecordingCalls> log)
      : FakeChatChannel(kind, callerFlag, log), log_(std::move(log)) {}

  // Accepts every join; a test plays a failure by passing its code to Answer.
  bool JoinChannel(ChatJoinCallback onJoined, int64_t uid, std::string channelName,
                   std::string key) override {
    SetChannelId(channelName);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      onJoined_ = std::move(onJoined);
    }
    log_->Add("chat:JoinChannel " + channelName + " " + std::to_string(uid) + " " + key);
    return true;
  }
  void LeaveChannel() override { log_->Add("chat:LeaveChannel"); }

  // The code comes first here, unlike in the data channel's Answer, and the callback's last
  // argument is always an empty string.
  void Answer(int32_t code, std::string channelName, uint32_t uid) {
    ChatJoinCallback onJoined;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      onJoined = onJoined_;
    }
    if (onJoined) onJoined(code, std::move(channelName), uid, std::string());
  }

 protected:
  void OnReleased() override {}

 private:
  std::shared_ptr<RecordingCalls> log_;
  std::mutex mutex_;
  ChatJoinCallback onJoined_;
};

// Makes the holder create scripted channels (kinds 0-2 for data, 0-1 for chat) while it
// lives; the holder is emptied before and after.
class ScriptedHolder {
 public:
  ScriptedHolder() : log_(std::make_shared<RecordingCalls>()) {
    Holder()->ReleaseDataChannel();
    Holder()->ReleaseChatChannel();
    // The makers capture this copy and not the ScriptedHolder, so they and their channels keep the
    // log alive by themselves.
    std::shared_ptr<RecordingCalls> log = log_;
    Holder()->SetMakersForTesting(
        [log](int32_t kind, int32_t caller) -> std::shared_ptr<BaseDataChannel> {
          // An unknown kind gives no channel and leaves no line in the log.
          if (kind < 0 || kind > 2) return nullptr;
          log->Add("data:Create " + std::to_string(kind) + " " + std::to_string(caller));
          return std::make_shared<ScriptedDataChannel>(kind, caller, log);
        },
        [log](int32_t kind, int32_t caller) -> std::shared_ptr<BaseChatChannel> {
          if (kind < 0 || kind > 1) return nullptr;
          log->Add("chat:Create " + std::to_string(kind) + " " + std::to_string(caller));
          return std::make_shared<ScriptedChatChannel>(kind, caller, log);
        });
  }
  ~ScriptedHolder() {
    Holder()->SetMakersForTesting(nullptr, nullptr);
    Holder()->CreateDataChannel(-1, 0);
    Holder()->CreateChatChannel(-1, 0);
  }

  static LessonChannelHolder* Holder() { return LessonChannelHolder::GetInstance(); }
  std::shared_ptr<ScriptedDataChannel> Data() const {
    // Null when the holder is empty or holds a channel of another class, so check it before use.
    return std::dynamic_pointer_cast<ScriptedDataChannel>(Holder()->GetDataChannel());
  }
  std::shared_ptr<ScriptedChatChannel> Chat() const {
    return std::dynamic_pointer_cast<ScriptedChatChannel>(Holder()->GetChatChannel());
  }
  // The calls since the last ClearLines.
  std::vector<std::string> Lines() const {
    std::vector<std::string> all = log_->Get();
    // With 5 calls logged at ClearLines and 7 now, this returns the last 2. The min keeps the
    // start from passing the end.
    return std::vector<std::string>(all.begin() + std::min(mark_, all.size()), all.end());
  }
  // Only the mark moves; the shared log keeps its entries.
  void ClearLines() { mark_ = log_->Get().size(); }

 private:
  std::shared_ptr<RecordingCalls> log_;
  size_t mark_ = 0;
};
