#pragma once

// A window's buttons and inputs reached as a person reaches them: through the X server, at
// their screen points. Every control the window shows as usable must take a person's press
// at its centre: the server must find there the very window Qt paints the control in (no
// native window of the program over it), Qt must find the control itself on top there (no
// widget of the program over it, native or not), and a press sent through the server must
// reach it. Whatever else lies there is a cover, the program's own included; only a window
// the test itself opened over this one (a modal, a popup) is none: the test probes that
// window while it is open, and a popup a probe's press opened is closed before the next
// control. A control under the lesson's "not yet" veil (ClassOnlineMaskFormEx: a dimming
// over the board and its tools with the tip that they cannot be used before the lesson
// starts) is not one the window shows as usable; the veil itself is no control, and the
// server must still find the window's own window there. The press is released away from
// the control, so that nothing is clicked: a probe changes nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/app/x_input.h"

namespace screen_probe {

// A picture of the whole screen for a person to look at, when KMV_SCREEN_SHOTS names a
// folder.
inline void Shot(QWidget* window, const char* name) {
  const char* folder = std::getenv("KMV_SCREEN_SHOTS");
  if (!folder || !*folder) return;
  // What changed last is on the screen before the picture is taken.
  window->repaint();
  QCoreApplication::processEvents();
  QDir().mkpath(folder);
  QGuiApplication::primaryScreen()->grabWindow(0).save(QString(folder) + "/" + name);
}

// A shown, enabled control of a window: where a person aims at it (the centre of its part
// that its parents leave in sight, in the window), and the widget Qt itself finds on top
// there (the control, a child of it, or a cover).
struct Control {
  QWidget* widget = nullptr;
  QPoint centre;
  QPointer<QWidget> top;
};

// Whether `w` is made to let the mouse through, by itself or by a parent (a head picture's
// own button inside a tile that takes the tile's clicks): no control for the mouse.
inline bool LetsTheMouseThrough(QWidget* w, QWidget* window) {
  for (QWidget* p = w; p && p != window; p = p->parentWidget())
    if (p->testAttribute(Qt::WA_TransparentForMouseEvents)) return true;
  return false;
}

// The buttons and inputs of `window` that are shown, enabled, take the mouse and are at
// least partly inside their parents and the window.
inline std::vector<Control> Controls(QWidget* window) {
  std::vector<Control> out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const bool control =
        qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
        qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
        (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w));
    if (!control || !w->isVisible() || !w->isEnabled() || w->window() != window ||
        LetsTheMouseThrough(w, window))
      continue;
    // The part in sight: cut by every parent (a scroll area's viewport, a frame).
    QRect seen(w->mapTo(window, QPoint(0, 0)), w->size());
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
      seen &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    seen &= window->rect();
    if (seen.isEmpty()) continue;
    const QPoint centre = seen.center();
    out.push_back({w, centre, window->childAt(centre)});
  }
  return out;
}

// The lesson's "not yet" veil that `top` is part of, or null.
inline QWidget* VeilOf(QWidget* top) {
  for (QWidget* w = top; w; w = w->parentWidget())
    if (w->inherits("ClassOnlineMaskFormEx") && w->isVisible()) return w;
  return nullptr;
}

// A control as a test names it: its class, object name and text, and where it is.
inline std::string Name(QWidget* w) {
  const QPoint at = w->mapToGlobal(w->rect().center());
  const auto* button = qobject_cast<QAbstractButton*>(w);
  const std::string text =
      button && !button->text().isEmpty() ? " \"" + button->text().toStdString() + "\"" : "";
  // A control without a name is told by the nearest named widget around it.
  std::string within;
  for (QWidget* p = w->parentWidget(); p && within.empty(); p = p->parentWidget())
    if (!p->objectName().isEmpty())
      within = std::string(" in ") + p->metaObject()->className() + " \"" +
               p->objectName().toStdString() + "\"";
  return std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() +
         "\"" + text + (w->objectName().isEmpty() ? within : std::string()) + " at " +
         std::to_string(at.x()) + "," + std::to_string(at.y());
}

