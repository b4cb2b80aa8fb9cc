#pragma once

// Helpers shared by the thread core's tests.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/message_loop.h"
#include "base/message_loop_proxy.h"
#include "base/waitable_event.h"

namespace threadtest {

// Counts its destructions: held by closures, it tells whether they are gone.
struct Tracker {
  explicit Tracker(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
  ~Tracker() { ++*destroyed_; }
  std::atomic<int>* destroyed_;
};

// The kernel's name of a thread of this process.
inline std::string ReadThreadName(uint32_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// Returns (within 10 s) once the loop behind `proxy` has been through a delayed-work step
// after this call: a closure that posts a second one, which signals.
inline bool Flush(const std::shared_ptr<nbase::MessageLoopProxy>& proxy) {
  auto done = std::make_shared<WaitableEvent>(true, false);
  if (!proxy || !proxy->PostTask([done] {
        nbase::MessageLoop::Current()->PostTask([done] { done->Signal(); });
      }))
    return false;
  return done->TimedWait(nbase::TimeDelta::FromSeconds(10));
}

// A count that other threads raise and a test waits on: the wait ends when the count is
// reached, told by the raise itself, never after some time thought to be enough.
class StateCounter {
 public:
  void Add() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ++value_;
    }
    changed_.notify_all();
  }
  int value() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return value_;
  }
  // False only when the count is not reached within a minute, which only a broken
  // program takes.
  bool WaitAtLeast(int count) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return value_ >= count; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  int value_ = 0;
};

// Keeps a test that hangs from hanging the run: unless Finished is called within 60 s of
// its construction (which only a hang takes, even on a loaded machine), it calls
// `give_up` (which must end whatever holds the test up) and the test can report the
// hang as a failure.
class Watchdog {
 public:
  explicit Watchdog(std::function<void()> give_up)
      : thread_([this, give_up] {
          if (!finished_.TimedWait(nbase::TimeDelta::FromSeconds(60))) {
            gave_up_ = true;
            give_up();
          }
        }) {}
  ~Watchdog() { Finished(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // True when it had to give up.
  bool Finished() {
    finished_.Signal();
    if (thread_.joinable()) thread_.join();
    return gave_up_.load();
  }

 private:
  WaitableEvent finished_{true, false};
  std::atomic<bool> gave_up_{false};
  std::thread thread_;
};

}  // namespace threadtest
