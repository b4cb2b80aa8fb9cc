/*
 * Finds the screen area open to windows and clamps a window's position into it.
 */
#include "ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect AvailableScreenArea(const QWidget* widget) {
  QScreen* screen = widget ? widget->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void KeepOnScreen(QWidget* widget) {
  const QRect area = AvailableScreenArea(widget);
  if (!widget || area.isEmpty()) return;
  // QRect::right() is left + width - 1, hence the + 1: on a 1920 pixel wide area at 0, a 400 wide
  // window at 1800 moves to 1520. The outer max lets the left edge win when the window is wider.
  const int x = std::max(area.left(), std::min(widget->x(), area.right() + 1 - widget->width()));
  const int y = std::max(area.top(), std::min(widget->y(), area.bottom() + 1 - widget->height()));
  widget->move(x, y);
}
