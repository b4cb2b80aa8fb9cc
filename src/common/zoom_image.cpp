/*
 * Makes scaled or re-encoded copies of pictures and tells a picture file's MIME type, turn and
 * fitted size. A ZoomImage is first given a size rule and an output path; Zoom then checks the
 * format, loads the picture upright, asks NeedZoom, lets CalcTargetSize fill the target fields and
 * passes the scaled pixels to SaveImage. The queries that need no pixels open a
 * WalkedPictureReader in header mode and must see ok() before they trust its reader. Writing goes
 * through SaveImage, which takes its encoder from GetEncoderFormat.
 */
#include "common/zoom_image.h"

#include "base/file_util.h"
#include "common/log.h"
#include "common/picture_file.h"

#include <QImageIOHandler>
#include <QImageWriter>
#include <QPainter>
#include <QString>

#include <cmath>

namespace {

QString ToQString(const std::wstring& text) { return QString::fromStdWString(text); }

// EXIF orientation of a reader's transformation (1 when upright).
int OrientationOf(QImageIOHandler::Transformations t) {
  // The flags are matched as one whole value, because Rotate180 is Mirror and Flip together and a
  // test of single bits would take the wrong case.
  switch (static_cast<int>(t)) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
  }
}

// Reads the image turned upright (or as stored); null on failure or when its structure is
// refused.
QImage ReadImage(const std::wstring& path, bool upright) {
  return upright ? ReadPictureFile(path) : ReadPictureAsStored(path);
}

}  // namespace

// Orientation 1 and values outside 2 to 8 give 0, so an unknown tag leaves the picture as it is.
int OrientationToRotateFlip(int orientation) {
  switch (orientation) {
    case 2: return 4;  // RotateNoneFlipX
    case 3: return 2;  // Rotate180FlipNone
    case 4: return 6;  // RotateNoneFlipY
    case 5: return 5;  // Rotate90FlipX
    case 6: return 1;  // Rotate90FlipNone
    case 7: return 7;  // Rotate270FlipX
    case 8: return 3;  // Rotate270FlipNone
    default: return 0;
  }
}

// Each size setter also selects the mode, so the last one called decides how Zoom works.
void ZoomImage::SetSize(bool area, int max_width, int max_height) {
  mode_ = kMaxSize;
  area_ = area;
  max_width_ = max_width;
  max_height_ = max_height;
}

void ZoomImage::SetScale(float scale) {
  mode_ = kScale;
  scale_ = scale;
}

void ZoomImage::SetTargetSize(int width, int height) {
  mode_ = kTargetSize;
  target_width_ = width;
  target_height_ = height;
}

void ZoomImage::SetOutputPath(const std::wstring& path) { output_path_ = path; }

bool ZoomImage::NeedZoom(int width, int height) const {
  switch (mode_) {
    case kTargetSize:
      return width != target_width_ || height != target_height_;
    case kScale:
      return scale_ != 1.0f;
    case kMaxSize:
      // The products are 64-bit since 50000 x 50000 already overflows an int. With the default
      // 1280 x 1280, a 2000 x 500 picture passes as an area (1,000,000 against 1,638,400) but is
      // too wide as a box.
      if (area_) return int64_t(width) * height > int64_t(max_width_) * max_height_;
      return width > max_width_ || height > max_height_;
    default:
      return false;
  }
}

// In kTargetSize mode the fields keep what SetTargetSize stored. The other modes overwrite them
// for each picture, so one object can serve several sources.
bool ZoomImage::CalcTargetSize(int width, int height) {
  if (mode_ == kScale) {
    target_width_ = static_cast<int>(width * scale_);
    target_height_ = static_cast<int>(height * scale_);
  } else if (mode_ == kMaxSize && width > 0 && height > 0) {
    // Solves for sides whose product is the allowed area and whose ratio is the picture's: 4000 x
    // 1000 with a 1280 x 1280 maximum gives 2560 x 640.
    if (area_) {
      const float a = static_cast<float>(max_height_) * static_cast<float>(max_width_);
      target_width_ = static_cast<int>(static_cast<float>(std::sqrt(double(a * width / height))));
      target_height_ = static_cast<int>(static_cast<float>(std::sqrt(double(a * height / width))));
    } else {
      // The smaller ratio keeps both sides inside the box: 2560 x 1920 into 1280 x 1280 takes 0.5
      // and gives 1280 x 960. A small picture would get a ratio above 1 and grow, which Zoom
      // prevents by asking NeedZoom first.
      const float ratio = std::min(static_cast<float>(max_width_) / width,
                                   static_cast<float>(max_height_) / height);
      target_width_ = static_cast<int>(width * ratio);
      target_height_ = static_cast<int>(height * ratio);
    }
  }
  return true;
}

