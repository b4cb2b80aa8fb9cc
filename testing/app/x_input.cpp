/*
 * Sends pointer, button and key events to the X server through XTest and asks the server where
 * windows lie. One lazily opened connection, separate from Qt's, serves every call. Qt points pass
 * through ToDevice before they are sent, and places read from the server come back through
 * FromDevice. A widget click is sent only after Placed finds that server and Qt agree on the
 * window; typing first finds or binds a key in KeyFor, then strokes it. Senders finish with XSync,
 * so the server has processed the requests by then, though the program has yet to handle the
 * resulting events.
 */
#include "testing/app/x_input.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

// Xlib after Qt: its macros (None, Bool, KeyPress, ...) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace x_input {
namespace {

// The connection the events are sent on; opened on first use, kept for the process.
Display* Connection() {
  // The first call's result is kept, null included, so that call must come after the
  // QGuiApplication has its platform.
  static Display* display = [] () -> Display* {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    Display* opened = XOpenDisplay(nullptr);
    if (!opened) return nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(opened, &event, &error, &major, &minor)) {
      XCloseDisplay(opened);
      return nullptr;
    }
    return opened;
  }();
  return display;
}

// The screen a point of Qt's lies on (the primary one for a point off every screen), and
// the one a point of the server's lies on. A screen's top left corner is the same point in
// both counts; only its size is scaled.
QScreen* ScreenOf(QPoint global) {
  QScreen* screen = QGuiApplication::screenAt(global);
  return screen ? screen : QGuiApplication::primaryScreen();
}

// The first screen whose scaled rectangle holds the point wins: one at (1920, 0) of 1280x720
// points and ratio 2 covers device x 1920 to 4479 and y 0 to 1439.
QScreen* ScreenOfDevice(QPoint device) {
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect geometry = screen->geometry();
    if (QRect(geometry.topLeft(), geometry.size() * screen->devicePixelRatio()).contains(device))
      return screen;
  }
  return QGuiApplication::primaryScreen();
}

bool Button(QPoint global, bool down) {
  Display* display = Connection();
  if (!display) return false;
  const QPoint device = ToDevice(global);
  // The motion goes first because a button event carries no position. The -1 means the screen the
  // pointer is on; the last argument is a delay in milliseconds, and CurrentTime is 0, so there is
  // none.
  XTestFakeMotionEvent(display, -1, device.x(), device.y(), CurrentTime);
  XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
  XSync(display, False);
  return true;
}

// Shift is released after the key, or it would stay down for later strokes and clicks. The caller
// does the XSync.
void Stroke(Display* display, KeyCode code, bool shifted) {
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
}

// A key that gives `keysym`, and whether it needs Shift; a spare key (one without any
// symbol) is bound to it when no key gives it. Bindings are kept: undone at once, the
// program could read the keymap back after the undoing and before the stroke.
bool KeyFor(Display* display, KeySym keysym, KeyCode* code, bool* shifted) {
  const KeyCode found = XKeysymToKeycode(display, keysym);
  // For 'A' the key's plain symbol is 'a' and its second is 'A', so Shift is needed; for 'a' the
  // plain symbol already matches.
  if (found != 0) {
    *code = found;
    *shifted = XkbKeycodeToKeysym(display, found, 0, 0) != keysym &&
               XkbKeycodeToKeysym(display, found, 0, 1) == keysym;
    return true;
  }
  int low = 0, high = 0;
  XDisplayKeycodes(display, &low, &high);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perCode);
  if (!map) return false;
  int spare = 0;
  // The map is flat, perCode symbols to a key: with low 8 and perCode 7, key 10 starts at index
  // 14. Zero can mean "none found" because X keycodes start at 8.
  for (int c = high; c >= low && spare == 0; --c) {
    bool empty = true;
    for (int i = 0; i < perCode && empty; ++i)
      empty = map[(c - low) * perCode + i] == NoSymbol;
    if (empty) spare = c;
  }
  XFree(map);
  if (spare == 0) return false;
  // Bound both plain and with Shift, so the key gives the symbol in either state and needs no
  // Shift of its own.
  KeySym both[2] = {keysym, keysym};
  XChangeKeyboardMapping(display, spare, 2, both, 1);
  XSync(display, False);
  *code = static_cast<KeyCode>(spare);
  *shifted = false;
  return true;
}

}  // namespace

bool Available() { return Connection() != nullptr; }

// As Qt scales its own windows' places (rounding each coordinate and the size).
QPoint ToDevice(QPoint global) {
  // On a screen at (1920, 0) with ratio 2, (2020, 50) lies (100, 50) from the corner and becomes
  // (2120, 100).
  QScreen* screen = ScreenOf(global);
  if (!screen) return global;
  const QPoint origin = screen->geometry().topLeft();
  return (global - origin) * screen->devicePixelRatio() + origin;
}

// A rectangle across two screens is scaled wholly by the ratio of the one holding its top left
// corner.
QRect ToDevice(const QRect& global) {
  QScreen* screen = ScreenOf(global.topLeft());
  if (!screen) return global;
  return QRect(ToDevice(global.topLeft()), global.size() * screen->devicePixelRatio());
}