// Notes the widgets that the window system's presses and releases reach.
class Presses : public QObject {
 public:
  Presses() { qApp->installEventFilter(this); }
  ~Presses() override { qApp->removeEventFilter(this); }
  void Clear() {
    pressed_.clear();
    released_ = false;
  }
  bool Reached(QWidget* control) const {
    for (const QPointer<QWidget>& w : pressed_)
      if (w && (w == control || control->isAncestorOf(w))) return true;
    return false;
  }
  bool AnyPress() const { return !pressed_.empty(); }
  bool Released() const { return released_; }
  std::string Receivers() const {
    std::string out;
    for (const QPointer<QWidget>& w : pressed_)
      if (w) out += std::string(out.empty() ? "" : ", ") + w->metaObject()->className() + " \"" +
                    w->objectName().toStdString() + "\"";
    return out.empty() ? "nothing" : out;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!event->spontaneous() || !watched->isWidgetType()) return false;
    if (event->type() == QEvent::MouseButtonPress)
      pressed_.push_back(static_cast<QWidget*>(watched));
    if (event->type() == QEvent::MouseButtonRelease) released_ = true;
    return false;
  }

 private:
  std::vector<QPointer<QWidget>> pressed_;
  bool released_ = false;
};

// A point of the screen outside `window`, where a press held from a control is released
// without clicking it.
inline QPoint Away(QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect screen = window->screen()->geometry();
  return frame.right() + 20 < screen.right() - 20 ? QPoint(frame.right() + 20, frame.top() + 5)
                                                  : QPoint(frame.left() + 5, frame.bottom() + 20);
}

// What owns the X window `id`: a widget of the program, or a foreign window.
inline std::string WindowName(uint64_t id) {
  QWidget* owner = id ? QWidget::find(static_cast<WId>(id)) : nullptr;
  const std::string number = "window " + std::to_string(id);
  if (!owner) return number;
  return number + " (" + owner->metaObject()->className() + " \"" +
         owner->objectName().toStdString() + "\")";
}

// Every control of `window` (see Controls), each checked as above; the failures, one line
// each. At least `least` controls must be found, so that an empty window is no pass.
inline std::vector<std::string> Unreachable(QWidget* window, size_t least) {
  std::vector<std::string> failures;
  if (!x_input::WaitPlaced(window, 10000)) return {"the window was never placed on the screen"};
  const std::vector<Control> controls = Controls(window);
  if (controls.size() < least)
    failures.push_back("only " + std::to_string(controls.size()) + " controls found");
  Presses presses;
  for (const Control& control : controls) {
    QWidget* w = control.widget;
    if (!w || !w->isVisible()) continue;
    // On the screen as the window is now: a press that reached the window itself may
    // have moved it (a frameless window is dragged by its body).
    const QPoint at = window->mapToGlobal(control.centre);
    // The control's own window: the one Qt paints it in, its own or its nearest native
    // parent's. The server's deepest window there is the one a person's click goes to.
    const uint64_t own = w->effectiveWinId();
    const uint64_t found = x_input::DeepestWindowAt(at);
    if (found != own)
      failures.push_back(Name(w) + ": the server finds " + WindowName(found) + " there, not " +
                         WindowName(own));
    QWidget* top = control.top;
    QWidget* veil = VeilOf(top);
    if (veil && !veil->isAncestorOf(w)) continue;  // shown as not usable yet
    if (top != w && !w->isAncestorOf(top))
      failures.push_back(Name(w) + ": Qt finds " +
                         (top ? std::string(top->metaObject()->className()) + " \"" +
                                    top->objectName().toStdString() + "\""
                              : std::string("nothing of the window")) +
                         " on top there");
    presses.Clear();
    x_input::PressAt(at);
    const bool reached = QTest::qWaitFor([&] { return presses.Reached(w); }, 3000);
    if (!reached) failures.push_back(Name(w) + ": a press there reached " + presses.Receivers());
    x_input::ReleaseAt(Away(window));
    // The release ends the press wherever it went; a press that reached nothing of the
    // program has no release to wait for.
    if (presses.AnyPress() && !QTest::qWaitFor([&] { return presses.Released(); }, 3000))
      failures.push_back(Name(w) + ": the press was never released");
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
  return failures;
}

// The widgets of `window` (not of the windows it owns) that have a native window of their
// own, one line each in the order of the window's tree: a check that leaves them as they
// were leaves this unchanged.
inline std::string NativeWidgets(QWidget* window) {
  std::string out;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->window() == window && !w->isWindow() && w->internalWinId() != 0)
      out += std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() +
             "\" of " +
             (w->parentWidget() ? w->parentWidget()->metaObject()->className() : "") + "\n";
  return out;
}

