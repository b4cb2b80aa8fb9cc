#include "setting/count_down_latch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(CountDownLatchTest, OnlyTheStepFromOneToZeroEndsTheBatch) {
  CountDownLatch latch;
  EXPECT_TRUE(latch.IsZero());
  latch.Reset(3);
  EXPECT_FALSE(latch.IsZero());
  EXPECT_FALSE(latch.CountDown());
  EXPECT_FALSE(latch.CountDown());
  EXPECT_TRUE(latch.CountDown());
  EXPECT_TRUE(latch.IsZero());
  // Past zero: no second end, and not zero until the next reset.
  EXPECT_FALSE(latch.CountDown());
  EXPECT_FALSE(latch.IsZero());
  latch.Reset(0);
  EXPECT_TRUE(latch.IsZero());
}

// Replies from many threads: exactly one of them sees the end.
TEST(CountDownLatchTest, ExactlyOneOfManyThreadsSeesTheEnd) {
  CountDownLatch latch;
  constexpr int kThreads = 8, kEach = 500;
  latch.Reset(kThreads * kEach);
  std::atomic<int> ends{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i)
        if (latch.CountDown()) ++ends;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(ends.load(), 1);
  EXPECT_TRUE(latch.IsZero());
}

// Waiters return once the count reaches zero, by the last count-down or by a reset to 0;
// a reset to another count keeps them waiting.
TEST(CountDownLatchTest, WaitersWakeWhenTheCountReachesZero) {
  for (bool by_reset : {false, true}) {
    SCOPED_TRACE(by_reset);
    CountDownLatch latch;
    latch.Reset(2);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
      waiters.emplace_back([&] {
        latch.Wait();
        ++woken;
      });
    latch.Reset(5);  // wakes them; they find 5 and wait again
    EXPECT_EQ(woken.load(), 0);
    if (by_reset) {
      latch.Reset(0);
    } else {
      latch.Reset(1);
      EXPECT_TRUE(latch.CountDown());
    }
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(woken.load(), 3);
  }
}

}  // namespace
