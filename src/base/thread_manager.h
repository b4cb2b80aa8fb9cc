#pragma once

#include <functional>
#include <memory>

#include "base/framework_thread.h"
#include "base/thread_registry.h"

namespace nbase {

// The registry of plain framework threads (nbase::FrameworkThread) by id, with posting by
// id and to the calling thread's own loop.
class ThreadManager {
 public:
  using RepeatedTask = WeakCallback<std::function<void()>>;

  static ThreadRegistry<FrameworkThread>& Instance();

  static bool RegisterThread(int self_identifier);
  static bool UnregisterThread();
  static bool IsManagedThread();
  static FrameworkThread* CurrentThread();
  static FrameworkThread* GetThread(int identifier);
  static int QueryThreadId(const FrameworkThread* thread);
  static std::shared_ptr<MessageLoopProxy> GetMessageLoopProxy(int identifier);

  static bool PostTask(int identifier, const std::function<void()>& task);
  static bool PostDelayedTask(int identifier, const std::function<void()>& task, TimeDelta delay);
  static bool PostNonNestableTask(int identifier, const std::function<void()>& task);
  static bool PostNonNestableDelayedTask(int identifier, const std::function<void()>& task,
                                         TimeDelta delay);
  static bool PostRepeatedTask(int identifier, const RepeatedTask& task, const TimeDelta& period,
                               int count = -1);

  // The same posts to the calling thread's own loop; false when it has none or it is
  // stopping.
  static bool PostTask(const std::function<void()>& task);
  static bool PostDelayedTask(const std::function<void()>& task, TimeDelta delay);
  static bool PostNonNestableTask(const std::function<void()>& task);
  static bool PostNonNestableDelayedTask(const std::function<void()>& task, TimeDelta delay);
  static bool PostRepeatedTask(const RepeatedTask& task, const TimeDelta& period, int count = -1);
};

}  // namespace nbase
