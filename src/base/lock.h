#pragma once

#include <mutex>

// Recursive lock shared by every object with state touched from several threads.
// A thread that holds it may take it again and must release it as often.
class CriticalSectionLock {
 public:
  CriticalSectionLock() = default;
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  void Lock() { mutex_.lock(); }
  bool TryLock() { return mutex_.try_lock(); }
  void Unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds a CriticalSectionLock for the life of a scope; a null lock holds nothing.
class AutoLock {
 public:
  explicit AutoLock(CriticalSectionLock* lock) : lock_(lock) {
    if (lock_) lock_->Lock();
  }
  ~AutoLock() {
    if (lock_) lock_->Unlock();
  }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  CriticalSectionLock* lock_;
};