// The native windows inside `window` that the server shows other than where and as Qt has
// their widgets: one line each. The program's requests to the server reach it on a
// connection of their own, so each window gets a moment to get there.
inline std::string MisplacedNativeWindows(QWidget* window) {
  std::string out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->isWindow() || w->internalWinId() == 0) continue;
    QRect place;
    bool viewable = false;
    // Where the widget is, through its parents' places: a native widget's own mapToGlobal
    // asks its native window, which is just what is in doubt.
    const QRect wanted(w->window()->mapToGlobal(w->mapTo(w->window(), QPoint(0, 0))), w->size());
    const bool shown = w->isVisible();
    const auto placed = [&] {
      return x_input::ScreenPlace(w->internalWinId(), &place, &viewable) && viewable == shown &&
             (!shown || place == wanted);
    };
    if (QTest::qWaitFor(placed, 2000) || !x_input::ScreenPlace(w->internalWinId(), &place, &viewable))
      continue;
    out += std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() +
           "\" of " + (w->parentWidget() ? w->parentWidget()->metaObject()->className() : "") +
           (viewable ? " shown at " : " hidden at ") + std::to_string(place.x()) + "," +
           std::to_string(place.y()) + " " + std::to_string(place.width()) + "x" +
           std::to_string(place.height()) + ", Qt has it " + (shown ? "shown at " : "hidden at ") +
           std::to_string(wanted.x()) + "," + std::to_string(wanted.y()) + "\n";
  }
  return out;
}

// The ancestors of a video view (below its window) that have a native window of their own:
// none, or Qt makes every sibling of theirs native too, empty windows that the server may
// stack over the controls beside them.
inline std::string NativeAncestors(QWidget* view) {
  std::string out;
  for (QWidget* w = view->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
    if (w->internalWinId() != 0)
      out += std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() + "\"\n";
  return out;
}

// The part `place` of `window` (window coordinates) as the screen shows it differs from the
// window's own paint there: how many pixels. A native window the server keeps elsewhere
// than Qt shows its widget paints over the window at its stale place. The screen gets a
// moment to show the last paint.
inline int PixelsUnlikeOwnPaintOnce(QWidget* window, const QRect& place) {
  window->repaint();
  QCoreApplication::processEvents();
  const QImage own = window->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint at = window->mapToGlobal(place.topLeft());
  const QImage shown = QGuiApplication::primaryScreen()
                           ->grabWindow(0, at.x(), at.y(), place.width(), place.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  if (own.size() != shown.size()) return place.width() * place.height();
  int unlike = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x)
      if (own.pixel(x, y) != shown.pixel(x, y)) ++unlike;
  return unlike;
}

inline int PixelsUnlikeOwnPaint(QWidget* window, const QRect& place) {
  int unlike = 0;
  const bool alike =
      QTest::qWaitFor([&] { return (unlike = PixelsUnlikeOwnPaintOnce(window, place)) == 0; }, 2000);
  return alike ? 0 : unlike;
}

// The share of the screen's pixels at `widget` that are near white (each channel above
// 0xe8): an empty view shows its light background, a camera picture or a notice does not.
inline double NearWhiteShare(QWidget* widget) {
  const QPoint at = widget->mapToGlobal(QPoint(0, 0));
  const QImage shown = QGuiApplication::primaryScreen()
                           ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  if (shown.isNull() || shown.width() * shown.height() == 0) return 1.0;
  int white = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb p = shown.pixel(x, y);
      if (qRed(p) > 0xe8 && qGreen(p) > 0xe8 && qBlue(p) > 0xe8) ++white;
    }
  return double(white) / (shown.width() * shown.height());
}

inline std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace screen_probe
