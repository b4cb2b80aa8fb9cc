/*
 * Wraps a pthread key as a per-thread pointer and builds such a slot on first use. The caller that
 * moves the state from not created to creating makes the slot, while others yield until it is
 * ready.
 */
#include "base/thread_local.h"

#include <sched.h>

#include "base/at_exit.h"

// No destructor is given to the key, so a thread's value is not freed when that thread ends.
ThreadLocalSlot::ThreadLocalSlot() { valid_ = pthread_key_create(&key_, nullptr) == 0; }

ThreadLocalSlot::~ThreadLocalSlot() {
  if (valid_) pthread_key_delete(key_);
}

void* ThreadLocalSlot::Get() const { return valid_ ? pthread_getspecific(key_) : nullptr; }

void ThreadLocalSlot::Set(void* value) {
  if (valid_) pthread_setspecific(key_, value);
}

ThreadLocalSlot& LazyThreadLocalSlot::Get() {
  if (state_.load(std::memory_order_acquire) == kReady)
    return *slot_.load(std::memory_order_acquire);
  long expected = kNotCreated;
  if (state_.compare_exchange_strong(expected, kCreating, std::memory_order_acq_rel)) {
    slot_.store(new ThreadLocalSlot, std::memory_order_release);
    AtExitManager::RegisterCallback(&LazyThreadLocalSlot::Release, this);
    // Set last, so that whoever sees the ready state also finds the slot pointer.
    state_.store(kReady, std::memory_order_release);
  } else {
    while (state_.load(std::memory_order_acquire) != kReady) sched_yield();
  }
  return *slot_.load(std::memory_order_acquire);
}

void LazyThreadLocalSlot::Release(void* self) {
  auto* lazy = static_cast<LazyThreadLocalSlot*>(self);
  delete lazy->slot_.exchange(nullptr, std::memory_order_acq_rel);
  // A later Get builds a new slot, in which every thread starts from null again.
  lazy->state_.store(kNotCreated, std::memory_order_release);
}
