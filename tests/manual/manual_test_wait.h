#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Waits on state while the UI thread's queued work runs; false when the state never
// came (a generous bound that only a broken build reaches).
template <typename Pred>
bool WaitUntil(Pred pred) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}
