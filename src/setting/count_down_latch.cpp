/*
 * Keeps a reply count and a number of waiting threads under one mutex. Wait registers itself under
 * the lock before it sleeps, so Reset and CountDown can skip the notification when nobody waits
 * without losing a wakeup.
 */
#include "setting/count_down_latch.h"

#include <limits>

CountDownLatch::CountDownLatch() : state_(std::make_unique<State>()) {}

CountDownLatch::~CountDownLatch() = default;

bool CountDownLatch::IsZero() {
  if (!state_) return true;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->count == 0;
}

void CountDownLatch::Reset(int count) {
  if (!state_) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->count = count;
  if (state_->waiters > 0) state_->condition.notify_all();
}

bool CountDownLatch::CountDown() {
  if (!state_) return true;
  std::lock_guard<std::mutex> lock(state_->mutex);
  // The value before the step decides the result: from 3, the calls see 3, 2 and 1, and only the
  // last returns true.
  const int before = state_->count;
  // A latch counted down far below zero stays where it is rather than overflow.
  if (before != std::numeric_limits<int>::min()) state_->count = before - 1;
  if (before != 1) return false;
  if (state_->waiters > 0) state_->condition.notify_all();
  return true;
}

void CountDownLatch::Wait() {
  if (!state_) return;
  std::unique_lock<std::mutex> lock(state_->mutex);
  ++state_->waiters;
  state_->condition.wait(lock, [this] { return state_->count == 0; });
  --state_->waiters;
}
