#include "ui/window_compositing.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <QX11Info>

namespace {

std::function<bool()>& CheckForTesting() {
  static std::function<bool()> check;
  return check;
}

}  // namespace

bool IsWindowCompositingActive() {
  if (CheckForTesting()) return CheckForTesting()();
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    return QX11Info::isCompositingManagerRunning();
  return true;
}

void SetWindowCompositingCheckForTesting(std::function<bool()> check) {
  CheckForTesting() = std::move(check);
}

void SetRoundedWindowMask(QWidget* window, const QRect& rect, int radius) {
  if (!window) return;
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}
