#pragma once
// Says "painted" on stdout at the first paint of a visible top-level window's widget and
// ends the process at once: the measurement stops there.
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

class FirstPaintWatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->window()->isVisible()) {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        _exit(0);
      }
    }
    return false;
  }
};
