#include "ui/outside_press_watch.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

OutsidePressWatch::OutsidePressWatch(QWidget* popup, std::function<void()> dismiss)
    : QObject(popup), popup_(popup), dismiss_(std::move(dismiss)) {
  popup_->installEventFilter(this);
}

bool OutsidePressWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == popup_) {
    // The program's presses are watched only while the popup shows.
    if (event->type() == QEvent::Show && !watching_) {
      watching_ = true;
      qApp->installEventFilter(this);
    } else if (event->type() == QEvent::Hide && watching_) {
      watching_ = false;
      qApp->removeEventFilter(this);
    }
    return false;
  }
  if (watching_ && dismiss_ && IsPressOutside(watched, event)) dismiss_();
  return false;
}

bool OutsidePressWatch::IsPressOutside(QObject* watched, QEvent* event) const {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
      break;
    default:
      return false;
  }
  // A press reaches the window it landed in first, then the widget there: whichever comes
  // first tells, before the widget below takes the focus.
  if (watched->isWidgetType()) return static_cast<QWidget*>(watched)->window() != popup_;
  if (watched->isWindowType()) {
    auto* window = static_cast<QWindow*>(watched);
    QWindow* own = popup_->windowHandle();
    return window != own && !(own && own->isAncestorOf(window));
  }
  return false;
}
