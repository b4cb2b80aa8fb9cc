#include "common/picture_file.h"

#include <QImageReader>

#include "common/log.h"

namespace {

thread_local int64_t large_decodes_on_thread = 0;

void CountDecode(const QSize& declared) {
  if (qint64(declared.width()) * declared.height() >= kLargePicturePixels)
    ++large_decodes_on_thread;
}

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
  QSize size;
  if (!reader.canRead() || !HeaderIsDecodable(reader, &size)) return QImage();
  CountDecode(size);
  return reader.read();
}

QImage ReadPictureThumbnail(const std::wstring& path, const QSize& size) {
  if (path.empty() || size.isEmpty()) return QImage();
  QImageReader reader(QString::fromStdWString(path));
  reader.setDecideFormatFromContent(true);
  QSize declared;
  if (!reader.canRead() || !HeaderIsDecodable(reader, &declared)) return QImage();
  reader.setScaledSize(size);
  CountDecode(declared);
  QImage image = reader.read();
  // A decoder that ignores the scaled size still gives the size asked for.
  if (!image.isNull() && image.size() != size)
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return image;
}

int64_t LargePictureDecodesOnThisThread() { return large_decodes_on_thread; }
