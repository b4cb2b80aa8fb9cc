#pragma once

#include <cstddef>
#include <memory>

#include "base/time.h"

// An event that threads wait on: manual reset (stays signalled until Reset) or auto
// reset (one wait consumes the signal).
class WaitableEvent {
 public:
  struct State;
  // The event's shared state; Release hands it to a new owner, the second constructor
  // adopts it.
  using Handle = std::shared_ptr<State>;

  // The most events one WaitMany takes.
  static constexpr size_t kMaxWaitMany = 64;

  WaitableEvent(bool manual_reset, bool initially_signaled);
  explicit WaitableEvent(Handle handle);
  ~WaitableEvent();
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;

  void Signal();
  void Reset();
  // A wait of 0: true when signalled (an auto-reset event is consumed by it).
  bool IsSignaled();
  // Waits without a time limit; false only for an event whose handle was released.
  bool Wait();
  // Waits at most `max_time` of real time (not the replaceable tick clock), rounded up to
  // whole milliseconds; a negative time waits 0. True when signalled, false on time-out.
  // Logic whose time-outs tests must drive belongs in delayed tasks, which follow the
  // tick clock.
  bool TimedWait(const nbase::TimeDelta& max_time);
  // Gives the state away; the event is inert afterwards (waits fail, signals do nothing).
  Handle Release();

  // Waits until any of the events is signalled and returns the lowest signalled index
  // (consuming an auto-reset signal). -1 for no events, more than kMaxWaitMany, a null
  // entry or a released event.
  static int WaitMany(WaitableEvent** events, size_t count);

  // Threads blocked in Wait or TimedWait on this event, plus WaitMany calls that take it.
  // Tests wait for this count, never for time, before they signal blocked waiters.
  int WaitersForTesting() const;
  // Blocks until WaitersForTesting() is exactly `count`; false only when it never gets
  // there (after a minute, which only a broken program takes).
  bool WaitForWaitersForTesting(int count) const;

 private:
  Handle state_;
};
