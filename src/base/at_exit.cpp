/*
 * Routes the static registration calls to whichever manager is on top of a process-wide chain, and
 * runs its closures when that manager is destroyed.
 */
#include "base/at_exit.h"

#include <atomic>

namespace {
std::atomic<AtExitManager*> g_top_manager{nullptr};
}

AtExitManager::AtExitManager() : next_manager_(g_top_manager.load()) {
  g_top_manager.store(this);
}

AtExitManager::~AtExitManager() {
  if (g_top_manager.load() == this) {
    // Must come before the store below: ProcessCallbacksNow works on the top manager, which still
    // has to be this one.
    ProcessCallbacksNow();
    g_top_manager.store(next_manager_);
  }
}

void AtExitManager::RegisterCallback(Callback func, void* param) {
  if (!func) return;
  RegisterTask([func, param] { func(param); });
}

void AtExitManager::RegisterTask(std::function<void()> task) {
  AtExitManager* manager = g_top_manager.load();
  if (!manager) return;
  AutoLock guard(&manager->lock_);
  manager->stack_.push(std::move(task));
}

void AtExitManager::ProcessCallbacksNow() {
  AtExitManager* manager = g_top_manager.load();
  if (!manager) return;
  // Stays held while the closures run, so one that registers another takes the lock again on the
  // same thread.
  AutoLock guard(&manager->lock_);
  while (!manager->stack_.empty()) {
    std::function<void()> task = std::move(manager->stack_.top());
    manager->stack_.pop();
    if (task) task();
  }
}
