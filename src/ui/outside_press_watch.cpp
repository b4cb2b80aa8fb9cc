#include "ui/outside_press_watch.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

namespace {

bool IsPress(const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
      return true;
    default:
      return false;
  }
}

// The program's top-level window that `window` (its own or a native child's) belongs to.
// Only parents count: a popup's window has the window it stands over as its transient
// parent, and is a window of its own all the same.
QWidget* TopLevelOf(QWindow* window) {
  while (window->parent(QWindow::ExcludeTransients)) window = window->parent(QWindow::ExcludeTransients);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == window) return top;
  return nullptr;
}

// Whether the X server has its input focus in `window`'s own X window.
bool ServerFocuses(QWindow* window) {
  if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  xcb_connection_t* connection = QX11Info::connection();
  if (!connection) return false;
  xcb_get_input_focus_reply_t* reply =
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  if (!reply) return false;
  const bool focused = reply->focus == static_cast<xcb_window_t>(window->winId());
  free(reply);
  return focused;
}

// The server has its input focus in `window` while Qt counts it in another of the program's
// windows (one the window manager focused late, after it closed): asking for the focus the
// window has already changes nothing the server reports. It is moved off and back, so that
// the server's own focus events tell Qt where it is.
void ReportServerFocus(QWindow* window) {
  xcb_connection_t* connection = QX11Info::connection();
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_NONE, XCB_CURRENT_TIME);
  xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
  xcb_flush(connection);
}

}  // namespace

OutsidePressWatch::OutsidePressWatch(QWidget* popup, std::function<void()> dismiss)
    : QObject(popup), popup_(popup), dismiss_(std::move(dismiss)) {
  popup_->installEventFilter(this);
  // The focus the popup asked for as it showed may come only after a press beside it has
  // closed it: the window manager, slow to act, gives it to the closed popup's window. It
  // goes on to where the press landed.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
    if (focused && focused == popup_->windowHandle() && !popup_->isVisible() && pressed_beside_ &&
        pressed_beside_->isVisible())
      FocusPressedWindow(pressed_beside_);
  });
}

bool OutsidePressWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == popup_) {
    // The program's presses are watched only while the popup shows.
    if (event->type() == QEvent::Show && !watching_) {
      watching_ = true;
      pressed_beside_ = nullptr;
      qApp->installEventFilter(this);
    } else if (event->type() == QEvent::Hide && watching_) {
      watching_ = false;
      qApp->removeEventFilter(this);
    }
    return false;
  }
  if (!watching_ || !dismiss_ || !IsPress(event)) return false;
  // A press reaches the window it landed in first, then the widget there: whichever comes
  // first tells, before the widget below takes the focus.
  QWidget* pressed = nullptr;
  if (watched->isWidgetType())
    pressed = static_cast<QWidget*>(watched)->window();
  else if (watched->isWindowType())
    pressed = TopLevelOf(static_cast<QWindow*>(watched));
  if (!pressed || pressed == popup_) return false;
  pressed_beside_ = pressed;
  dismiss_();
  // Once the press is through: it may have opened the popup again (a click on what opens
  // it), which then keeps the focus it asks for.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (pressed_beside_ && !popup_->isVisible()) FocusPressedWindow(pressed_beside_);
      },
      Qt::QueuedConnection);
  return false;
}

// Asked of the window itself: a window counts as active while its popup has the focus, and
// activateWindow() would do nothing.
void OutsidePressWatch::FocusPressedWindow(QWidget* pressed) {
  if (!pressed->isVisible() || QApplication::activeWindow() == pressed) return;
  // It has the input focus already (the popup never got it): the program only follows.
  if (pressed->windowHandle() && pressed->windowHandle() == QGuiApplication::focusWindow()) {
    QApplication::setActiveWindow(pressed);
    return;
  }
  QWindow* window = pressed->windowHandle();
  if (!window) return;
  if (ServerFocuses(window))
    ReportServerFocus(window);
  else
    window->requestActivate();
}
