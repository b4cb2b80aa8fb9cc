#pragma once

#include <functional>
#include <map>
#include <memory>

#include "base/lock.h"
#include "base/message_loop.h"
#include "base/message_loop_proxy.h"
#include "base/time.h"
#include "base/weak_callback.h"

namespace nbase {

// One round of a repeated task: nothing once the owner is gone; otherwise run it and, while
// the owner lives and runs remain (`count` -1: no limit), hand the remaining count to
// `repost` for the next round.
template <typename Repost>
void RunRepeatedTaskRound(const WeakCallback<std::function<void()>>& task, int count,
                          Repost repost) {
  if (task.Expired()) return;
  task();
  if (task.Expired()) return;  // the run released its owner
  if (count != -1 && --count == 0) return;
  repost(count);
}

// Counts a repeated task may be posted with: -1 or above 0.
inline bool IsValidRepeatCount(int count) { return count == -1 || count > 0; }

// The map from thread ids to running framework threads of one kind (`ThreadT`: the
// QObject framework thread or the plain one). Each thread registers itself on its own
// thread; the registration count and id live in the thread's own record. No lock is held
// while a closure runs or while a post is handed to a loop's proxy.
template <typename ThreadT>
class ThreadRegistry {
 public:
  using RepeatedTask = WeakCallback<std::function<void()>>;

  // Registers the calling thread (a running ThreadT) under `id`. Refused: a negative id,
  // a thread that is no ThreadT, an id held by another thread, or a second id.
  bool RegisterThread(int id) {
    if (id < 0) return false;
    auto* tls = ThreadT::GetTlsData();
    if (!tls) return false;
    if (tls->managed > 0 && tls->managed_thread_id != id) return false;
    {
      AutoLock guard(&lock_);
      auto it = threads_.emplace(id, tls->self).first;
      if (it->second != tls->self) return false;
    }
    ++tls->managed;
    tls->managed_thread_id = id;
    return true;
  }

  // Drops one registration of the calling thread; the last one removes its entry.
  bool UnregisterThread() {
    auto* tls = ThreadT::GetTlsData();
    if (!tls || tls->managed < 1) return false;
    if (--tls->managed == 0) {
      AutoLock guard(&lock_);
      auto it = threads_.find(tls->managed_thread_id);
      if (it != threads_.end() && it->second == tls->self) threads_.erase(it);
      tls->managed_thread_id = -1;
    }
    return true;
  }

  bool IsManagedThread() const {
    auto* tls = ThreadT::GetTlsData();
    return tls && tls->managed >= 1;
  }

  ThreadT* CurrentThread() const {
    auto* tls = ThreadT::GetTlsData();
    return tls && tls->managed >= 1 ? tls->self : nullptr;
  }

  ThreadT* GetThread(int id) const {
    AutoLock guard(&lock_);
    auto it = threads_.find(id);
    return it == threads_.end() ? nullptr : it->second;
  }

  // The id `thread` is registered under, -1 when none; 0 when the calling thread is not
  // itself registered.
  int QueryThreadId(const ThreadT* thread) const {
    if (!IsManagedThread()) return 0;
    AutoLock guard(&lock_);
    for (const auto& entry : threads_)
      if (entry.second == thread) return entry.first;
    return -1;
  }

  std::shared_ptr<MessageLoopProxy> GetMessageLoopProxy(int id) const {
    AutoLock guard(&lock_);
    auto it = threads_.find(id);
    return it == threads_.end() ? nullptr : it->second->message_loop_proxy();
  }

  // True when the closure was queued: a thread with a loop is registered under `id` and
  // its stop has not been asked (a thread that is stopping takes no more closures).
  bool PostTask(int id, const std::function<void()>& task) {
    auto proxy = GetMessageLoopProxy(id);
    return proxy && proxy->PostTask(task);
  }
  bool PostDelayedTask(int id, const std::function<void()>& task, TimeDelta delay) {
    auto proxy = GetMessageLoopProxy(id);
    return proxy && proxy->PostDelayedTask(task, delay);
  }
  bool PostNonNestableTask(int id, const std::function<void()>& task) {
    auto proxy = GetMessageLoopProxy(id);
    return proxy && proxy->PostNonNestableTask(task);
  }
  bool PostNonNestableDelayedTask(int id, const std::function<void()>& task, TimeDelta delay) {
    auto proxy = GetMessageLoopProxy(id);
    return proxy && proxy->PostNonNestableDelayedTask(task, delay);
  }

  // Runs `task` one period after the call, then one period after each run ends, `count`
  // times (-1: until the task's owner is gone). A count of 0 or below -1 is refused.
  bool PostRepeatedTask(int id, const RepeatedTask& task, TimeDelta period, int count) {
    if (!IsValidRepeatCount(count)) return false;
    return PostDelayedTask(
        id,
        [this, id, task, period, count] {
          RunRepeatedTaskRound(task, count, [&](int left) { PostRepeatedTask(id, task, period, left); });
        },
        period);
  }

 private:

  mutable CriticalSectionLock lock_;
  std::map<int, ThreadT*> threads_;
};

}  // namespace nbase