// Rounding makes this an inexact inverse: at ratio 2 and origin 0, device x 101 gives 51, which
// ToDevice turns into 102.
QPoint FromDevice(QPoint device) {
  QScreen* screen = ScreenOfDevice(device);
  if (!screen) return device;
  const QPoint origin = screen->geometry().topLeft();
  return (device - origin) / screen->devicePixelRatio() + origin;
}

uint64_t DeepestWindowAt(QPoint global) {
  Display* display = Connection();
  if (!display) return 0;
  const Window root = DefaultRootWindow(display);
  const QPoint device = ToDevice(global);
  Window at = root;
  // Each round asks for the child of `at` under the same root point; the bound ends the descent
  // after 64 levels. With no child there, the root's own id is returned.
  for (int depth = 0; depth < 64; ++depth) {
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, root, at, device.x(), device.y(), &x, &y, &child) ||
        child == 0)
      break;
    at = child;
  }
  return at;
}

bool ScreenPlace(uint64_t window, QRect* place, bool* viewable) {
  Display* display = Connection();
  if (!display || window == 0) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  int x = 0, y = 0;
  Window child = 0;
  // The attributes' x and y are relative to the parent window, so the window's own corner is
  // translated to the root instead.
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
    return false;
  const QPoint topLeft = FromDevice(QPoint(x, y));
  QScreen* screen = ScreenOfDevice(QPoint(x, y));
  const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
  *place = QRect(topLeft, QSize(attributes.width, attributes.height) / ratio);
  *viewable = attributes.map_state == IsViewable;
  return true;
}

bool Placed(QWidget* window) {
  Display* display = Connection();
  if (!display || !window || !window->isVisible() || !window->isWindow()) return false;
  // internalWinId only reads the id, where winId would create a native window as a side effect.
  const WId id = window->internalWinId();
  if (id == 0) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable)
    return false;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
    return false;
  // Compared in device pixels, which avoids FromDevice's rounding: at ratio 2, a 300x200 window at
  // (100, 100) must be 600x400 at (200, 200).
  return QRect(x, y, attributes.width, attributes.height) ==
         ToDevice(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
}

bool WaitPlaced(QWidget* window, int timeoutMs) {
  if (!Available()) return false;
  QElapsedTimer clock;
  clock.start();
  while (!Placed(window)) {
    if (clock.elapsed() > timeoutMs) return false;
    // Handlers run inside this wait, so `window` must outlive it. A round takes events for up to
    // 20 ms, so the wait can overrun the timeout a little.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

bool MoveTo(QPoint global) {
  Display* display = Connection();
  if (!display) return false;
  const QPoint device = ToDevice(global);
  XTestFakeMotionEvent(display, -1, device.x(), device.y(), CurrentTime);
  XSync(display, False);
  return true;
}

bool PressAt(QPoint global) { return Button(global, true); }

bool ReleaseAt(QPoint global) { return Button(global, false); }

bool ClickAt(QPoint global) { return PressAt(global) && ReleaseAt(global); }

bool ClickWidget(QWidget* widget) {
  // mapToGlobal uses Qt's idea of the window's place; if the server had it elsewhere, the click
  // would miss the widget.
  if (!widget || !widget->isVisible() || !Placed(widget->window())) return false;
  return ClickAt(widget->mapToGlobal(widget->rect().center()));
}

bool PersonClick(QWidget* widget) {
  if (!widget || !widget->isVisible()) return false;
  // With a server there is no fallback to Qt's click, even when the window is not placed yet.
  if (Available()) return ClickWidget(widget);
  QTest::mouseClick(widget, Qt::LeftButton);
  return true;
}

bool TypeText(const QString& text) {
  Display* display = Connection();
  if (!display) return false;
  // UCS-4 keeps a character beyond U+FFFF whole: U+1F600 becomes keysym 0x0101F600, not two
  // surrogates.
  for (const uint ucs : text.toUcs4()) {
    KeySym keysym = NoSymbol;
    if (ucs == '\n') keysym = XK_Return;
    else if (ucs == '\t') keysym = XK_Tab;
    else if (ucs >= 0x20 && ucs < 0x7f) keysym = ucs;  // Latin keysyms are the code points
    else keysym = 0x01000000 + ucs;                    // the keysyms of Unicode characters
    KeyCode code = 0;
    bool shifted = false;
    // A failure here comes after the earlier characters were stroked, so a retry of the whole text
    // would repeat them.
    if (!KeyFor(display, keysym, &code, &shifted)) return false;
    Stroke(display, code, shifted);
  }
  XSync(display, False);
  return true;
}

bool TypeKey(const char* keysymName) {
  Display* display = Connection();
  if (!display) return false;
  const KeySym keysym = XStringToKeysym(keysymName);
  KeyCode code = 0;
  bool shifted = false;
  // An unknown name gives NoSymbol and stops here, before KeyFor could change the keymap.
  if (keysym == NoSymbol || !KeyFor(display, keysym, &code, &shifted)) return false;
  Stroke(display, code, shifted);
  XSync(display, False);
  return true;
}

}  // namespace x_input
