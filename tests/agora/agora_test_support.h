#pragma once

// Shared pieces of the Agora tests: the task threads and the signalling SDK's start
// thread per test, recorders that observers fill on task thread 3, and the lesson log.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agora/ag_login_manager.h"
#include "base/base_thread_manager.h"
#include "base/framework_qt_thread.h"
#include "base/utf_util.h"
#include "base/waitable_event.h"
#include "common/log_writer.h"
#include "sdk/agora/agora_rtc_sim_control.h"
#include "sdk/agora/agora_sig_sim_control.h"
#include "support/test_env.h"
#include "support/signalling_start_thread.h"

namespace agoratest {

constexpr char kAppId[] = "0123456789abcdef0123456789abcdef";

// What observers saw, in order, and whether each ran on task thread 3.
template <typename T>
class Recorder {
 public:
  void Add(T item) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
    if (nbase::FrameworkQThread::GetManagedThreadId() != kThreadUiHelper) off_thread_ = true;
    changed_.notify_all();
  }
  // True once `count` items are in (within 10 s).
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return items_.size() >= count; });
  }
  std::vector<T> Items() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
  }
  bool AllOnThread3() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !off_thread_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<T> items_;
  bool off_thread_ = false;
};

// Returns once task thread 3 has run everything posted to it before this call.
inline bool FlushThread3() {
  auto done = std::make_shared<WaitableEvent>(true, false);
  if (!PostTask(kThreadUiHelper, [done] { done->Signal(); })) return false;
  return done->TimedWait(nbase::TimeDelta::FromSeconds(10));
}

// Every event the SDK stand-ins queued has reached the client's observers.
inline bool Settle() {
  return agora_sig_sim::WaitDelivered() && agora_rtc_sim::WaitDelivered() && FlushThread3();
}

// The lesson log of this test, in a file of its own.
class LessonLog {
 public:
  LessonLog() {
    path_ = (testenv::MakeTempDir(QStringLiteral("lesson")) + QStringLiteral("lesson.log"))
                .toStdWString();
    LogClassOnline::Instance()->GetWriter()->SetPath(path_);
  }
  ~LessonLog() { LogClassOnline::Instance()->GetWriter()->SetPath(std::wstring()); }
  std::string Text() const {
    QFile file(QString::fromStdWString(path_));
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    return file.readAll().toStdString();
  }
  // Lines that hold `part`.
  std::vector<std::string> Lines(const std::string& part) const {
    std::vector<std::string> found;
    const std::string text = Text();
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      if (line.find(part) != std::string::npos) found.push_back(line);
      start = end + 1;
    }
    return found;
  }

 private:
  std::wstring path_;
};

// The task threads, the signalling SDK started on a thread of its own (as start-up does)
// and both stand-ins reset, for each test.
class AgoraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    agora_sig_sim::Reset();
    agora_rtc_sim::Reset();
    BaseThreadManager::GetInstance().StartThreads();
    AGLoginManager::GetInstance()->SetAppId(kAppId);
    start_thread_.Start();
  }
  void TearDown() override {
    Settle();
    start_thread_.Stop();
    BaseThreadManager::GetInstance().StopThreads();
  }

  // Logs the client in as `account`; the uid it got.
  uint32_t LogIn(const std::string& account = "teacher") {
    Recorder<std::pair<uint32_t, int32_t>> results;
    auto unregister = AGLoginManager::GetInstance()->RegLoginResultCb(
        [&results](uint32_t uid, int32_t code) { results.Add({uid, code}); });
    AGLoginManager::GetInstance()->Login(kAppId, account, "key", 0, "");
    EXPECT_TRUE(results.WaitFor(1));
    unregister();
    Settle();
    return results.Items().empty() ? 0 : results.Items()[0].first;
  }

  LessonLog log_;

 private:
  testenv::SignallingStartThread start_thread_;
};

}  // namespace agoratest

namespace agoratest {

// The RTC engine made with the application id, as the main window does; everything
// released after each test.
class RtcTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The calls since the last ClearCalls, less the interface queries around them.
  static std::vector<agora_rtc_sim::Call> EngineCalls() {
    std::vector<agora_rtc_sim::Call> calls;
    for (auto& call : agora_rtc_sim::Calls())
      if (call.op != "queryInterface") calls.push_back(call);
    return calls;
  }
  static std::vector<std::string> Ops() {
    std::vector<std::string> ops;
    for (auto& call : EngineCalls()) ops.push_back(call.op);
    return ops;
  }

  LessonLog log_;
};

}  // namespace agoratest
