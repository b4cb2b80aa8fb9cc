// The stand-ins themselves, without the client's layer: their events come from their own
// threads, never inside a call, and none after the engine's release.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "sdk/agora/agora_rtc_sdk.h"
#include "sdk/agora/agora_rtc_sim_control.h"
#include "sdk/agora/agora_sig_sdk.h"
#include "sdk/agora/agora_sig_sim_control.h"

namespace {

// Notes each event's name and thread.
class EventLog {
 public:
  // Runs on the thread that delivers the event. Name and thread are stored under one lock, so the
  // same index in both lists refers to the same event.
  void Add(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    names_.push_back(name);
    threads_.push_back(std::this_thread::get_id());
    changed_.notify_all();
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is checked before sleeping, so events that came before the call count as well.
    // The result is false if ten seconds pass without enough of them.
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return names_.size() >= count; });
  }
  // Returns a copy, so a test can look through it while further events are being added.
  std::vector<std::string> Names() {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> names_;
  std::vector<std::thread::id> threads_;
};

// Writes signalling events into the log as text. The texts arrive as a pointer and a count, so the
// strings are built from both and do not depend on a closing NUL.
class SigHandler : public agora_sdk_win::ICallBack {
 public:
  explicit SigHandler(EventLog* log) : log_(log) {}
  void onLoginSuccess(uint32_t, int) override { log_->Add("login"); }
  void onChannelJoined(const char* ch, size_t n) override { log_->Add("joined:" + std::string(ch, n)); }
  void onMessageChannelReceive(const char*, size_t, const char*, size_t, uint32_t, const char* msg,
                               size_t n) override {
    log_->Add("message:" + std::string(msg, n));
  }
  void onMessageSendSuccess(const char*, size_t) override { log_->Add("sent"); }

 private:
  EventLog* log_;
};

TEST(AgoraSdkSimTest, SignallingEventsComeFromTheStartThreadInCallOrder) {
  auto* sdk = getAgoraSDKInstanceWin("app", 3);
  ASSERT_NE(nullptr, sdk);
  // The instance is shared: a second request with another id returns the same one. An empty id is
  // refused even though an instance exists.
  EXPECT_EQ(sdk, getAgoraSDKInstanceWin("other", 5));
  EXPECT_EQ(nullptr, getAgoraSDKInstanceWin("", 0));
  agora_sig_sim::Reset();
  EventLog log;
  SigHandler handler(&log);
  sdk->callbackSet(&handler);

  // Queued before start(): nothing is delivered inside these calls.
  sdk->login("app", 3, "teacher", 7, "key", 3, 0, "", 0);
  EXPECT_TRUE(log.Names().empty());
  std::thread::id start_id;
  // start() delivers the events on the thread that calls it and returns after stop(), so it needs
  // a thread of its own.
  std::thread start([&] {
    start_id = std::this_thread::get_id();
    sdk->start();
  });
  ASSERT_TRUE(log.WaitFor(1));
  sdk->channelJoin("room", 4);
  sdk->messageChannelSend("room", 4, "hi", 2, "", 0);
  // Four entries: the login, the join, the sender's own message coming back and the notice that it
  // was sent.
  ASSERT_TRUE(log.WaitFor(4));
  EXPECT_EQ((std::vector<std::string>{"login", "joined:room", "message:hi", "sent"}), log.Names());
  // Stopping comes before joining the thread, since start() would otherwise not return and join()
  // would wait forever. After the join, start_id can be read here without a lock.
  sdk->stop();
  start.join();
  for (auto id : log.Threads()) EXPECT_EQ(start_id, id);
  EXPECT_NE(std::this_thread::get_id(), start_id);
  // The instance outlives this test but the handler is a local, so the pointer to it is taken
  // back.
  sdk->callbackSet(nullptr);
}

class RtcHandler : public agora::rtc::IRtcEngineEventHandler {
 public:
  explicit RtcHandler(EventLog* log) : log_(log) {}
  void onJoinChannelSuccess(const char* ch, uint32_t, int) override {
    log_->Add("join:" + std::string(ch));
  }
  // Noted last: once the test sees it, the handler touches nothing of its own any more.
  void onUserJoined(uint32_t, int) override {
    // This runs on the engine's own thread, so it passes false: a release that waited for that
    // thread to finish could never return from here.
    if (release_inside_) engine_->release(false);
    log_->Add("user");
  }
  void onLeaveChannel(const agora::rtc::RtcStats&) override { log_->Add("leave"); }

  agora::rtc::IRtcEngine* engine_ = nullptr;
  // Atomic because the test's thread sets it while the engine's thread may read it. engine_ must
  // be set before this turns true.
  std::atomic<bool> release_inside_{false};

 private:
  EventLog* log_;
};

