#include "game/chess_click_timer.h"

#include <algorithm>

namespace game {

ChessClickTimer::ChessClickTimer(int intervalMs, QObject* parent) : QObject(parent), intervalMs_(intervalMs) {
  wake_.setSingleShot(true);
  connect(&wake_, &QTimer::timeout, this, &ChessClickTimer::Check);
  // A manual clock moved by a test: look at the due time again, queued on this object's
  // thread (listeners run under the clock's lock, and a timeout may make or drop timers).
  nbase::TimeTicks::AddClockListener(this, [this] { QMetaObject::invokeMethod(this, [this] { Check(); }, Qt::QueuedConnection); });
}

ChessClickTimer::~ChessClickTimer() { nbase::TimeTicks::RemoveClockListener(this); }

void ChessClickTimer::start() {
  active_ = true;
  due_ = nbase::TimeTicks::Now() + nbase::TimeDelta::FromMilliseconds(intervalMs_);
  Arm();
}

void ChessClickTimer::stop() {
  active_ = false;
  wake_.stop();
}

void ChessClickTimer::Arm() {
  const int64_t left = (due_ - nbase::TimeTicks::Now()).InMilliseconds();
  wake_.start(static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(left, intervalMs_))));
}

void ChessClickTimer::Check() {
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
