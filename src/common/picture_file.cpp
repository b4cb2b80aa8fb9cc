#include "common/picture_file.h"

#include <QImageReader>

#include "common/log.h"

namespace {

// The reader must already have read the header; false when it declares nothing usable.
bool HeaderIsDecodable(QImageReader& reader, QSize* size) {
  const QSize declared = reader.size();
  if (!declared.isValid() || declared.isEmpty() ||
      qint64(declared.width()) * declared.height() > kMaxPicturePixels) {
    LOG_WAR(L"picture refused: declared {0} x {1}") << declared.width() << declared.height();
    return false;
  }
  if (size) *size = declared;
  return true;
}

}  // namespace

QSize DecodablePictureSize(const QString& path) {
  if (path.isEmpty()) return QSize();
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  QSize size;
  if (!reader.canRead() || !HeaderIsDecodable(reader, &size)) return QSize();
  return size;
}

QImage ReadPictureFile(const std::wstring& path) {
  if (path.empty()) return QImage();
  QImageReader reader(QString::fromStdWString(path));
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead() || !HeaderIsDecodable(reader, nullptr)) return QImage();
  return reader.read();
}

QImage ReadPictureThumbnail(const std::wstring& path, const QSize& size) {
  if (path.empty() || size.isEmpty()) return QImage();
  QImageReader reader(QString::fromStdWString(path));
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead() || !HeaderIsDecodable(reader, nullptr)) return QImage();
  reader.setScaledSize(size);
  QImage image = reader.read();
  // A decoder that ignores the scaled size still gives the size asked for.
  if (!image.isNull() && image.size() != size)
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return image;
}
