#include "common/picture_file.h"

#include "common/log.h"
#include "common/walk_jpeg_segments.h"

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

// The picture decoded at `target` (or whole when it is not valid), once its header passed.
QImage Decode(QImageReader& reader, const QSize& declared, const QSize& target) {
  if (target.isValid()) reader.setScaledSize(target);
  CountDecode(declared);
  QImage image = reader.read();
  // A decoder that ignores the scaled size still gives the size asked for.
  if (target.isValid() && !image.isNull() && image.size() != target)
    image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return image;
}

}  // namespace

WalkedPictureReader::WalkedPictureReader(const QString& path, PictureRead extent)
    : file_(path), reader_(&file_) {
  reader_.setDecideFormatFromContent(true);
  if (path.isEmpty() || !file_.open(QIODevice::ReadOnly)) return;
  const JpegWalk walk = WalkJpegSegments(
      file_, extent == PictureRead::kHeader ? JpegWalkExtent::kHeader : JpegWalkExtent::kWhole);
  if (walk.verdict == JpegWalk::kRefused) {
    LOG_WAR(L"picture refused: {0} ({1} segments before the scan, {2} kept)")
        << walk.reason << walk.segments_before_scan
        << walk.kept_segments;
    file_.close();
    return;
  }
  ok_ = true;
}

QSize DecodablePictureSize(const QString& path) {
  WalkedPictureReader walked(path, PictureRead::kHeader);
  QSize size;
  if (!walked.ok() || !walked.reader().canRead() || !HeaderIsDecodable(walked.reader(), &size))
    return QSize();
  return size;
}

QImage ReadPictureFile(const std::wstring& path) {
  WalkedPictureReader walked(QString::fromStdWString(path), PictureRead::kWhole);
  QSize declared;
  if (!walked.ok() || !walked.reader().canRead() ||
      !HeaderIsDecodable(walked.reader(), &declared))
    return QImage();
  return Decode(walked.reader(), declared, QSize());
}

QImage ReadPictureThumbnail(const std::wstring& path, const QSize& size) {
  if (size.isEmpty()) return QImage();
  WalkedPictureReader walked(QString::fromStdWString(path), PictureRead::kWhole);
  QSize declared;
  if (!walked.ok() || !walked.reader().canRead() ||
      !HeaderIsDecodable(walked.reader(), &declared))
    return QImage();
  return Decode(walked.reader(), declared, size);
}

QImage ReadPictureFitted(const std::wstring& path, int width, int height,
                         Qt::AspectRatioMode mode) {
  WalkedPictureReader walked(QString::fromStdWString(path), PictureRead::kWhole);
  QSize declared;
  if (!walked.ok() || !walked.reader().canRead() ||
      !HeaderIsDecodable(walked.reader(), &declared))
    return QImage();
  const QSize target = declared.scaled(width, height, mode);
  if (target.isEmpty()) return QImage();
  return Decode(walked.reader(), declared, target);
}

int64_t LargePictureDecodesOnThisThread() { return large_decodes_on_thread; }
