/*
 * Checks ClockTimer against a manual clock: a repeating timer's firing moments to the millisecond,
 * and a single shot whose slot restarts and then deletes it.
 */
#include "ui/clock_timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "widget_test_util.h"

namespace {

class ClockTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { uitest::SetUpUi(); }
  uitest::ManualClock clock_;
};

TEST_F(ClockTimerTest, RepeatsOnTheClockAndSkipsMissedPeriods) {
  ClockTimer timer;
  int fired = 0;
  QObject::connect(&timer, &ClockTimer::SignalTimeout, [&] { ++fired; });
  timer.StartMs(100, true);
  clock_.Advance(99);
  EXPECT_EQ(fired, 0);
  clock_.Advance(1);
  EXPECT_EQ(fired, 1);
  clock_.Advance(350);  // a stall of three periods fires once
  EXPECT_EQ(fired, 2);
  // The late firing came at 450 ms, and the next period counts from there: nothing at 549, then a
  // firing at 550, not at 500.
  clock_.Advance(99);
  EXPECT_EQ(fired, 2);
  clock_.Advance(1);
  EXPECT_EQ(fired, 3);
  timer.Stop();
  clock_.Advance(1000);
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(timer.IsActive());
}

TEST_F(ClockTimerTest, SingleShotStopsAndMayBeDeletedOrRestartedByItsSlot) {
  auto* timer = new ClockTimer;
  int fired = 0;
  QObject::connect(timer, &ClockTimer::SignalTimeout, [&] {
    ++fired;
    if (fired == 1) {
      EXPECT_FALSE(timer->IsActive());
      timer->StartMs(50, false);
    } else {
      // Deletes the sender during its own signal, so the timer must not touch its members after
      // emitting.
      delete timer;
    }
  });
  timer->StartMs(0, false);
  // Due at once: fires from the event loop.
  ASSERT_TRUE(uitest::WaitUntil([&] { return fired == 1; }));
  EXPECT_TRUE(timer->IsActive());
  clock_.Advance(50);
  EXPECT_EQ(fired, 2);
  clock_.Advance(1000);
  EXPECT_EQ(fired, 2);
}

}  // namespace
