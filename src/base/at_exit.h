#pragma once

#include <functional>
#include <stack>

#include "base/lock.h"

// A stack of closures run in reverse order of registration when the manager is
// destroyed. Without a manager, registrations are dropped. Managers nest: a new one
// shadows the current one until it is destroyed.
class AtExitManager {
 public:
  using Callback = void (*)(void*);

  AtExitManager();
  ~AtExitManager();
  AtExitManager(const AtExitManager&) = delete;
  AtExitManager& operator=(const AtExitManager&) = delete;

  static void RegisterCallback(Callback func, void* param);
  static void RegisterTask(std::function<void()> task);
  // Runs the current manager's closures, last registered first. Each entry is taken off
  // the stack before it runs, so a closure may register further closures (they run
  // next).
  static void ProcessCallbacksNow();

 private:
  CriticalSectionLock lock_;
  std::stack<std::function<void()>> stack_;
  AtExitManager* next_manager_;
};
