#include "common/png_reader.h"

#include <png.h>

#include <QIODevice>

#include <csetjmp>
#include <vector>

namespace {

void ReadFromDevice(png_structp png, png_bytep data, size_t length) {
  auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
  if (device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
    png_error(png, "cut");
}

void Quiet(png_structp, png_const_charp) {}

void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Holds the decoder's state for one read; the image is kept outside of the jump's reach.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool Decode(PngRead& read, QIODevice& device, QImage& image,
            std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(read.png))) return false;
  png_set_read_fn(read.png, &device, ReadFromDevice);
  // Never inflated: compressed text and the colour profile, which nothing shown uses.
  static const png_byte kPassedOver[] = "zTXt\0iTXt\0iCCP\0tEXt";
  png_set_keep_unknown_chunks(read.png, PNG_HANDLE_CHUNK_NEVER, kPassedOver, 4);
  png_read_info(read.png, read.info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colour = 0;
  png_get_IHDR(read.png, read.info, &width, &height, &depth, &colour, nullptr, nullptr,
               nullptr);
  const bool alpha =
      (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(read.png, read.info, PNG_INFO_tRNS);
  png_set_expand(read.png);
  png_set_strip_16(read.png);
  png_set_gray_to_rgb(read.png);
  png_set_bgr(read.png);
  if (!(colour & PNG_COLOR_MASK_ALPHA)) png_set_filler(read.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(read.png);
  png_read_update_info(read.png, read.info);
  if (png_get_rowbytes(read.png, read.info) != size_t(width) * 4) return false;
  image = QImage(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return false;
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.scanLine(int(y));
  png_read_image(read.png, rows.data());
  return true;
}

}  // namespace

QImage ReadPngBounded(QIODevice& device, const QSize& target) {
  PngRead read;
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  if (!read.png) return QImage();
  read.info = png_create_info_struct(read.png);
  if (!read.info) return QImage();
  QImage image;
  std::vector<png_bytep> rows;
  if (!Decode(read, device, image, rows)) return QImage();
  // Premultiplied in place: a smooth scale of straight alpha would make a premultiplied
  // copy of the whole picture first.
  if (image.hasAlphaChannel()) image.convertTo(QImage::Format_ARGB32_Premultiplied);
  if (target.isValid() && !target.isEmpty() && image.size() != target)
    image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}
