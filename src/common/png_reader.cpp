#include "common/png_reader.h"

#include <png.h>

#include <QIODevice>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "common/smooth_shrink.h"

namespace {

// A chunk other than the pixel data is handed to libpng whole (its reader waits for all of
// it); none that makes pixels is larger than this (a palette takes 768 bytes).
constexpr uint32_t kMaxOtherChunkBytes = 1 << 20;
// The pixel data is handed over in pieces growing to this size, so that a picture whose
// rows end early in its data reads little past them.
constexpr qint64 kFirstPieceBytes = 8 << 10;
constexpr qint64 kLargestPieceBytes = 256 << 10;

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void Quiet(png_structp, png_const_charp) {}

void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// What the decode holds; it lives outside the reach of libpng's jumps.
struct Decoding {
  QSize target;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool interlaced = false;
  bool alpha = false;
  QImage image;  // the whole picture, unless it is shrunk as it comes
  std::unique_ptr<SmoothShrink> shrink;
  QImage row;                 // a row of straight alpha premultiplied on its way to the shrink
  std::vector<char> piece;          // bytes on their way to libpng
};

void OnInfo(png_structp png, png_infop info) {
  auto& d = *static_cast<Decoding*>(png_get_progressive_ptr(png));
  int depth = 0;
  int colour = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &d.width, &d.height, &depth, &colour, &interlace, nullptr, nullptr);
  d.alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  d.interlaced = interlace != PNG_INTERLACE_NONE;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!(colour & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(d.width) * 4) png_error(png, "row size");
  const QSize size(int(d.width), int(d.height));
  if (!d.interlaced && d.target.isValid() && SmoothShrink::Fits(size, d.target)) {
    d.shrink = std::make_unique<SmoothShrink>(size, d.target, d.alpha);
    if (!d.shrink->ok()) png_error(png, "memory");
    if (d.alpha) {
      d.row = QImage(int(d.width), 1, QImage::Format_ARGB32);
      if (d.row.isNull()) png_error(png, "memory");
    }
  } else {
    d.image = QImage(size, d.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (d.image.isNull()) png_error(png, "memory");
  }
}

void OnRow(png_structp png, png_bytep row, png_uint_32 number, int) {
  auto& d = *static_cast<Decoding*>(png_get_progressive_ptr(png));
  // A null row stands for a row the current pass has no pixels of.
  if (!row || number >= d.height) return;
  if (!d.shrink) {
    png_progressive_combine_row(png, d.image.scanLine(int(number)), row);
    return;
  }
  if (!d.alpha) {
    d.shrink->AddRow(reinterpret_cast<const QRgb*>(row));
    return;
  }
  // Premultiplied in place by Qt's own conversion, as Qt premultiplies a whole picture
  // before its smooth scaling.
  d.row.reinterpretAsFormat(QImage::Format_ARGB32);
  std::memcpy(d.row.bits(), row, size_t(d.width) * 4);
  d.row.convertTo(QImage::Format_ARGB32_Premultiplied);
  d.shrink->AddRow(reinterpret_cast<const QRgb*>(d.row.constBits()));
}

// Whether every row of the picture has come: the reader is past its last pass, or past
// the last row of a picture without passes.
bool Whole(png_structp png, const Decoding& d) {
  if (d.width == 0) return false;
  return d.interlaced ? png_get_current_pass_number(png) >= 7
                      : png_get_current_row_number(png) >= d.height;
}

uint32_t Be32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Whether libpng is given the chunk: those that make the pixels. Ancillary chunks (a
// lowercase first letter) change none, the transparency aside.
bool MakesPixels(const unsigned char* type) {
  return !(type[0] & 0x20) || std::memcmp(type, "tRNS", 4) == 0;
}

// Hands libpng the file's chunks from `device` up to `end` until the picture is whole.
// Nothing here may need destroying: libpng's errors jump out of it.
bool Feed(PngRead& read, QIODevice& device, qint64 end, Decoding& d) {
  if (setjmp(png_jmpbuf(read.png))) return false;
  png_set_progressive_read_fn(read.png, &d, OnInfo, OnRow, nullptr);
  unsigned char head[8];
  if (device.pos() + 8 > end || device.read(reinterpret_cast<char*>(head), 8) != 8 ||
      std::memcmp(head, kSignature, 8) != 0)
    return false;
  png_process_data(read.png, read.info, head, 8);
  qint64 piece = kFirstPieceBytes;
  while (!Whole(read.png, d)) {
    if (device.pos() + 8 > end || device.read(reinterpret_cast<char*>(head), 8) != 8)
      return false;
    const uint32_t length = Be32(head);
    if (length > 0x7FFFFFFFu) return false;
    const unsigned char* type = head + 4;
    const qint64 rest = qint64(length) + 4;  // the body and its check
    if (device.pos() + rest > end) return false;
    if (!MakesPixels(type)) {
      if (!device.seek(device.pos() + rest)) return false;
      continue;
    }
    const bool pixels = std::memcmp(type, "IDAT", 4) == 0;
    if (!pixels && length > kMaxOtherChunkBytes) return false;
    png_process_data(read.png, read.info, head, 8);
    for (qint64 left = rest; left > 0 && !Whole(read.png, d);) {
      const qint64 n = pixels ? std::min(left, piece) : left;
      d.piece.resize(size_t(n));
      if (device.read(d.piece.data(), n) != n) return false;
      png_process_data(read.png, read.info, reinterpret_cast<png_bytep>(d.piece.data()),
                       size_t(n));
      left -= n;
      if (pixels) piece = std::min(piece * 2, kLargestPieceBytes);
    }
  }
  return true;
}

}  // namespace

QImage ReadPngBounded(QIODevice& device, const QSize& target, qint64 length) {
  PngRead read;
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  if (!read.png) return QImage();
  read.info = png_create_info_struct(read.png);
  if (!read.info) return QImage();
  Decoding d;
  d.target = target.isValid() && !target.isEmpty() ? target : QSize();
  const qint64 end = length < 0 ? device.size() : device.pos() + length;
  if (!Feed(read, device, end, d)) return QImage();
  if (d.shrink) return d.shrink->Take();
  QImage image = std::move(d.image);
  // Premultiplied in place: a smooth scale of straight alpha would make a premultiplied
  // copy of the whole picture first.
  if (image.hasAlphaChannel()) image.convertTo(QImage::Format_ARGB32_Premultiplied);
  if (d.target.isValid() && image.size() != d.target)
    image = image.scaled(d.target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

qint64 PngDecodeBytes(const QSize& size, bool interlaced, const QSize& target) {
  const qint64 shown = target.isValid() ? qint64(target.width()) * target.height() * 4 : 0;
  if (!interlaced && SmoothShrink::Fits(size, target)) {
    // libpng's rows at up to 8 bytes a pixel (the row and the one before it) and the
    // premultiplied row.
    const qint64 rows = qint64(size.width()) * (2 * 8 + 4);
    return shown + SmoothShrink::HeldBytes(size, target) + rows + kLargestPieceBytes;
  }
  const qint64 whole = qint64(size.width()) * size.height() * 4;
  return whole + (target.isValid() && target != size ? shown : 0);
}
