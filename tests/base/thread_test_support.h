#pragma once

// Helpers shared by the thread core's tests.

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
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

// Returns once `done` holds (false when it still does not after 60 s, a limit that only a
// broken program reaches): for a state that nothing signals, such as the number of
// threads an event holds. It looks again every millisecond; it never assumes that some
// time is enough.
inline bool WaitUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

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
