// Feeds any bytes, as a file, to the picture walks and readers: the check, the header reads
// and a decode at a small size. What the check passes fits the pixel bound, what a decode
// gives has the size asked, and nothing crashes or reads out of bounds.
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/picture_file.h"
#include "common/walk_picture.h"

namespace {

QString TempPath() {
  return QString::fromStdString("/tmp/kmv_picture_fuzz_" + std::to_string(getpid()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  for (JpegWalkExtent extent : {JpegWalkExtent::kHeader, JpegWalkExtent::kWhole}) {
    const PictureWalk walk = WalkPicture(buffer, extent);
    if (buffer.pos() != 0) std::abort();
    for (const auto& range : walk.dropped)
      if (range.first < 8 || range.first >= qint64(size) || range.second < 12) std::abort();
  }
  const QString path = TempPath();
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 0;
    file.write(bytes);
  }
  const QSize declared = DecodablePictureSize(path);
  if (declared.isValid() && qint64(declared.width()) * declared.height() > kMaxPicturePixels)
    std::abort();
  {
    WalkedPictureReader header(path, PictureRead::kHeader);
    if (header.ok()) {
      header.reader().size();
      header.reader().transformation();
      header.reader().textKeys();
    }
  }
  // Decodes of at most a few megapixels keep the fuzzer's pace; larger ones are the bench's.
  if (declared.isValid() && qint64(declared.width()) * declared.height() <= (1 << 22)) {
    const QImage thumbnail = ReadPictureThumbnail(path.toStdWString(), QSize(24, 16));
    if (!thumbnail.isNull() && thumbnail.size() != QSize(24, 16)) std::abort();
    const QImage fitted = ReadPictureFitted(path.toStdWString(), 40, 40, Qt::KeepAspectRatio);
    if (!fitted.isNull() && fitted.size() != declared.scaled(40, 40, Qt::KeepAspectRatio))
      std::abort();
  }
  QFile::remove(path);
  return 0;
}
