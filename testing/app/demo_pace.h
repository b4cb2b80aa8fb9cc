#pragma once
// What a demo run of scripts/run.sh keeps of its pace: whether it plays the teacher itself
// (KMV_DEMO_AUTOPLAY, set when there is no display), the timer that turns its steps every
// 30 ms from the event loop, and the clock of the step it is on (restarted by each step).
// Only the autoplay gives up on a step that does not come; a person takes the time he takes.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>

#include "testing/app/child_trace.h"
#include "testing/app/demo_sign_in.h"

namespace demo_pace {

struct Pace {
  void Start(std::function<void()> turn) {
    autoplay = !demo_sign_in::EnvText("KMV_DEMO_AUTOPLAY").isEmpty();
    timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, std::move(turn));
    clock.start();
    timer->start(30);
  }

  // A step taken: traced (unless `trace` is empty), and the next one's clock starts.
  void Moved(const std::string& trace) {
    if (!trace.empty()) child_trace::Write(trace);
    clock.restart();
  }
  // The autoplay has waited longer than `boundMs` for the step.
  bool Overdue(qint64 boundMs) const { return autoplay && clock.elapsed() >= boundMs; }

  bool autoplay = false;
  QTimer* timer = nullptr;
  QElapsedTimer clock;
};

}  // namespace demo_pace
