#pragma once

#include <QObject>
#include <QTimer>

#include "base/time.h"

// A timer of the UI thread that keeps time with the program's replaceable clock
// (nbase::TimeTicks), so that tests drive toasts, countdowns and time-outs with a
// ManualTickClock instead of waiting. It fires SignalTimeout on its own thread:
// - once `interval` after Start, or every `interval` when repeating;
// - a repeating timer fires at most once per check: after a stall it skips the
//   periods it missed, as a Qt timer does;
// - when the clock is moved by hand, the timer looks at it again through the event
//   loop of its thread, so a test moves the clock and then lets posted events run.
// Stop, a new Start and destruction are safe from a slot of SignalTimeout.
class ClockTimer : public QObject {
  Q_OBJECT

 public:
  explicit ClockTimer(QObject* parent = nullptr);
  ~ClockTimer() override;

  void Start(nbase::TimeDelta interval, bool repeating);
  void StartMs(int interval_ms, bool repeating) {
    Start(nbase::TimeDelta::FromMilliseconds(interval_ms), repeating);
  }
  void Stop();
  bool IsActive() const { return active_; }
  nbase::TimeDelta interval() const { return interval_; }
  // When the timer fires next; meaningless while it is stopped.
  nbase::TimeTicks due() const { return due_; }

 signals:
  void SignalTimeout();

 private:
  // Fires when due, else sleeps again until the due time by the wall clock.
  void Check();
  void ArmWaker(nbase::TimeTicks now);

  QTimer waker_;
  nbase::TimeDelta interval_;
  nbase::TimeTicks due_;
  bool repeating_ = false;
  bool active_ = false;
  bool listening_ = false;
};
