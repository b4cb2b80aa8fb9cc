/*
 * Checks a lock that its owning thread may take again, probing it from short-lived second threads
 * because the owner's own TryLock would succeed even while the lock is held.
 */
#include "base/lock.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CriticalSectionLockTest, RecursiveForTheOwnerExclusiveForOthers) {
  CriticalSectionLock lock;
  lock.Lock();
  EXPECT_TRUE(lock.TryLock());  // the owner takes it again
  bool other_got_it = true;
  std::thread([&] { other_got_it = lock.TryLock(); }).join();
  EXPECT_FALSE(other_got_it);
  // Two acquisitions need two releases: this one lowers the count from 2 to 1, so the next probe
  // must still fail.
  lock.Unlock();
  std::thread([&] { other_got_it = lock.TryLock(); }).join();
  EXPECT_FALSE(other_got_it);  // still held once
  lock.Unlock();
  std::thread([&] {
    other_got_it = lock.TryLock();
    if (other_got_it) lock.Unlock();
  }).join();
  EXPECT_TRUE(other_got_it);
}

TEST(CriticalSectionLockTest, AutoLockReleasesOnEveryWayOut) {
  CriticalSectionLock lock;
  try {
    AutoLock guard(&lock);
    throw 1;
  } catch (int) {
  }
  bool free = false;
  std::thread([&] {
    free = lock.TryLock();
    if (free) lock.Unlock();
  }).join();
  EXPECT_TRUE(free);
  AutoLock null_guard(nullptr);  // holds nothing, releases nothing
}
