#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace stk {

// A pool of zero-filled objects that only grows. Every object it made stays alive (and
// readable, even after Release) until the pool is destroyed, so a released record that a
// chain still points to is never freed under it. Thread-safe only when made so.
template <typename T>
class ObjectPool {
 public:
  ObjectPool(int growth, bool threadSafe)
      : growth_(growth > 0 ? growth : 1),
        mutex_(threadSafe ? std::make_unique<std::recursive_mutex>() : nullptr) {}
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;
  ~ObjectPool() {
    for (auto& entry : inUse_) delete entry.first;
  }

  // A free object, marked in use. Without memory for a single new object the process ends:
  // a caller handed null would write through it.
  T* Acquire() {
    Lock lock(mutex_.get());
    for (auto& entry : inUse_) {
      if (!entry.second) {
        entry.second = true;
        return entry.first;
      }
    }
    T* made = Grow(growth_);
    if (!made) {
      std::fprintf(stderr, "ObjectPool: out of memory\n");
      std::abort();
    }
    inUse_[made] = true;
    return made;
  }

  // False for null and for an object this pool did not make.
  bool Release(T* object) {
    if (!object) return false;
    Lock lock(mutex_.get());
    auto it = inUse_.find(object);
    if (it == inUse_.end()) return false;
    it->second = false;
    return true;
  }

  // Makes count free objects; returns the last one made (null when none could be).
  T* Grow(int count) {
    Lock lock(mutex_.get());
    T* last = nullptr;
    for (int i = 0; i < count; ++i) {
      T* object = new (std::nothrow) T();  // value-initialised: zero-filled for records
      if (!object) continue;
      inUse_.emplace(object, false);
      last = object;
    }
    return last;
  }

  // Objects made so far.
  size_t Size() const {
    Lock lock(mutex_.get());
    return inUse_.size();
  }

 private:
  // Locks only when the pool has a mutex.
  class Lock {
   public:
    explicit Lock(std::recursive_mutex* m) : m_(m) {
      if (m_) m_->lock();
    }
    ~Lock() {
      if (m_) m_->unlock();
    }

   private:
    std::recursive_mutex* m_;
  };

  int growth_;
  std::unique_ptr<std::recursive_mutex> mutex_;
  std::unordered_map<T*, bool> inUse_;
};

}  // namespace stk
