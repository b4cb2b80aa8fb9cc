#pragma once

#include <functional>
#include <initializer_list>

class QRegion;
class QWidget;

// Whether the windowing system blends translucent windows with what lies below
// them. On X11 that takes a compositing manager; without one a translucent window
// shows black where it is transparent. Wayland and the off-screen platform always
// blend.
bool IsWindowCompositingActive();

// Makes IsWindowCompositingActive answer `check()` (tests force either answer); an
// empty function restores the real check.
void SetWindowCompositingCheckForTesting(std::function<bool()> check);

// The visible part of a frameless window, in window coordinates.
using WindowShape = std::function<QRegion()>;

// The one way a frameless window gets see-through parts. Where windows are composited
// the window becomes translucent and `shape` is never used. Elsewhere the window stays
// opaque and is cut to `shape()`, computed again (layouts settled first) whenever the
// window is shown or it or a watched widget is resized or moved, so it never shows
// black margins. `watched` are the widgets the shape is made of. Returns whether the
// window is translucent. Call once, before the window is first shown.
bool MakeTranslucentWindow(QWidget* window, WindowShape shape,
                           std::initializer_list<QWidget*> watched = {});

// The same for the usual look: a card (a descendant of `window`) with rounded corners
// of `radius`, and optionally an arrow label above it pointing up (a triangle over the
// label's rectangle with its tip at the top centre).
bool MakeTranslucentCardWindow(QWidget* window, QWidget* card, int radius,
                               QWidget* arrow = nullptr);

// Cuts an opaque window to its shape now (after it was resized while hidden, when no
// resize event arrives until it is shown); nothing for a translucent window.
void UpdateWindowShape(QWidget* window);

// The region of such a card (and arrow), in window coordinates.
QRegion RoundedCardRegion(QWidget* window, QWidget* card, int radius, QWidget* arrow = nullptr);
