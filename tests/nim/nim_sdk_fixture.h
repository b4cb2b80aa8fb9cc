#pragma once

// A running SDK stand-in for the layer's tests: the six task threads, libnim.so loaded
// and started through NimClient::Init, and the stand-in's test controls.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <json/value.h>

#include "base/base_thread_manager.h"
#include "nim/nim_client.h"
#include "sdk/nim/nim_sim.h"

namespace nimtest {

// Returns once task thread 3 has run everything posted to it before the call.
inline void WaitForUiHelper() {
  std::mutex mutex;
  std::condition_variable cond;
  bool done = false;
  PostTask(kThreadUiHelper, [&] {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    cond.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex);
  cond.wait(lock, [&] { return done; });
}

// The stand-in's test controls, resolved through the loaded library.
struct Sim {
  // Throws (the test fails with the name) when the export cannot be had: calling a
  // null control would only crash the test program.
  template <typename Fn>
  static Fn Get(const char* name) {
    void* address = nim::ClientFunction(name);
    if (!address)
      throw std::runtime_error(std::string("stand-in control \"") + name +
                               "\" not found: libnim.so is not loaded or lacks it");
    return reinterpret_cast<Fn>(address);
  }
  // The export calls since the last look, as [{"fn", "args"}].
  static Json::Value TakeCalls() {
    char* text = Get<decltype(&nim_sim_take_calls)>("nim_sim_take_calls")();
    Json::Value calls;
    nim::ParseJsonString(text ? text : "", calls);
    Get<decltype(&nim_global_free_buf)>("nim_global_free_buf")(text);
    return calls;
  }
  // The arguments of the last call of `fn` since the last look; null when none.
  static Json::Value LastArgs(const std::string& fn) {
    Json::Value calls = TakeCalls();
    Json::Value found;
    for (const Json::Value& call : calls)
      if (call["fn"].asString() == fn) found = call["args"];
    return found;
  }
  static void FailNext(const char* name, int code) {
    Get<decltype(&nim_sim_fail_next)>("nim_sim_fail_next")(name, code);
  }
  static bool Inject(const char* reg, int64_t a, int64_t b, const char* text) {
    return Get<decltype(&nim_sim_inject)>("nim_sim_inject")(reg, a, b, text);
  }
  static bool ReceiveMessage(const std::string& json) {
    return Get<decltype(&nim_sim_receive_message)>("nim_sim_receive_message")(json.c_str());
  }
  static bool ReceiveSysmsg(const std::string& json) {
    return Get<decltype(&nim_sim_receive_sysmsg)>("nim_sim_receive_sysmsg")(json.c_str());
  }
  static void SetNameCard(const std::string& json) {
    Get<decltype(&nim_sim_set_name_card)>("nim_sim_set_name_card")(json.c_str());
  }
  static void SendVideoFrames(bool capture, unsigned w, unsigned h, int count) {
    Get<decltype(&nim_sim_send_video_frames)>("nim_sim_send_video_frames")(capture, w, h, count);
  }
  static bool OnSdkThread() {
    return Get<decltype(&nim_sim_on_sdk_thread)>("nim_sim_on_sdk_thread")();
  }
  static int LastFilterAnswer() {
    return Get<decltype(&nim_sim_last_filter_answer)>("nim_sim_last_filter_answer")();
  }
  // Everything the stand-in had to deliver is delivered, and thread 3 has run what
  // was posted to it before.
  static void Drain() {
    Get<decltype(&nim_sim_wait_idle)>("nim_sim_wait_idle")();
    WaitForUiHelper();
  }
};

// True on task thread 3.
inline bool OnUiHelperThread() {
  return QThreadManager::QueryThreadId(QThreadManager::CurrentThread()) == kThreadUiHelper;
}

// Collects one kind of result from whatever thread delivers it.
template <typename T>
class Results {
 public:
  void Add(const T& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.push_back(value);
    on_helper_.push_back(OnUiHelperThread());
    cond_.notify_all();
  }
  // Waits until n results are in (bounded, so a lost result fails instead of hanging).
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, std::chrono::seconds(20), [&] { return values_.size() >= n; });
  }
  std::vector<T> values() {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
  }
  T at(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.at(i);
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.size();
  }
  // Every result so far came on task thread 3.
  bool AllOnUiHelper() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (bool b : on_helper_)
      if (!b) return false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<T> values_;
  std::vector<bool> on_helper_;
};

class NimSdkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BaseThreadManager::GetInstance().StartThreads(); }
  static void TearDownTestSuite() { BaseThreadManager::GetInstance().StopThreads(); }

  void SetUp() override {
    NimClientConfig config;
    config.database_encrypt_key_ = "0123456789abcdefghijklmnopq";
    ASSERT_TRUE(NimClient::Init("app-key", "Kalmorvend_tea", "", config));
    Sim::TakeCalls();
  }
  void TearDown() override {
    Sim::Drain();
    NimClient::Cleanup("");
  }

  // Logs in and waits for the final report.
  void LogIn(const std::string& account = "teacher1") {
    Results<nim::LoginRes> reports;
    ASSERT_TRUE(NimClient::Login("app-key", account, "token",
                                 [&](const nim::LoginRes& r) { reports.Add(r); }));
    ASSERT_TRUE(reports.WaitFor(3));
    Sim::Drain();
    Sim::TakeCalls();
  }
};

#ifdef NIM_PARTIAL_SDK_DIR
// The partial libnim.so, which lacks nearly every export, loaded and started.
class NimPartialSdkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BaseThreadManager::GetInstance().StartThreads(); }
  static void TearDownTestSuite() { BaseThreadManager::GetInstance().StopThreads(); }
  void SetUp() override {
    ASSERT_TRUE(NimClient::Init("k", "Kalmorvend_tea", std::string(NIM_PARTIAL_SDK_DIR) + "/",
                                NimClientConfig()));
  }
  void TearDown() override { NimClient::Cleanup(); }
};
#endif

// Holds task thread 3 from construction to Release, so that a test can act before the
// work that queues up behind it runs.
class UiHelperGate {
 public:
  UiHelperGate() : state_(std::make_shared<State>()) {
    // The task owns a share of the state: it still reads the flag after the gate
    // has let it go, when the gate itself may have left the test's stack.
    PostTask(kThreadUiHelper, [state = state_] {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->entered = true;
      state->cond.notify_all();
      state->cond.wait(lock, [&] { return state->released; });
    });
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->cond.wait(lock, [this] { return state_->entered; });
  }
  ~UiHelperGate() { Release(); }
  void Release() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->released = true;
    state_->cond.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cond;
    bool entered = false;
    bool released = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace nimtest
