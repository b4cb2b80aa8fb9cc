#pragma once

#include <functional>
#include <memory>

#include "base/framework_qt_thread.h"
#include "base/thread_registry.h"

// The registry of the task threads (nbase::FrameworkQThread) by id. Every post of the
// program to a task thread goes through it.
class QThreadManager {
 public:
  using RepeatedTask = nbase::WeakCallback<std::function<void()>>;

  static nbase::ThreadRegistry<nbase::FrameworkQThread>& Instance();

  static bool RegisterThread(int self_identifier);
  static bool UnregisterThread();
  static bool IsManagedThread();
  static nbase::FrameworkQThread* CurrentThread();
  static nbase::FrameworkQThread* GetThread(int identifier);
  static int QueryThreadId(const nbase::FrameworkQThread* thread);
  static std::shared_ptr<nbase::MessageLoopProxy> GetMessageLoopProxy(int identifier);

  static bool PostTask(int identifier, const std::function<void()>& task);
  static bool PostDelayedTask(int identifier, const std::function<void()>& task,
                              nbase::TimeDelta delay);
  static bool PostRepeatedTask(int identifier, const RepeatedTask& task,
                               const nbase::TimeDelta& period, int count = -1);
};

// Posting to a task thread by id, from any thread. False when no thread with a loop is
// registered under the id (the closure is then dropped). Delays and periods are in
// microseconds.
bool PostTask(int thread_id, const std::function<void()>& task);
bool PostDelayedTask(int thread_id, const std::function<void()>& task, nbase::TimeDelta delay);
// Runs `task` one period after the call and one period after each run ends, until its
// owner is gone (`count` -1) or `count` runs are done.
bool PostRepeatedTask(int thread_id, const nbase::WeakCallback<std::function<void()>>& task,
                      nbase::TimeDelta period, int count = -1);
