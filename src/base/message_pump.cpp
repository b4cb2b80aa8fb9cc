/*
 * Drives a delegate in rounds of immediate and delayed work, turns to idle work when both found
 * nothing, and sleeps on an event when that fails too. RequestWork signals the event to end a
 * sleep. The due time and quit flag have no lock, so they belong to the pump's own thread.
 */
#include "base/message_pump.h"

#include "base/time.h"

namespace nbase {

DefaultMessagePump::DefaultMessagePump() : event_(false, false) {
  // A replaced test clock that moves must wake a pump sleeping until a due time.
  TimeTicks::AddClockListener(this, [this] { RequestWork(); });
}

DefaultMessagePump::~DefaultMessagePump() { TimeTicks::RemoveClockListener(this); }

void DefaultMessagePump::Run(Delegate* delegate) {
  bool more = delegate->RunImmediateWork();
  for (;;) {
    if (should_quit_) break;
    bool did = delegate->RunDelayedWork(&delayed_work_time_);
    if (should_quit_) break;
    if (!more && !did) {
      bool idle = delegate->RunIdleWork();
      if (should_quit_) break;
      if (!idle) {
        if (delayed_work_time_ == 0) {
          event_.Wait();
        } else {
          const int64_t delay = delayed_work_time_ - TimeTicks::Now().ToInternalValue();
          if (delay > 0)
            event_.TimedWait(TimeDelta(delay));
          else
            delayed_work_time_ = 0;  // due: the next round runs it
        }
      }
    }
    more = delegate->RunImmediateWork();
  }
  // Cleared on the way out so that Run can be called again; a Quit made before Run still lets one
  // RunImmediateWork through.
  should_quit_ = false;
}

void DefaultMessagePump::Quit() { should_quit_ = true; }

void DefaultMessagePump::RequestWork() { event_.Signal(); }

void DefaultMessagePump::RequestDelayedWork(int64_t delayed_work_time) {
  delayed_work_time_ = delayed_work_time;
}

}  // namespace nbase
