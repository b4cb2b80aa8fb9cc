#pragma once

#include <cstdint>

#include "base/waitable_event.h"

namespace nbase {

// The engine under a message loop: asks its delegate (the loop) for work and sleeps
// when there is none, until new work is requested or the next delayed task is due.
// Only RequestWork may be called from other threads.
class MessagePump {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // Each returns true when it ran a task.
    virtual bool RunImmediateWork() = 0;
    // `next_delayed_work_time`: the pump's next wake-up (TimeTicks microseconds, 0 =
    // none), updated by the delegate.
    virtual bool RunDelayedWork(int64_t* next_delayed_work_time) = 0;
    virtual bool RunIdleWork() = 0;
  };

  virtual ~MessagePump() = default;
  virtual void Run(Delegate* delegate) = 0;
  virtual void Quit() = 0;
  virtual void RequestWork() = 0;
  virtual void RequestDelayedWork(int64_t delayed_work_time) = 0;
  // Blocks until the pump sleeps waiting for work; false for a pump that cannot tell.
  virtual bool WaitUntilSleepingForTesting() const { return false; }
};

// Sleeps on an event. Every task thread runs this pump.
class DefaultMessagePump : public MessagePump {
 public:
  DefaultMessagePump();
  ~DefaultMessagePump() override;

  void Run(Delegate* delegate) override;
  // Takes effect after the current step; does not wake a sleeping pump (it is called on
  // the pump's own thread).
  void Quit() override;
  void RequestWork() override;
  void RequestDelayedWork(int64_t delayed_work_time) override;
  bool WaitUntilSleepingForTesting() const override { return event_.WaitForWaitersForTesting(1); }

 private:
  WaitableEvent event_;
  bool should_quit_ = false;
  int64_t delayed_work_time_ = 0;
};

}  // namespace nbase
