/*
 * Checks the size a picture's header claims before decoding its pixels.
 */
#include "courseware/picture_file.h"

#include <QImageReader>
#include <QString>

namespace {
constexpr qint64 kMaxPicturePixels = 16384LL * 16384LL;
}  // namespace

QImage ReadPictureFile(const std::wstring& path) {
  if (path.empty()) return QImage();
  QImageReader reader(QString::fromStdWString(path));
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  // Widening the first factor keeps the product from overflowing int; exactly 16384 x 16384 still
  // passes.
  if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels) return QImage();
  return reader.read();
}
