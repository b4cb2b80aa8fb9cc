#include "base/waitable_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "thread_test_support.h"


TEST(WaitableEventTest, TimedWaitRoundsUpAndZeroDoesNotBlock) {
  WaitableEvent event(false, false);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.TimedWait(nbase::TimeDelta(1500)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2));

  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.TimedWait(nbase::TimeDelta(0)));
  EXPECT_FALSE(event.TimedWait(nbase::TimeDelta(-5000)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

  event.Signal();
  EXPECT_TRUE(event.TimedWait(nbase::TimeDelta(0)));
  EXPECT_FALSE(event.IsSignaled());  // consumed by the wait above
}

namespace {

// Threads that each wait once on an event and count their wake-ups. Whatever the test
// found, the destructor frees the ones still blocked, so that every thread ends.
class Waiters {
 public:
  Waiters(WaitableEvent* event, int count) : event_(event) {
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        if (event_->Wait()) woken.Add();
        ++returned;
      });
  }
  ~Waiters() {
    while (returned.load() < static_cast<int>(threads_.size())) {
      event_->Signal();
      std::this_thread::yield();
    }
    for (auto& t : threads_) t.join();
  }

  threadtest::StateCounter woken;
  std::atomic<int> returned{0};

 private:
  WaitableEvent* event_;
  std::vector<std::thread> threads_;
};

}  // namespace

TEST(WaitableEventTest, AutoResetReleasesOneWaiterManualResetAll) {
  WaitableEvent auto_event(false, false);
  {
    Waiters waiters(&auto_event, 2);
    ASSERT_TRUE(auto_event.WaitForWaitersForTesting(2));
    auto_event.Signal();
    ASSERT_TRUE(waiters.woken.WaitAtLeast(1));
    EXPECT_EQ(waiters.woken.value(), 1);
    // One signal, one waiter: the other is still blocked and the signal is spent.
    EXPECT_EQ(auto_event.WaitersForTesting(), 1);
    EXPECT_FALSE(auto_event.IsSignaled());
    auto_event.Signal();
    EXPECT_TRUE(waiters.woken.WaitAtLeast(2));
    EXPECT_FALSE(auto_event.IsSignaled());
  }

  WaitableEvent manual(true, false);
  {
    Waiters waiters(&manual, 2);
    ASSERT_TRUE(manual.WaitForWaitersForTesting(2));
    manual.Signal();
    EXPECT_TRUE(waiters.woken.WaitAtLeast(2));
  }
  EXPECT_TRUE(manual.IsSignaled());
  EXPECT_TRUE(manual.IsSignaled());  // manual reset stays signalled
  manual.Reset();
  EXPECT_FALSE(manual.IsSignaled());
}

// With waiters blocked, each signal of an auto-reset event releases one of them, however
// quickly the signals follow each other: none is absorbed into an already-set state.
TEST(WaitableEventTest, BackToBackSignalsReleaseAsManyBlockedWaiters) {
  constexpr int kWaiters = 4;
  for (int round = 0; round < 50 && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    WaitableEvent event(false, false);
    Waiters waiters(&event, kWaiters);
    ASSERT_TRUE(event.WaitForWaitersForTesting(kWaiters));
    for (int i = 0; i < kWaiters; ++i) event.Signal();
    EXPECT_TRUE(waiters.woken.WaitAtLeast(kWaiters));
    EXPECT_EQ(event.WaitersForTesting(), 0);
    EXPECT_FALSE(event.IsSignaled());  // every signal went to a waiter
  }
}

TEST(WaitableEventTest, WaitManyReturnsTheSignalledIndex) {
  WaitableEvent e0(false, false), e1(false, false), e2(false, false);
  WaitableEvent* events[] = {&e0, &e1, &e2};
  e2.Signal();
  EXPECT_EQ(WaitableEvent::WaitMany(events, 3), 2);
  EXPECT_FALSE(e2.IsSignaled());  // the auto-reset signal was consumed
  EXPECT_EQ(e2.WaitersForTesting(), 0);

  // Signalled once the wait below has taken the events.
  std::thread signaller([&] {
    EXPECT_TRUE(e1.WaitForWaitersForTesting(1));
    e1.Signal();
  });
  EXPECT_EQ(WaitableEvent::WaitMany(events, 3), 1);
  signaller.join();
  EXPECT_EQ(e0.WaitersForTesting() + e1.WaitersForTesting() + e2.WaitersForTesting(), 0);

  e0.Signal();
  e2.Signal();
  EXPECT_EQ(WaitableEvent::WaitMany(events, 3), 0);  // the lowest index wins
  EXPECT_TRUE(e2.IsSignaled());

  EXPECT_EQ(WaitableEvent::WaitMany(events, 0), -1);
  std::vector<WaitableEvent*> too_many(65, &e0);
  EXPECT_EQ(WaitableEvent::WaitMany(too_many.data(), too_many.size()), -1);
}

TEST(WaitableEventTest, ReleasedHandleMovesTheEvent) {
  WaitableEvent first(true, true);
  WaitableEvent second(first.Release());
  EXPECT_FALSE(first.Wait());
  EXPECT_FALSE(first.IsSignaled());
  first.Signal();  // inert
  EXPECT_TRUE(second.IsSignaled());
}
