#pragma once
// How a widget's picture looks on its screen, for the tests that run at a scale of two
// too (QT_SCALE_FACTOR=2): a picture stretched from its own size has blurred, jagged
// edges there, one drawn at the screen's density is the vector drawing itself.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QWidget>

#include <cmath>
#include <cstdlib>

namespace drawn_picture {

// The mean difference per channel (0-255, premultiplied, alpha included) between the
// widget as it is drawn and the SVG at `svg` drawn straight at the pixels the widget
// covers, over the pixels either of them covers: the rim of a shape counts, where a
// stretched picture differs most. -1 when there is nothing to compare. The widget is drawn
// as on its screen, without the ground its window paints below it.
inline double DistanceFromVector(QWidget* widget, const QString& svg) {
  const qreal ratio = widget->devicePixelRatioF();
  QImage drawn(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
  drawn.setDevicePixelRatio(ratio);
  drawn.fill(Qt::transparent);
  widget->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
  QImage vector(drawn.size(), QImage::Format_ARGB32_Premultiplied);
  vector.fill(Qt::transparent);
  {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return -1;
    QPainter painter(&vector);
    renderer.render(&painter);
  }
  long long sum = 0;
  long long count = 0;
  for (int y = 0; y < vector.height(); ++y) {
    for (int x = 0; x < vector.width(); ++x) {
      const QRgb v = vector.pixel(x, y);
      const QRgb d = drawn.pixel(x, y);
      if (qAlpha(v) == 0 && qAlpha(d) == 0) continue;
      sum += std::abs(qRed(v) - qRed(d)) + std::abs(qGreen(v) - qGreen(d)) +
             std::abs(qBlue(v) - qBlue(d)) + std::abs(qAlpha(v) - qAlpha(d));
      ++count;
    }
  }
  return count == 0 ? -1 : static_cast<double>(sum) / (4.0 * count);
}

// A picture for a person to look at, when KMV_SCREEN_SHOTS names a folder: the whole
// screen where the platform grabs it (a display, xvfb-run's), else the window; named
// "<name>-<scale>x.png".
inline void Shot(QWidget* window, const QString& name) {
  const char* folder = std::getenv("KMV_SCREEN_SHOTS");
  if (!folder || !*folder) return;
  // What changed last is on the screen before the picture is taken.
  window->repaint();
  QCoreApplication::processEvents();
  QDir().mkpath(folder);
  QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  if (picture.isNull()) picture = window->grab().toImage();
  picture.save(QString("%1/%2-%3x.png").arg(folder, name).arg(window->devicePixelRatioF()));
}

}  // namespace drawn_picture
