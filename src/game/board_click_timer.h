#pragma once

#include <QObject>
#include <QTimer>

#include "base/time.h"

namespace game {

// A repeating timer that reads the replaceable clock (nbase::TimeTicks): it fires when the
// clock has reached its due time, whether the system clock runs or a test moves a manual one.
// Used by the single-click machines of the Go and chess boards. A moved manual clock is looked at through
// the event loop: tests advance it, then process events.
class BoardClickTimer : public QObject {
  Q_OBJECT

 public:
  explicit BoardClickTimer(int intervalMs, QObject* parent = nullptr);
  ~BoardClickTimer() override;

  void start();
  void stop();
  bool isActive() const { return active_; }
  int interval() const { return intervalMs_; }

 signals:
  void timeout();

 private:
  // Fires when due, then waits for the next due time.
  void Check();
  void Arm();

  int intervalMs_;
  bool active_ = false;
  nbase::TimeTicks due_;
  QTimer wake_;
};

}  // namespace game
