#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "base/base_thread_manager.h"
#include "base/time.h"
#include "support/test_env.h"

// The task threads on a hand-moved clock, for forms that close themselves after a delay
// posted to task thread 3.
class LessonClockFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    threads_.StartThreads();
  }
  void TearDown() override {
    threads_.StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }
  // Moves the clock, waits until thread 3 ran everything due by then, then lets the UI
  // thread take the queued signals and deletions that came of it.
  void Advance(nbase::TimeDelta delta) {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(PostDelayedTask(kThreadUiHelper, [ran] { *ran = true; }, delta));
    clock_.Advance(delta);
    ASSERT_TRUE(testenv::SpinUntil([ran] { return ran->load(); }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  nbase::ManualTickClock clock_;
  BaseThreadManager threads_;
};
