#pragma once

#include <QRect>

class QWidget;

// The part of the widget's screen that windows may take (without panels and task
// bars); the primary screen's when the widget has none yet.
QRect AvailableScreenArea(const QWidget* widget);

// Moves a top-level widget the least that puts it inside its screen's available
// area (its top-left corner first when it is larger).
void KeepOnScreen(QWidget* widget);
