#pragma once

#include <functional>

class QRect;
class QWidget;

// Whether the windowing system blends translucent windows with what lies below
// them. On X11 that takes a compositing manager; without one a translucent window
// shows black where it is transparent. Wayland and the off-screen platform always
// blend.
bool IsWindowCompositingActive();

// Makes IsWindowCompositingActive answer `check()` (tests force either answer); an
// empty function restores the real check.
void SetWindowCompositingCheckForTesting(std::function<bool()> check);

// Cuts a window to the rounded rectangle (window coordinates): the opaque stand-in
// for a translucent window's rounded card when nothing composites.
void SetRoundedWindowMask(QWidget* window, const QRect& rect, int radius);
