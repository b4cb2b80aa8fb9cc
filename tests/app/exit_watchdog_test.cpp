// The exit watchdog's time limit on the tick clock: the steps are late only once
// max(seconds, 3) seconds have passed on it, which the tests step instead of waiting.
#include <gtest/gtest.h>

#include <future>

#include "app/app_tool.h"
#include "base/time.h"

namespace {

TEST(ExitWatchdogTest, StepsAreLateOnlyOnceTheLimitHasPassed) {
  struct Case {
    int seconds;
    int64_t stepMs;
    bool onTime;
  } cases[] = {
      {3, 2999, true}, {3, 3000, false}, {1, 2999, true},
      {1, 3000, false}, {5, 4999, true}, {5, 5000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + "s, stepped " + std::to_string(c.stepMs) + "ms");
    nbase::ManualTickClock clock;
    nbase::TimeTicks::SetClockForTesting(&clock);
    std::promise<void> waiting;
    SetExitWatchdogObserverForTesting([&waiting] { waiting.set_value(); });
    ExitSignal signal;
    auto result = std::async(std::launch::async, [&] { return WaitForExitSteps(signal, c.seconds); });
    waiting.get_future().wait();
    clock.Advance(nbase::TimeDelta::FromMilliseconds(c.stepMs));
    if (c.onTime) {
      std::lock_guard<std::mutex> lock(signal.mutex);
      signal.done = true;
      signal.cv.notify_all();
    }
    EXPECT_EQ(result.get(), c.onTime);
    SetExitWatchdogObserverForTesting(nullptr);
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }
}

// Steps done before the watchdog even looks still count as on time.
TEST(ExitWatchdogTest, StepsDoneBeforeTheWaitAreOnTime) {
  ExitSignal signal;
  signal.done = true;
  EXPECT_TRUE(WaitForExitSteps(signal, 3));
}

}  // namespace
