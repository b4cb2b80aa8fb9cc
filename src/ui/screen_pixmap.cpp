#include "ui/screen_pixmap.h"

#include <QImage>
#include <QImageReader>
#include <QtMath>

namespace ui {

namespace {
QSize Pixels(const QSize& points, qreal ratio) {
  return QSize(qCeil(points.width() * ratio), qCeil(points.height() * ratio));
}
}  // namespace

QPixmap ScreenPixmap(const QSize& size, qreal ratio) {
  QPixmap pixmap(Pixels(size, ratio));
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QPixmap ScreenPicture(const QString& path, qreal ratio, const QSize& size) {
  QImageReader reader(path);
  const QSize points = size.isEmpty() ? reader.size() : size;
  if (points.isEmpty()) return QPixmap();
  // An SVG is drawn at the size asked for; other pictures are scaled after they are read.
  reader.setScaledSize(Pixels(points, ratio));
  QImage image = reader.read();
  if (image.isNull()) return QPixmap();
  image.setDevicePixelRatio(ratio);
  return QPixmap::fromImage(image);
}

}  // namespace ui
