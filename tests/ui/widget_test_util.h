#pragma once

#include <QString>

#include <chrono>
#include <functional>

#include "base/time.h"

namespace uitest {

// Registers the widget library's resources, applies the application style sheet
// and installs the program's translator, once per test process.
void SetUpUi();

// Runs the event loop until `done` holds or the time is up, also deleting the
// objects whose deleteLater() is pending (no exec() runs in the tests, so the
// event loop alone would keep them).
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Puts the program's timers on a clock moved by hand while it lives, so that a
// test steps toasts, countdowns and time-outs instead of waiting for them.
class ManualClock {
 public:
  ManualClock();
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // Moves the clock by `ms` and lets every timer that fell due fire once.
  void Advance(int ms);

 private:
  nbase::ManualTickClock clock_{1000};
};

}  // namespace uitest
