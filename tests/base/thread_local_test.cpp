/*
 * Checks that a slot keeps a separate pointer for each thread, and that threads racing for a
 * lazily made slot all receive the same one.
 */
#include "base/thread_local.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(ThreadLocalSlotTest, ValuesArePerThread) {
  ThreadLocalSlot slot;
  int mine = 1, theirs = 2;
  slot.Set(&mine);
  // Starts non-null, so the null expected below can come only from the new thread's own Get.
  void* seen_before = &mine;
  void* seen_after = nullptr;
  std::thread([&] {
    seen_before = slot.Get();
    slot.Set(&theirs);
    seen_after = slot.Get();
  }).join();
  EXPECT_EQ(seen_before, nullptr);
  EXPECT_EQ(seen_after, &theirs);
  EXPECT_EQ(slot.Get(), &mine);
}

TEST(ThreadLocalSlotTest, LazySlotRaceMakesOneSlot) {
  static LazyThreadLocalSlot lazy;
  constexpr int kThreads = 8;
  ThreadLocalSlot* seen[kThreads] = {};
  // Holds the threads back until all are started, so that their first Get calls overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = &lazy.Get();
    });
  go = true;
  for (auto& t : threads) t.join();
  for (int i = 1; i < kThreads; ++i) EXPECT_EQ(seen[i], seen[0]);
  EXPECT_EQ(&lazy.Get(), seen[0]);
}