bool ZoomImage::Zoom(const std::wstring& source, std::wstring mime_type) {
  if (!PathExists(source)) return false;
  if (mode_ == kNotSet || (mode_ == kTargetSize && (target_width_ <= 0 || target_height_ <= 0)) ||
      (mode_ == kScale && scale_ <= 1e-7f))
    return false;
  {
    // Settles the format ahead of the full read, so a GIF is turned away without being decoded.
    // The block ends this reader's life before ReadImage takes the file.
    WalkedPictureReader walked(ToQString(source), PictureRead::kHeader);
    if (!walked.ok()) return false;
    const QByteArray format = walked.reader().format();
    if (format.isEmpty() || format == "gif") return false;
  }
  const QImage image = ReadImage(source, true);
  if (image.isNull()) return false;
  // Tested on the upright size: a photo stored as 4000 x 3000 with a quarter turn counts as 3000 x
  // 4000. False here means nothing was written, and the caller can't tell it from a failure.
  if (!NeedZoom(image.width(), image.height())) return false;
  CalcTargetSize(image.width(), image.height());
  // The aspect ratio is ignored because CalcTargetSize has already kept it; only an exact target
  // size can stretch the picture.
  QImage scaled = image.convertToFormat(QImage::Format_ARGB32)
                      .scaled(target_width_, target_height_, Qt::IgnoreAspectRatio,
                              Qt::SmoothTransformation);
  if (scaled.isNull()) {
    LOG_MSG(L"ZoomImage Error: {0}")
        << (std::to_wstring(target_width_) + L"x" + std::to_wstring(target_height_));
  }
  return SaveImage(scaled, output_path_, mime_type, 95);
}

bool ZoomImage::SaveUnscaled(const std::wstring& source, std::wstring mime_type) {
  if (!PathExists(source)) return false;
  // Turned upright all the same: the copy is written without the source's Exif, and its
  // orientation would be lost, the photo reaching the peer lying on its side.
  const QImage image = ReadImage(source, true);
  if (image.isNull()) return false;
  return SaveImage(image, output_path_, mime_type, 95);
}

std::wstring ImageFormatToMimeType(const QByteArray& format) {
  // Lower-cased so that the case of the reader's name doesn't matter.
  const QByteArray f = format.toLower();
  if (f == "gif") return L"image/gif";
  if (f == "jpeg" || f == "jpg") return L"image/jpeg";
  if (f == "png") return L"image/png";
  if (f == "bmp") return L"image/bmp";
  return std::wstring();
}

std::wstring GetImageMimeType(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  WalkedPictureReader walked(ToQString(path), PictureRead::kHeader);
  QImageReader& reader = walked.reader();
  if (!walked.ok() || !reader.canRead()) {
    LOG_ERR(L"Image {0} error {1}") << path << static_cast<int>(reader.error());
    return std::wstring();
  }
  const QByteArray format = reader.format();
  if (format.isEmpty()) {
    LOG_ERR(L"Image {0} error {1}") << path << 0;
    return std::wstring();
  }
  return ImageFormatToMimeType(format);
}

// On failure both strings stay untouched. A readable file of another format empties mime but adds
// nothing to text.
void MimeTypeToExtension(const std::wstring& path, std::wstring& mime, std::wstring& text) {
  if (path.empty()) return;
  WalkedPictureReader walked(ToQString(path), PictureRead::kHeader);
  QImageReader& reader = walked.reader();
  if (!walked.ok() || !reader.canRead() || reader.format().isEmpty()) return;
  mime = ImageFormatToMimeType(reader.format());
  if (mime == L"image/gif") text += L".gif";
  else if (mime == L"image/jpeg") text += L".jpg";
  else if (mime == L"image/png") text += L".png";
  else if (mime == L"image/bmp") text += L".bmp";
}

