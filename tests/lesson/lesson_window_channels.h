#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel/fake_channels.h"

// The lesson's channels for window tests, held by LessonChannelHolder: the channel tests'
// fakes, with the calls the lesson window makes recorded in the shared call list, and
// rejoins kept until the test answers them, as a slow service would.
class LessonTestDataChannel : public FakeDataChannel {
 public:
  LessonTestDataChannel(int32_t kind, std::shared_ptr<RecordingCalls> calls)
      : FakeDataChannel(kind, 1, calls), calls_(std::move(calls)) {
    FakeDataChannel::SetState(true);
  }

  void DoJoinChannel(const DataJoinCallback& onJoined) override {
    calls_->Add("DoJoinChannel");
    std::lock_guard<std::mutex> lock(mutex_);
    rejoins_.push_back(onJoined);
  }
  void SetState(bool connected) override {
    calls_->Add(connected ? "SetState 1" : "SetState 0");
    FakeDataChannel::SetState(connected);
  }
  // Sets the joined flag without a call line.
  void Preset(bool connected) { FakeDataChannel::SetState(connected); }
  // Answers the oldest rejoin with code, from another thread as the services do.
  void AnswerRejoin(int32_t code) {
    DataJoinCallback answer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (rejoins_.empty()) return;
      answer = rejoins_.front();
      rejoins_.erase(rejoins_.begin());
    }
    const std::string name = GetChannelName();
    std::thread([answer, name, code] { answer(name, code); }).join();
  }

 private:
  std::shared_ptr<RecordingCalls> calls_;
  std::mutex mutex_;
  std::vector<DataJoinCallback> rejoins_;
};

class LessonTestChatChannel : public FakeChatChannel {
 public:
  LessonTestChatChannel(int32_t kind, std::shared_ptr<RecordingCalls> calls)
      : FakeChatChannel(kind, 1, calls), calls_(std::move(calls)) {}

  void StopRecording() override { calls_->Add("StopRecording"); }
  void CloseSpeaker() override { calls_->Add("CloseSpeaker"); }
  void CloseMicrophone() override { calls_->Add("CloseMicrophone"); }
  void CloseVideo(WId, uint32_t uid) override { calls_->Add("CloseVideo " + std::to_string(uid)); }

 private:
  std::shared_ptr<RecordingCalls> calls_;
};
