/*
 * Forwards the static class methods and the free posting functions to one process-wide registry of
 * task threads and hands its results back unchanged.
 */
#include "base/q_thread_manager.h"

// The registry is built on the first call. C++ initialises a local static once even when several
// threads arrive together, so they all get the same object.
nbase::ThreadRegistry<nbase::FrameworkQThread>& QThreadManager::Instance() {
  // Never destroyed: task threads may still unregister while the process ends.
  static auto* registry = new nbase::ThreadRegistry<nbase::FrameworkQThread>;
  return *registry;
}

// The methods from here on hold no state, so a change to how threads are registered or found
// belongs in ThreadRegistry.
bool QThreadManager::RegisterThread(int self_identifier) {
  return Instance().RegisterThread(self_identifier);
}
bool QThreadManager::UnregisterThread() { return Instance().UnregisterThread(); }
bool QThreadManager::IsManagedThread() { return Instance().IsManagedThread(); }
nbase::FrameworkQThread* QThreadManager::CurrentThread() { return Instance().CurrentThread(); }
nbase::FrameworkQThread* QThreadManager::GetThread(int identifier) {
  return Instance().GetThread(identifier);
}
int QThreadManager::QueryThreadId(const nbase::FrameworkQThread* thread) {
  return Instance().QueryThreadId(thread);
}
std::shared_ptr<nbase::MessageLoopProxy> QThreadManager::GetMessageLoopProxy(int identifier) {
  return Instance().GetMessageLoopProxy(identifier);
}
bool QThreadManager::PostTask(int identifier, const std::function<void()>& task) {
  return Instance().PostTask(identifier, task);
}
bool QThreadManager::PostDelayedTask(int identifier, const std::function<void()>& task,
                                     nbase::TimeDelta delay) {
  return Instance().PostDelayedTask(identifier, task, delay);
}
bool QThreadManager::PostRepeatedTask(int identifier, const RepeatedTask& task,
                                      const nbase::TimeDelta& period, int count) {
  return Instance().PostRepeatedTask(identifier, task, period, count);
}

// The free functions go through the class rather than keep a registry of their own, so a thread
// registered there can be reached by either route.
bool PostTask(int thread_id, const std::function<void()>& task) {
  return QThreadManager::PostTask(thread_id, task);
}

bool PostDelayedTask(int thread_id, const std::function<void()>& task, nbase::TimeDelta delay) {
  return QThreadManager::PostDelayedTask(thread_id, task, delay);
}

bool PostRepeatedTask(int thread_id, const nbase::WeakCallback<std::function<void()>>& task,
                      nbase::TimeDelta period, int count) {
  // The count is passed on as it is; its default of -1 is written in the header for both spellings
  // and must stay the same in each.
  return QThreadManager::PostRepeatedTask(thread_id, task, period, count);
}