bool GetEncoderFormat(const std::wstring& mime_type, QByteArray* format) {
  const QByteArray mime = ToQString(mime_type).toUtf8();
  if (!QImageWriter::supportedMimeTypes().contains(mime)) return false;
  const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(mime);
  if (formats.isEmpty()) return false;
  // A null format is allowed, for callers that only ask whether an encoder exists.
  if (format) *format = formats.first();
  return true;
}

bool SaveImage(const QImage& image, const std::wstring& path, std::wstring mime_type,
               int quality) {
  QByteArray format;
  // An unsupported MIME type ends here, before the output file is touched.
  if (!GetEncoderFormat(mime_type, &format)) return false;
  QImageWriter writer(ToQString(path), format);
  // The quality is a JPEG (and WebP) setting; for PNG it would turn compression off.
  if (format == "jpeg" || format == "jpg" || format == "webp") writer.setQuality(quality);
  if (!writer.write(image)) {
    LOG_MSG(L"SaveImage Error: {0}") << writer.errorString().toStdWString();
    return false;
  }
  return true;
}

// An unreadable file also gives 0, the same as an upright one.
int GetImageOrientationRotation(const std::wstring& path) {
  WalkedPictureReader walked(ToQString(path), PictureRead::kHeader);
  if (!walked.ok() || !walked.reader().canRead()) return 0;
  return OrientationToRotateFlip(OrientationOf(walked.turn()));
}

bool CalcFitSizeOf(int width, int height, int size[2], int box_width, int box_height) {
  size[0] = width;
  size[1] = height;
  // Avoids dividing by zero below; a box width of 200 gives 200 x 123.
  if (width == 0 || height == 0) {
    size[0] = box_width;
    size[1] = static_cast<int>(box_width * 0.618);
    return true;
  }
  // Only ever shrinks: 1600 x 1200 into 800 x 800 gives 800 x 600, while a picture that fits keeps
  // its size and returns false.
  if (width > box_width || height > box_height) {
    const double ratio = std::min(double(box_width) / width, double(box_height) / height);
    size[0] = static_cast<int>(width * ratio);
    size[1] = static_cast<int>(height * ratio);
    return true;
  }
  return false;
}

bool CalcFitSize(const std::wstring& path, int size[2], int box_width, int box_height) {
  if (path.empty() || !PathExists(path)) return false;
  const QImage image = ReadImage(path, true);
  // size is left unset on this path, so false alone doesn't mean it holds the picture's own size.
  if (image.isNull()) return false;
  return CalcFitSizeOf(image.width(), image.height(), size, box_width, box_height);
}

bool ZoomImageToFill(const std::wstring& source, const std::wstring& output, int width,
                     int height, std::wstring mime_type) {
  if (source.empty() || width <= 0 || height <= 0) return false;
  const QImage image = ReadImage(source, false);
  if (image.isNull()) return false;
  const float iw = static_cast<float>(image.width());
  const float ih = static_cast<float>(image.height());
  QRectF from;
  // Compares the aspect ratios by cross-multiplying. A picture wider than the target loses its
  // sides, otherwise its top and bottom: 400 x 200 into 100 x 100 has an excess of 200 and keeps
  // the 200 x 200 from x = 100.
  if (static_cast<float>(height) * iw > static_cast<float>(width) * ih) {
    const float excess = iw - static_cast<float>(width) * ih / static_cast<float>(height);
    from = QRectF(excess / 2, 0, iw - excess, ih);
  } else {
    const float excess = ih - static_cast<float>(height) * iw / static_cast<float>(width);
    from = QRectF(0, excess / 2, iw, ih - excess);
  }
  QImage target(width, height, QImage::Format_RGB32);
  // RGB32 has no alpha, so transparent parts of the picture come out black.
  target.fill(Qt::black);
  QPainter painter(&target);
  painter.drawImage(QRectF(0, 0, width, height), image, from);
  // Painting must be finished before SaveImage reads the target.
  painter.end();
  return SaveImage(target, output, mime_type, 100);
}

// Stretches to exactly this size. Zoom's result isn't passed on, and no file is written when the
// upright source already has the size.
void SaveJpegOfSize(const std::wstring& source, const std::wstring& output, int width,
                    int height) {
  ZoomImage zoom;
  zoom.SetTargetSize(width, height);
  zoom.SetOutputPath(output);
  zoom.Zoom(source, L"image/jpeg");
}