TEST(AgoraSdkSimTest, EngineEventsComeFromTheEngineThreadAndStopWithTheRelease) {
  agora_rtc_sim::Reset();
  EventLog log;
  RtcHandler handler(&log);
  agora::rtc::IRtcEngine* engine = agora_rtc_create_engine();
  ASSERT_NE(nullptr, engine);
  EXPECT_EQ(agora::rtc::kRtcErrNotInitialized, engine->joinChannel("", "room", nullptr, 0));
  // A refused initialize leaves the engine usable, as the next call with a proper app id succeeds.
  EXPECT_EQ(agora::rtc::kRtcErrInvalidArgument, engine->initialize({&handler, ""}));
  ASSERT_EQ(0, engine->initialize({&handler, "app"}));
  ASSERT_EQ(0, engine->joinChannel("", "room", nullptr, 0));
  EXPECT_EQ(agora::rtc::kRtcErrJoinedAlready, engine->joinChannel("", "room", nullptr, 0));
  ASSERT_TRUE(log.WaitFor(1));
  EXPECT_NE(std::this_thread::get_id(), log.Threads()[0]);

  // Volume reports keep coming while nothing waits for them; the release ends them all.
  void* audio = nullptr;
  ASSERT_EQ(0, engine->queryInterface(agora::rtc::kAudioDeviceManagerId, &audio));
  // RtcHandler does not override the volume event, so these reports keep the engine busy without
  // adding entries to the log.
  static_cast<agora::rtc::IAudioDeviceManager*>(audio)->startRecordingDeviceTest(1);
  agora_rtc_sim::UserJoined(5, 0);
  ASSERT_TRUE(log.WaitFor(2));
  // When this returns no further event may come, so the count taken next, 2 for the join and the
  // user, is final and can be compared without waiting.
  engine->release(true);
  const size_t after_release = log.Names().size();
  agora_rtc_sim::UserJoined(6, 0);  // no engine: nothing
  EXPECT_FALSE(agora_rtc_sim::HasEngine());
  EXPECT_EQ(after_release, log.Names().size());

  // A release from inside an event returns, and the engine sends nothing more.
  agora::rtc::IRtcEngine* second = agora_rtc_create_engine();
  // Both fields are set before the second engine is initialized, so no event can find the flag on
  // and the pointer still null.
  handler.engine_ = second;
  handler.release_inside_ = true;
  ASSERT_EQ(0, second->initialize({&handler, "app"}));
  ASSERT_EQ(0, second->joinChannel("", "room-2", nullptr, 0));
  ASSERT_TRUE(log.WaitFor(after_release + 1));
  agora_rtc_sim::UserJoined(7, 0);
  // The entries after the first release are the join of "room-2" and the user. "user" is logged
  // after the inner release has returned, so the engine must be gone by now.
  ASSERT_TRUE(log.WaitFor(after_release + 2));
  EXPECT_FALSE(agora_rtc_sim::HasEngine());
  EXPECT_EQ("user", log.Names().back());
}

TEST(AgoraSdkSimTest, ParametersMustBeJsonObjectsAndDeviceBuffersAreBounded) {
  agora_rtc_sim::Reset();
  agora::rtc::IRtcEngine* engine = agora_rtc_create_engine();
  void* found = nullptr;
  // This engine was never initialized; its interfaces can be requested all the same.
  ASSERT_EQ(0, engine->queryInterface(agora::rtc::kParameterId, &found));
  auto* parameters = static_cast<agora::rtc::IRtcEngineParameter*>(found);
  EXPECT_EQ(0, parameters->setParameters("{\"a\":true}"));
  EXPECT_EQ(agora::rtc::kRtcErrInvalidArgument, parameters->setParameters("{\"a\":tru}"));
  // "[1]" is valid JSON but an array, so it is refused just like the broken "tru" above.
  EXPECT_EQ(agora::rtc::kRtcErrInvalidArgument, parameters->setObject("k", "[1]"));
  parameters->release();

  const std::string long_name(700, 'n');
  agora_rtc_sim::SetDevices(agora_rtc_sim::kCamera, {{long_name, "cam"}});
  ASSERT_EQ(0, engine->queryInterface(agora::rtc::kVideoDeviceManagerId, &found));
  auto* collection = static_cast<agora::rtc::IVideoDeviceManager*>(found)->enumerateVideoDevices();
  char name[agora::rtc::kMaxDeviceIdLength], id[agora::rtc::kMaxDeviceIdLength];
  ASSERT_EQ(0, collection->getDevice(0, name, id));
  // The 700 characters do not fit the buffer, so the name is cut to one less than its length,
  // which leaves the last place for the closing NUL.
  EXPECT_EQ(std::string(agora::rtc::kMaxDeviceIdLength - 1, 'n'), name);
  // One device was set, so index 1 is already past the end.
  EXPECT_NE(0, collection->getDevice(1, name, id));
  // The collection came from the engine, so it is given back before the engine is released.
  collection->release();
  engine->release(true);
}

}  // namespace
