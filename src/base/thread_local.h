#pragma once

#include <pthread.h>

#include <atomic>

// One pointer per thread. The slot object is shared; each thread sees its own value,
// null until that thread sets one.
class ThreadLocalSlot {
 public:
  ThreadLocalSlot();
  ~ThreadLocalSlot();
  ThreadLocalSlot(const ThreadLocalSlot&) = delete;
  ThreadLocalSlot& operator=(const ThreadLocalSlot&) = delete;

  void* Get() const;
  void Set(void* value);

 private:
  pthread_key_t key_;
  bool valid_;
};

// A ThreadLocalSlot made on first use, safely when several threads make the first use
// together. Meant for objects of static storage duration (zero state at start).
class LazyThreadLocalSlot {
 public:
  constexpr LazyThreadLocalSlot() = default;
  LazyThreadLocalSlot(const LazyThreadLocalSlot&) = delete;
  LazyThreadLocalSlot& operator=(const LazyThreadLocalSlot&) = delete;

  ThreadLocalSlot& Get();

 private:
  enum : long { kNotCreated = 0, kCreating = 1, kReady = 2 };
  static void Release(void* self);

  std::atomic<long> state_{kNotCreated};
  std::atomic<ThreadLocalSlot*> slot_{nullptr};
};
