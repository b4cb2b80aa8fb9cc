/*
 * Gives static access to one process-wide registry of framework threads. Calls that take an
 * identifier are forwarded to that registry, which finds the target thread's loop. The posts
 * without an identifier skip it and go straight to the calling thread's current loop, so they work
 * on a thread that has a loop but was never registered.
 */
#include "base/thread_manager.h"

namespace nbase {

ThreadRegistry<FrameworkThread>& ThreadManager::Instance() {
  // Never destroyed: threads may still unregister while the process ends.
  static auto* registry = new ThreadRegistry<FrameworkThread>;
  return *registry;
}

bool ThreadManager::RegisterThread(int self_identifier) {
  return Instance().RegisterThread(self_identifier);
}
bool ThreadManager::UnregisterThread() { return Instance().UnregisterThread(); }
bool ThreadManager::IsManagedThread() { return Instance().IsManagedThread(); }
FrameworkThread* ThreadManager::CurrentThread() { return Instance().CurrentThread(); }
// The pointer does not keep the thread alive, and the registry's lock is released before it is
// returned. To post from another thread, use the identifier or the shared proxy instead.
FrameworkThread* ThreadManager::GetThread(int identifier) {
  return Instance().GetThread(identifier);
}
int ThreadManager::QueryThreadId(const FrameworkThread* thread) {
  return Instance().QueryThreadId(thread);
}
std::shared_ptr<MessageLoopProxy> ThreadManager::GetMessageLoopProxy(int identifier) {
  return Instance().GetMessageLoopProxy(identifier);
}

bool ThreadManager::PostTask(int identifier, const std::function<void()>& task) {
  return Instance().PostTask(identifier, task);
}
bool ThreadManager::PostDelayedTask(int identifier, const std::function<void()>& task,
                                    TimeDelta delay) {
  return Instance().PostDelayedTask(identifier, task, delay);
}
bool ThreadManager::PostNonNestableTask(int identifier, const std::function<void()>& task) {
  return Instance().PostNonNestableTask(identifier, task);
}
bool ThreadManager::PostNonNestableDelayedTask(int identifier, const std::function<void()>& task,
                                               TimeDelta delay) {
  return Instance().PostNonNestableDelayedTask(identifier, task, delay);
}
bool ThreadManager::PostRepeatedTask(int identifier, const RepeatedTask& task,
                                     const TimeDelta& period, int count) {
  return Instance().PostRepeatedTask(identifier, task, period, count);
}

bool ThreadManager::PostTask(const std::function<void()>& task) {
  // Null on a thread without a message loop, which makes the post return false.
  MessageLoop* loop = MessageLoop::Current();
  return loop && loop->PostTask(task);
}
bool ThreadManager::PostDelayedTask(const std::function<void()>& task, TimeDelta delay) {
  MessageLoop* loop = MessageLoop::Current();
  return loop && loop->PostDelayedTask(task, delay);
}
bool ThreadManager::PostNonNestableTask(const std::function<void()>& task) {
  MessageLoop* loop = MessageLoop::Current();
  return loop && loop->PostNonNestableTask(task);
}
bool ThreadManager::PostNonNestableDelayedTask(const std::function<void()>& task,
                                               TimeDelta delay) {
  MessageLoop* loop = MessageLoop::Current();
  return loop && loop->PostNonNestableDelayedTask(task, delay);
}
bool ThreadManager::PostRepeatedTask(const RepeatedTask& task, const TimeDelta& period,
                                     int count) {
  // Refuses 0 and anything below -1 before a task is queued.
  if (!IsValidRepeatCount(count)) return false;
  // The closure copies the task, period and count because it runs after this call has returned.
  return PostDelayedTask(
      [task, period, count] {
        // The round runs on the thread whose loop took the post, so posting again without an
        // identifier reaches the same loop. A count of 3 is posted again with 2, then 1, and the
        // third run ends the chain. Each wait starts after the previous run, so long runs push
        // later ones back. The result of the new post is not looked at: if the loop refuses it,
        // the repetition simply ends.
        RunRepeatedTaskRound(task, count, [&](int left) { PostRepeatedTask(task, period, left); });
      },
      period);
}

}  // namespace nbase
