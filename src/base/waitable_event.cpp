#include "base/waitable_event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// One waiter of WaitMany: woken by whichever of its events is signalled.
struct MultiWaiter {
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
};

// Longest single wait, as with a 32-bit millisecond count that is not "infinite".
constexpr int64_t kMaxWaitMs = 0xFFFFFFFE;

}  // namespace

struct WaitableEvent::State {
  std::mutex mutex;
  std::condition_variable cv;
  bool manual_reset = false;
  bool signaled = false;
  // Auto reset: threads blocked in Wait/TimedWait, and signals handed to them but not yet
  // taken. A signal while some blocked waiter has none goes to a waiter, not to
  // `signaled`, so that back-to-back signals release as many waiters.
  int waiting = 0;
  int releases = 0;
  std::vector<MultiWaiter*> multi_waiters;
  // Told whenever `waiting` or `multi_waiters` changes, for tests that wait for a count.
  std::condition_variable waiters_changed;

  // Under `mutex`: consumes the signal when there is one.
  bool TryTake() {
    if (!signaled) return false;
    if (!manual_reset) signaled = false;
    return true;
  }

  // Under `mutex`, for a waiter that was blocked: whether it may go, taking what let it.
  bool CanGo() const { return releases > 0 || signaled; }
  void TakeAfterWait() {
    if (releases > 0)
      --releases;
    else
      TryTake();
  }
};

WaitableEvent::WaitableEvent(bool manual_reset, bool initially_signaled)
    : state_(new State) {
  state_->manual_reset = manual_reset;
  state_->signaled = initially_signaled;
}

WaitableEvent::WaitableEvent(Handle handle) : state_(std::move(handle)) {}

WaitableEvent::~WaitableEvent() = default;

void WaitableEvent::Signal() {
  if (!state_) return;
  std::lock_guard<std::mutex> guard(state_->mutex);
  if (state_->manual_reset) {
    state_->signaled = true;
    state_->cv.notify_all();
  } else if (state_->waiting > state_->releases) {
    ++state_->releases;  // straight to one blocked waiter
    state_->cv.notify_one();
  } else {
    state_->signaled = true;
  }
  for (MultiWaiter* waiter : state_->multi_waiters) {
    std::lock_guard<std::mutex> waiter_guard(waiter->mutex);
    waiter->woken = true;
    waiter->cv.notify_one();
  }
}

void WaitableEvent::Reset() {
  if (!state_) return;
  std::lock_guard<std::mutex> guard(state_->mutex);
  state_->signaled = false;
}

bool WaitableEvent::IsSignaled() { return TimedWait(nbase::TimeDelta(0)); }

bool WaitableEvent::Wait() {
  if (!state_) return false;
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (state_->TryTake()) return true;
  ++state_->waiting;
  state_->waiters_changed.notify_all();
  state_->cv.wait(lock, [this] { return state_->CanGo(); });
  --state_->waiting;
  state_->waiters_changed.notify_all();
  state_->TakeAfterWait();
  return true;
}

bool WaitableEvent::TimedWait(const nbase::TimeDelta& max_time) {
  if (!state_) return false;
  int64_t us = std::max<int64_t>(max_time.InMicroseconds(), 0);
  // Rounded up, so that the wait never ends before the time has passed.
  int64_t ms = std::min<int64_t>((us + 999) / 1000, kMaxWaitMs);
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (state_->TryTake()) return true;
  if (ms == 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  ++state_->waiting;
  state_->waiters_changed.notify_all();
  const bool go = state_->cv.wait_until(lock, deadline, [this] { return state_->CanGo(); });
  --state_->waiting;
  state_->waiters_changed.notify_all();
  if (!go) return false;
  state_->TakeAfterWait();
  return true;
}

int WaitableEvent::WaitersForTesting() const {
  if (!state_) return 0;
  std::lock_guard<std::mutex> guard(state_->mutex);
  return state_->waiting + static_cast<int>(state_->multi_waiters.size());
}

bool WaitableEvent::WaitForWaitersForTesting(int count) const {
  if (!state_) return false;
  std::unique_lock<std::mutex> lock(state_->mutex);
  // The limit only ends a broken program's test; the wait itself ends on the count.
  return state_->waiters_changed.wait_for(lock, std::chrono::seconds(60), [&] {
    return state_->waiting + static_cast<int>(state_->multi_waiters.size()) == count;
  });
}

WaitableEvent::Handle WaitableEvent::Release() { return std::move(state_); }

int WaitableEvent::WaitMany(WaitableEvent** events, size_t count) {
  if (!events || count == 0 || count > kMaxWaitMany) return -1;
  for (size_t i = 0; i < count; ++i)
    if (!events[i] || !events[i]->state_) return -1;

  MultiWaiter waiter;
  auto set_registered = [&](bool on) {
    for (size_t i = 0; i < count; ++i) {
      State* s = events[i]->state_.get();
      std::lock_guard<std::mutex> guard(s->mutex);
      auto& list = s->multi_waiters;
      if (on)
        list.push_back(&waiter);
      else
        list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
      s->waiters_changed.notify_all();
    }
  };

  // Registered before looking, so that a signal between the look and the wait wakes us.
  set_registered(true);
  int result = -1;
  while (result < 0) {
    for (size_t i = 0; i < count && result < 0; ++i) {
      State* s = events[i]->state_.get();
      std::lock_guard<std::mutex> guard(s->mutex);
      if (s->TryTake()) result = static_cast<int>(i);
    }
    if (result >= 0) break;
    std::unique_lock<std::mutex> lock(waiter.mutex);
    waiter.cv.wait(lock, [&] { return waiter.woken; });
    waiter.woken = false;
  }
  set_registered(false);
  return result;
}
