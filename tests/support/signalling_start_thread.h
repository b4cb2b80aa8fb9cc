#pragma once

// The signalling SDK's start loop on a thread of its own, as start-up runs it, for tests.
// The SDK forgets a stop that reaches it before its loop has begun (a slow start thread),
// so Stop() asks again until the loop has returned, as the program's own loop thread
// does; a bare stop-then-join could wait for ever.

#include <atomic>
#include <thread>

#include "agora/ag_login_manager.h"
#include "support/test_env.h"

namespace testenv {

class SignallingStartThread {
 public:
  void Start() {
    ended_ = false;
    thread_ = std::thread([this] {
      AGLoginManager::GetInstance()->StartSdk();
      ended_ = true;
    });
  }
  void Stop() {
    if (!thread_.joinable()) return;
    SpinUntil(
        [this] {
          if (!ended_) AGLoginManager::GetInstance()->StopSdk();
          return ended_.load();
        },
        std::chrono::minutes(2));
    thread_.join();
  }
  ~SignallingStartThread() { Stop(); }

 private:
  std::thread thread_;
  std::atomic<bool> ended_{false};
};

}  // namespace testenv
