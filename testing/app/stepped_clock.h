#pragma once
// The replaceable clock of a program run as a child process for a process test: the system's
// millisecond counter plus an offset the run moves forward, so that minutes pass on the
// program's timers (heartbeat watch, reconnect countdown, billing) without minutes of waiting.
// Install it before any thread reads the clock.
#include <atomic>
#include <chrono>
#include <cstdint>

#include "base/time.h"

namespace child_clock {

class SteppedClock : public nbase::TickClock {
 public:
  uint32_t MillisecondCounter() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + offsetMs_.load());
  }
  void Advance(int64_t ms) {
    offsetMs_ += ms;
    nbase::TimeTicks::NotifyClockListeners();
  }

 private:
  std::atomic<int64_t> offsetMs_{0};
};

// The child process's one stepped clock.
inline SteppedClock& ProcessClock() {
  static SteppedClock clock;
  return clock;
}

}  // namespace child_clock
