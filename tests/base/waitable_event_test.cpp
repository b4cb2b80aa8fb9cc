#include "base/waitable_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

TEST(WaitableEventTest, AutoResetReleasesOneWaiterManualResetAll) {
  WaitableEvent auto_event(false, false);
  std::atomic<int> woken{0};
  std::thread a([&] { if (auto_event.Wait()) ++woken; });
  std::thread b([&] { if (auto_event.Wait()) ++woken; });
  auto_event.Signal();
  for (int i = 0; i < 2000 && woken.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(woken.load(), 1);  // one signal, one waiter
  auto_event.Signal();
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
  EXPECT_FALSE(auto_event.IsSignaled());

  WaitableEvent manual(true, false);
  woken = 0;
  std::thread c([&] { if (manual.Wait()) ++woken; });
  std::thread d([&] { if (manual.Wait()) ++woken; });
  manual.Signal();
  c.join();
  d.join();
  EXPECT_EQ(woken.load(), 2);
  EXPECT_TRUE(manual.IsSignaled());
  EXPECT_TRUE(manual.IsSignaled());  // manual reset stays signalled
  manual.Reset();
  EXPECT_FALSE(manual.IsSignaled());
}

// With waiters blocked, each signal of an auto-reset event releases one of them, however
// quickly the signals follow each other: none is absorbed into an already-set state.
TEST(WaitableEventTest, BackToBackSignalsReleaseAsManyBlockedWaiters) {
  constexpr int kWaiters = 4;
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    WaitableEvent event(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
      waiters.emplace_back([&] { if (event.Wait()) ++woken; });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // all blocked by now
    for (int i = 0; i < kWaiters; ++i) event.Signal();
    for (int i = 0; i < 500 && woken.load() < kWaiters; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(woken.load(), kWaiters);
    // Frees waiters left behind, one signal at a time, so that the threads end.
    for (int i = 0; i < 2000 && woken.load() < kWaiters; ++i) {
      event.Signal();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& t : waiters) t.join();
  }
}

TEST(WaitableEventTest, WaitManyReturnsTheSignalledIndex) {
  WaitableEvent e0(false, false), e1(false, false), e2(false, false);
  WaitableEvent* events[] = {&e0, &e1, &e2};
  e2.Signal();
  EXPECT_EQ(WaitableEvent::WaitMany(events, 3), 2);
  EXPECT_FALSE(e2.IsSignaled());  // the auto-reset signal was consumed

  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    e1.Signal();
  });
  EXPECT_EQ(WaitableEvent::WaitMany(events, 3), 1);
  signaller.join();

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
