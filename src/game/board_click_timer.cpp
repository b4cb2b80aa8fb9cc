#include "game/board_click_timer.h"

#include <algorithm>

namespace game {

BoardClickTimer::BoardClickTimer(int intervalMs, QObject* parent) : QObject(parent), intervalMs_(intervalMs) {
  wake_.setSingleShot(true);
  connect(&wake_, &QTimer::timeout, this, &BoardClickTimer::Check);
  // A manual clock moved by a test: look at the due time again, queued on this object's
  // thread (listeners run under the clock's lock, and a timeout may make or drop timers).
  nbase::TimeTicks::AddClockListener(this, [this] { QMetaObject::invokeMethod(this, [this] { Check(); }, Qt::QueuedConnection); });
}

BoardClickTimer::~BoardClickTimer() { nbase::TimeTicks::RemoveClockListener(this); }

void BoardClickTimer::start() {
  active_ = true;
  due_ = nbase::TimeTicks::Now() + nbase::TimeDelta::FromMilliseconds(intervalMs_);
  Arm();
}

void BoardClickTimer::stop() {
  active_ = false;
  wake_.stop();
}

void BoardClickTimer::Arm() {
  const int64_t left = (due_ - nbase::TimeTicks::Now()).InMilliseconds();
  wake_.start(static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(left, intervalMs_))));
}

void BoardClickTimer::Check() {
  if (!active_) return;
  if (nbase::TimeTicks::Now() < due_) {
    Arm();
    return;
  }
  due_ = nbase::TimeTicks::Now() + nbase::TimeDelta::FromMilliseconds(intervalMs_);
  Arm();
  emit timeout();  // may stop or restart the timer
}

}  // namespace game
