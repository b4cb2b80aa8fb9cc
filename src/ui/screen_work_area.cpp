/*
 * Answers both geometry queries from one static rectangle while a test has set a non-empty one,
 * and otherwise asks the primary screen afresh on each call, giving an empty rectangle without a
 * screen.
 */
#include "ui/screen_work_area.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QRect& TestArea() {
  static QRect area;
  return area;
}

QRect PrimaryAvailable() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

QRect ScreenWorkArea() { return TestArea().isEmpty() ? PrimaryAvailable() : TestArea(); }

QRect ScreenAvailableArea() { return ScreenWorkArea(); }

void SetScreenAreaForTesting(const QRect& area) { TestArea() = area; }
