#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "channel/base_chat_channel.h"
#include "channel/base_data_channel.h"

// Channels that record what is asked of them, for tests of the holder and its users.
// Every call is appended to `calls` as one line: the operation and its arguments.
class RecordingCalls {
 public:
  void Add(std::string call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

class FakeDataChannel : public BaseDataChannel {
 public:
  FakeDataChannel(int32_t kind, int32_t callerFlag, std::shared_ptr<RecordingCalls> calls)
      : BaseDataChannel(callerFlag), kind_(kind), calls_(std::move(calls)) {}

  void JoinChannel(std::string channelName, const DataJoinCallback& onJoined,
                   std::string key) override {
    SetChannelName(channelName);
    calls_->Add("JoinChannel " + channelName + " " + key);
    if (onJoined) onJoined(channelName, 0);
  }
  void DoJoinChannel(const DataJoinCallback& onJoined) override {
    calls_->Add("DoJoinChannel");
    if (onJoined) onJoined(GetChannelName(), 0);
  }
  void LeaveChannel(std::string channelName, std::string peerAccount,
                    const DataJoinCallback&) override {
    calls_->Add("LeaveChannel " + channelName + " " + peerAccount);
  }
  bool SendData(std::string, std::string) override {
    if (IsReleased()) {
      refusedSends.fetch_add(1);
      return false;
    }
    sends.fetch_add(1);
    return true;
  }
  bool SendPeerData(std::string, int32_t, std::string) override { return !IsReleased(); }
  void SetState(bool connected) override { connected_ = connected; }
  void CopyStateTo(DataChannelState* out) override {
    if (out) out->connected = connected_;
  }
  int32_t GetType() override { return kind_; }
  std::string GetChannelName() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return name_;
  }
  void SetChannelName(std::string name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    name_ = std::move(name);
  }
  void SetStateCallback(DataStateCallback) override {}
  void SetReceiveCallback(DataReceiveCallback) override {}

  std::atomic<int> sends{0};
  std::atomic<int> refusedSends{0};

 protected:
  void OnReleased() override { calls_->Add("Released"); }

 private:
  const int32_t kind_;
  std::shared_ptr<RecordingCalls> calls_;
  std::mutex mutex_;
  std::string name_;
  std::atomic<bool> connected_{false};
};

class FakeChatChannel : public BaseChatChannel {
 public:
  FakeChatChannel(int32_t kind, int32_t callerFlag, std::shared_ptr<RecordingCalls> calls)
      : BaseChatChannel(callerFlag), kind_(kind), calls_(std::move(calls)) {}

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
