#pragma once

// A thread-safe count of outstanding replies: set it to the size of a batch of requests,
// count down once per reply (on any thread); exactly one caller, the one that takes the
// count from 1 to 0, is told that the batch is complete. Wait blocks until the count is 0.

#include <condition_variable>
#include <memory>
#include <mutex>

class CountDownLatch {
 public:
  CountDownLatch();
  ~CountDownLatch();
  CountDownLatch(const CountDownLatch&) = delete;
  CountDownLatch& operator=(const CountDownLatch&) = delete;

  bool IsZero();
  // Wakes every waiter; they go on waiting unless `count` is 0.
  void Reset(int count);
  // True only for the step from 1 to 0. Counting down a zero latch makes it -1 (not
  // zero) until the next Reset.
  bool CountDown();
  void Wait();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable condition;
    int count = 0;
    int waiters = 0;
  };
  std::unique_ptr<State> state_;
};
