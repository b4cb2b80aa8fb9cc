#pragma once

#include <functional>

class QWidget;

// Runs `work` once on the UI thread, just after `widget` (or any widget inside it) has
// been painted for the first time and that paint has reached the screen. Work that the
// first picture does not need (network start-up, libraries loaded for later) waits for
// it, so that the window appears as early as it can. Never runs when the widget is
// destroyed before its first paint.
void RunAfterFirstPaint(QWidget* widget, std::function<void()> work);
