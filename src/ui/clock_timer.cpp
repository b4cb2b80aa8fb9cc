#include "ui/clock_timer.h"

#include <QMetaObject>

#include <algorithm>

ClockTimer::ClockTimer(QObject* parent) : QObject(parent) {
  waker_.setSingleShot(true);
  waker_.setTimerType(Qt::PreciseTimer);
  connect(&waker_, &QTimer::timeout, this, &ClockTimer::Check);
}

ClockTimer::~ClockTimer() { Stop(); }

void ClockTimer::Start(nbase::TimeDelta interval, bool repeating) {
  interval_ = std::max(interval, nbase::TimeDelta());
  repeating_ = repeating;
  active_ = true;
  const nbase::TimeTicks now = nbase::TimeTicks::Now();
  due_ = now + interval_;
  if (!listening_) {
    listening_ = true;
    // Called on the thread that moved the clock, with the listener list locked:
    // only post, and look at the clock on this timer's own thread.
    nbase::TimeTicks::AddClockListener(this, [this] {
      QMetaObject::invokeMethod(this, &ClockTimer::Check, Qt::QueuedConnection);
    });
  }
  ArmWaker(now);
}

void ClockTimer::Stop() {
  active_ = false;
  waker_.stop();
  if (listening_) {
    listening_ = false;
    // Waits for a listener call under way; a check it posted dies with this object
    // or finds the timer stopped.
    nbase::TimeTicks::RemoveClockListener(this);
  }
}

void ClockTimer::ArmWaker(nbase::TimeTicks now) {
  const int64_t left_us = std::max<int64_t>(0, (due_ - now).InMicroseconds());
  const int64_t left_ms = (left_us + 999) / 1000;
  waker_.start(static_cast<int>(std::min<int64_t>(left_ms, 24LL * 3600 * 1000)));
}

void ClockTimer::Check() {
  if (!active_) return;
  const nbase::TimeTicks now = nbase::TimeTicks::Now();
  if (now < due_) {
    ArmWaker(now);
    return;
  }
  if (repeating_) {
    due_ = due_ + interval_;
    if (due_ <= now) due_ = now + interval_;
    ArmWaker(now);
  } else {
    Stop();
  }
  emit SignalTimeout();
}
