#pragma once

#include <condition_variable>
#include <mutex>

#include "base/thread.h"

// The signalling SDK's event loop (AGLoginManager::StartSdk, which lasts until the SDK is
// stopped) on a thread of its own. Start-up starts it; the exit stops it and waits for
// the thread, so that no signalling event is delivered while the process's singletons are
// destroyed. Start and Stop are for one thread at a time (the UI thread); both are
// harmless when repeated.
class SignallingLoopThread : private nbase::Thread {
 public:
  static SignallingLoopThread& GetInstance();
  ~SignallingLoopThread() override;

  // Starts the loop; nothing when it runs already.
  void Start();
  // Makes the loop return and joins its thread; nothing when none was started.
  void Stop();
  // True from Start until Stop has joined the thread.
  bool IsStarted() const;

 private:
  SignallingLoopThread() = default;
  void Run() override;

  mutable std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool started_ = false;
  bool ended_ = true;
};
