#pragma once

#include <QRect>

// The screen geometry that windows fit or place themselves in (the image tools, the
// missed-call notice), behind one seam so that every path runs headless with a chosen
// screen:
// - the work area: the desktop without its panels and task bars;
// - the available area: the primary screen's available geometry.
// On this platform both are the primary screen's available geometry.
QRect ScreenWorkArea();
QRect ScreenAvailableArea();

// Tests set both areas; an empty rectangle returns to the real screen.
void SetScreenAreaForTesting(const QRect& area);
