#pragma once

// A lesson data channel without a service behind it, for tests and test tooling that put
// one into the lesson channel holder: it joins at once (code 0), keeps its name and joined
// flag, refuses sends once released and hands each message it sends to a hook. Another
// hook hears every call as one line (the operation and its arguments), for tests that
// check what was asked of the channel. Either hook may be empty.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "channel/base_data_channel.h"
#include "channel/channel_kind.h"

class StandInDataChannel : public BaseDataChannel {
 public:
  struct Hooks {
    std::function<void(const std::string& call)> record;
    std::function<void(const std::string& message)> deliver;
  };

  StandInDataChannel(int32_t kind, int32_t callerFlag, bool connected, std::string name,
                     Hooks hooks)
      : BaseDataChannel(callerFlag),
        kind_(kind),
        hooks_(std::move(hooks)),
        name_(std::move(name)),
        connected_(connected) {}

  void JoinChannel(std::string channelName, const DataJoinCallback& onJoined,
                   std::string key) override {
    SetChannelName(channelName);
    Record("JoinChannel " + channelName + " " + key);
    if (onJoined) onJoined(channelName, 0);
  }
  void DoJoinChannel(const DataJoinCallback& onJoined) override {
    Record("DoJoinChannel");
    if (onJoined) onJoined(GetChannelName(), 0);
  }
  void LeaveChannel(std::string channelName, std::string peerAccount,
                    const DataJoinCallback&) override {
    Record("LeaveChannel " + channelName + " " + peerAccount);
  }
  bool SendData(std::string, std::string text) override {
    if (IsReleased()) {
      refusedSends.fetch_add(1);
      return false;
    }
    sends.fetch_add(1);
    if (hooks_.deliver) hooks_.deliver(text);
    return true;
  }
  bool SendPeerData(std::string, int32_t, std::string text) override {
    if (IsReleased()) return false;
    if (hooks_.deliver) hooks_.deliver(text);
    return true;
  }
  void SetState(bool connected) override { connected_ = connected; }
  void CopyStateTo(DataChannelState* out) override {
    if (!out) return;
    out->connected = connected_;
    out->channelName = GetChannelName();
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
  // As the kind's real channel: the IM session alone does not echo.
  bool EchoesOwnMessages() const override { return kind_ != kDataChannelNim; }

  std::atomic<int> sends{0};
  std::atomic<int> refusedSends{0};

 protected:
  void OnReleased() override { Record("Released"); }
  void Record(const std::string& call) {
    if (hooks_.record) hooks_.record(call);
  }

 private:
  const int32_t kind_;
  const Hooks hooks_;
  std::mutex mutex_;
  std::string name_;
  std::atomic<bool> connected_;
};
