/*
 * Gives tests a data channel and a chat channel that write to a call log supplied from outside.
 * The log is shared by pointer, so it can outlive the channels and still show what happened on
 * release. Handing the same log to both channels yields one common order of calls.
 */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "channel/base_chat_channel.h"
#include "testing/channel/stand_in_data_channel.h"

// Channels that record what is asked of them, for tests of the holder and its users.
// Every call is appended to `calls` as one line: the operation and its arguments.
class RecordingCalls {
 public:
  void Add(std::string call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // Returns a copy made under the lock, so a test can compare it while other threads go on adding.
  std::vector<std::string> Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// The stand-in data channel with every call recorded; not joined until asked.
class FakeDataChannel : public StandInDataChannel {
 public:
  // The lambda holds its own reference to the log, which keeps the log alive for as long as the
  // base keeps the hook.
  FakeDataChannel(int32_t kind, int32_t callerFlag, std::shared_ptr<RecordingCalls> calls)
      : StandInDataChannel(kind, callerFlag, false, std::string(),
                           {[calls](const std::string& call) { calls->Add(call); }, nullptr}) {}
};

// Records joining, leaving and release; the device, volume and video operations do nothing or
// return a fixed value.
class FakeChatChannel : public BaseChatChannel {
 public:
  FakeChatChannel(int32_t kind, int32_t callerFlag, std::shared_ptr<RecordingCalls> calls)
      : BaseChatChannel(callerFlag), kind_(kind), calls_(std::move(calls)) {}

  // Succeeds at once: the callback runs inside this call with code 200, so callers must be ready
  // for the result before JoinChannel returns. The channel id is set first, so the callback
  // already finds it. The uid is cut to 32 bits, so 4294967297 would be reported as 1.
  bool JoinChannel(ChatJoinCallback onJoined, int64_t uid, std::string channelName,
                   std::string) override {
    SetChannelId(channelName);
    calls_->Add("JoinChannel " + channelName);
    if (onJoined) onJoined(200, channelName, static_cast<uint32_t>(uid), std::string());
    return true;
  }
  bool Prepare() override { return true; }
  void LeaveChannel() override { calls_->Add("LeaveChannel"); }
  void OpenDevices(int32_t, std::string, std::string) override {}
  void StartRecording(std::string) override {}
  void StopRecording() override {}
  void SetSpeakerVolume(int32_t) override {}
  void SetMicVolume(int32_t) override {}
  int32_t GetSpeakerVolume() override { return 0; }
  int32_t GetMicVolume() override { return 0; }
  void CloseSpeaker() override {}
  void CloseMicrophone() override {}
  void CloseCamera() override {}
  void SetSpeakerDevice(std::string) override {}
  void SetMicDevice(std::string) override {}
  void CloseVideo(WId, uint32_t) override {}
  void OpenCamera(WId, std::string) override {}
  bool ShowLocalVideo(WId) override { return true; }
  void ShowRemoteVideo(WId, uint32_t) override {}
  int32_t SetClientRole(int32_t, const char*) override { return 0; }
  std::string GetRecordingKey() override { return std::string(); }
  int32_t GetType() override { return kind_; }

 protected:
  void OnReleased() override { calls_->Add("Released"); }

 private:
  const int32_t kind_;
  std::shared_ptr<RecordingCalls> calls_;
};
