#pragma once
// A person's mouse and keyboard as the X server delivers them: the pointer moved to a
// screen point and its button pressed there, keys typed into whatever window has the
// focus, through the server's XTest extension. Qt's own test events (QTest::mouseClick)
// go straight to the widget named, whatever lies over it on the screen; these go to the
// window the server finds under the point, as a person's click does, so a native window
// lying over a control takes them.
//
// The events are sent on a connection of their own and reach the program's windows
// through its event loop: a caller waits on the state the click should bring. Without an
// X display (the offscreen platform) nothing is available and every call returns false.
// UI thread only.
//
// Points and places are Qt's, in device-independent pixels (what mapToGlobal gives), at
// any scale: the server counts in device pixels, twice as many on a screen scaled by two
// (QT_SCALE_FACTOR=2), and each call converts at the screen the point lies on, as Qt
// does for its own windows.
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

class QWidget;

namespace x_input {

// The program's windows are on an X server that has the XTest extension.
bool Available();

// The X window id of the deepest mapped window at a screen point, as the server finds it
// (descending from the root through the children that contain the point); 0 when none.
uint64_t DeepestWindowAt(QPoint global);

// Where the server has the X window `window` on the screen (in Qt's points, rounded as Qt
// rounds), and whether it is viewable (mapped, with every ancestor mapped); false for an
// unknown window.
bool ScreenPlace(uint64_t window, QRect* place, bool* viewable);

// The top-level window `window` is mapped and the server has it where Qt has it, to the
// device pixel (without a window manager, a window's place settles only after its first
// configure).
bool Placed(QWidget* window);
// Waits, running the event loop, until Placed(window), at most `timeoutMs`.
bool WaitPlaced(QWidget* window, int timeoutMs);

// A point or a place of Qt's screen in the server's device pixels, and back.
QPoint ToDevice(QPoint global);
QRect ToDevice(const QRect& global);
QPoint FromDevice(QPoint device);

// The pointer moved to `global`, and the left button pressed and/or released there.
bool MoveTo(QPoint global);
bool PressAt(QPoint global);
bool ReleaseAt(QPoint global);
bool ClickAt(QPoint global);

// A left click at the centre of a shown widget, once its window is placed; false (and no
// click) otherwise, so that a caller driven by a timer tries again on its next tick.
bool ClickWidget(QWidget* widget);

// A left click on a shown widget as a person makes it: through the X server where the
// program runs on one (ClickWidget: false until the window is placed), else Qt's test
// click on the widget. False for a missing or hidden widget.
bool PersonClick(QWidget* widget);

// Types `text` into the window that has the keyboard: ASCII through the server's keymap,
// other characters through a spare key bound to them for the stroke.
bool TypeText(const QString& text);
// One stroke of a named key: "Return", "BackSpace", "Tab" (an X keysym name).
bool TypeKey(const char* keysymName);

}  // namespace x_input
