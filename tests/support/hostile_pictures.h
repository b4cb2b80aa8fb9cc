#pragma once
// Picture files a peer or a server could send, made in the test itself, each beside the
// honest file of the same picture: a progressive JPEG whose last scan repeats, a PNG with
// compressed text before its pixels, a GIF whose screen is far larger than its frame, an
// icon whose entry holds a larger picture than it declares, an SVG (plain and gzipped), a
// PNG of 16 bits a channel. Large pictures of one colour are deflated row by row, so a
// file of 8192 x 8192 pixels takes a fraction of a second and little memory to make.

#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>

#include "support/jpeg_segments.h"

namespace hostile {

inline void Be32(QByteArray* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->append(char((v >> shift) & 0xFF));
}

inline void Le16(QByteArray* out, int v) {
  out->append(char(v & 0xFF));
  out->append(char((v >> 8) & 0xFF));
}

inline void Le32(QByteArray* out, uint32_t v) {
  Le16(out, int(v & 0xFFFF));
  Le16(out, int(v >> 16));
}

inline QByteArray PngChunk(const char* type, const QByteArray& data) {
  QByteArray out;
  Be32(&out, uint32_t(data.size()));
  QByteArray body(type, 4);
  body += data;
  out += body;
  Be32(&out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                            uInt(body.size()))));
  return out;
}

// `data` into the stream z has open, with `flush`, appended to out.
inline void DeflateInto(z_stream& z, const QByteArray& data, int flush, QByteArray* out) {
  char buffer[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = uInt(data.size());
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof(buffer);
    deflate(&z, flush);
    out->append(buffer, int(sizeof(buffer) - z.avail_out));
  } while (z.avail_out == 0);
}

// `rows` copies of `row` deflated (zlib, or gzip with `gzip`), one at a time.
inline QByteArray DeflateRepeated(const QByteArray& row, int64_t rows, bool gzip = false,
                                  int level = 6) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, gzip ? 15 + 16 : 15, 9, Z_DEFAULT_STRATEGY);
  QByteArray out;
  for (int64_t y = 0; y < rows; ++y) DeflateInto(z, row, Z_NO_FLUSH, &out);
  DeflateInto(z, QByteArray(), Z_FINISH, &out);
  deflateEnd(&z);
  return out;
}

// A whole PNG of one colour: `pixel` holds one pixel's bytes in the file's format
// (colour type 2 RGB, 6 RGBA; depth 8 or 16). `before_pixels` is put between the header
// and the pixel data.
inline QByteArray Png(int width, int height, int depth, int colour_type, const QByteArray& pixel,
                      const QByteArray& before_pixels = QByteArray()) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  Be32(&header, uint32_t(width));
  Be32(&header, uint32_t(height));
  header.append(char(depth)).append(char(colour_type)).append(char(0)).append(char(0));
  header.append(char(0));
  png += PngChunk("IHDR", header);
  png += before_pixels;
  const QByteArray row = QByteArray(1, '\0') + pixel.repeated(width);
  png += PngChunk("IDAT", DeflateRepeated(row, height));
  png += PngChunk("IEND", QByteArray());
  return png;
}

// `data` deflated raw (no zlib header) by a compressor of its own and flushed to a byte
// boundary without ending the stream: pieces made so can follow one another in one stream,
// none reaching back into another.
inline QByteArray DeflatePiece(const QByteArray& data, bool last = false) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  QByteArray out;
  DeflateInto(z, data, last ? Z_FINISH : Z_SYNC_FLUSH, &out);
  deflateEnd(&z);
  return out;
}

// Calls row(y, first_x, step_x, columns) for each row of a PNG's pixel data in the order
// they are stored: over the seven passes of its interlacing, or in one.
template <typename Row>
void ForEachPngRow(int width, int height, bool interlaced, Row row) {
  static const int kStartX[7] = {0, 4, 0, 2, 0, 1, 0};
  static const int kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
  static const int kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
  static const int kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const int sx = interlaced ? kStartX[pass] : 0, dx = interlaced ? kStepX[pass] : 1;
    const int sy = interlaced ? kStartY[pass] : 0, dy = interlaced ? kStepY[pass] : 1;
    if (sx >= width) continue;
    for (int y = sy; y < height; y += dy) row(y, sx, dx, (width - sx + dx - 1) / dx);
  }
}

// The rows of a one-colour picture as a PNG's pixel data holds them before deflating: a
// filter byte and `pixel` (whole bytes a pixel) for each pixel.
inline QByteArray PngRows(int width, int height, const QByteArray& pixel, bool interlaced) {
  QByteArray rows;
  ForEachPngRow(width, height, interlaced, [&](int, int, int, int columns) {
    rows += '\0';
    rows += pixel.repeated(columns);
  });
  return rows;
}

// A PNG of the picture's pixels at 8 bits a channel with alpha, interlaced or not, each
// row unfiltered: what Qt's writer cannot make (interlacing).
inline QByteArray PngOf(const QImage& picture, bool interlaced) {
  const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
  QByteArray rows;
  ForEachPngRow(rgba.width(), rgba.height(), interlaced, [&](int y, int sx, int dx, int) {
    rows += '\0';
    const uchar* line = rgba.constScanLine(y);
    for (int x = sx; x < rgba.width(); x += dx) rows.append(reinterpret_cast<const char*>(line + 4 * x), 4);
  });
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  Be32(&header, uint32_t(rgba.width()));
  Be32(&header, uint32_t(rgba.height()));
  header.append(char(8)).append(char(6)).append(char(0)).append(char(0));
  header.append(char(interlaced ? 1 : 0));
  png += PngChunk("IHDR", header);
  png += PngChunk("IDAT", DeflateRepeated(rows, 1));
  png += PngChunk("IEND", QByteArray());
  return png;
}

// A picture of noise over a gradient (so that averages of it are not all grey), in
// ARGB32, with random alpha when `alpha`.
inline QImage NoisePicture(QSize size, bool alpha, uint32_t seed) {
  uint32_t state = seed * 2654435761u + 1;
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      const uint32_t r = state ^ (state >> 13);
      line[x] = qRgba((x * 255 / size.width() + int(r & 0xFF) / 4) & 0xFF, int(r >> 8) & 0xFF,
                      (y * 255 / size.height() + int((r >> 16) & 0xFF) / 4) & 0xFF,
                      alpha ? int(r >> 24) : 255);
    }
  }
  return image;
}

// A PNG of one colour whose pixel data, in one deflate stream, goes on past the rows its
// header declares with `extra` zero bytes: a bomb behind an honest picture (`extra` 0 for
// the honest file itself). The zeros are one deflated piece repeated, so that a file that
// inflates to 30 GB takes moments to make; the stream's check sum is right. The data is
// cut into IDAT chunks of `chunk` bytes.
inline QByteArray PngBomb(int width, int height, int depth, int colour_type, const QByteArray& pixel,
                          int64_t extra, bool interlaced = false, int chunk = 1 << 16) {
  const QByteArray rows = PngRows(width, height, pixel, interlaced);
  QByteArray stream("\x78\xDA", 2);
  stream += DeflatePiece(rows);
  uLong sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(rows.constData()),
                      uInt(rows.size()));
  constexpr int64_t kPiece = 16 << 20;
  const QByteArray zeros(int(std::min<int64_t>(extra, kPiece)), '\0');
  const QByteArray piece = DeflatePiece(zeros);
  const uLong zeros_sum =
      adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
  int64_t left = extra;
  for (; left >= zeros.size() && left > 0; left -= zeros.size()) {
    stream += piece;
    sum = adler32_combine(sum, zeros_sum, z_off_t(zeros.size()));
  }
  if (left > 0) {
    const QByteArray rest(int(left), '\0');
    stream += DeflatePiece(rest);
    sum = adler32_combine(
        sum, adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(rest.constData()), uInt(left)),
        z_off_t(left));
  }
  stream += DeflatePiece(QByteArray(), true);
  Be32(&stream, uint32_t(sum));

  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  Be32(&header, uint32_t(width));
  Be32(&header, uint32_t(height));
  header.append(char(depth)).append(char(colour_type)).append(char(0)).append(char(0));
  header.append(char(interlaced ? 1 : 0));
  png += PngChunk("IHDR", header);
  if (colour_type == 3) png += PngChunk("PLTE", QByteArray("\x20\x40\x80\xFF\x00\x00", 6));
  png.reserve(png.size() + stream.size() + (stream.size() / chunk + 2) * 12);
  for (int at = 0; at < stream.size(); at += chunk) png += PngChunk("IDAT", stream.mid(at, chunk));
  png += PngChunk("IEND", QByteArray());
  return png;
}

// A red PNG of 8 bits a channel, opaque.
inline QByteArray RedPng(int width, int height, const QByteArray& before_pixels = QByteArray()) {
  return Png(width, height, 8, 2, QByteArray("\xFF\x00\x00", 3), before_pixels);
}

// A black PNG of one bit a pixel: a few kilobytes for any size.
inline QByteArray BlackPng(int width, int height) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  Be32(&header, uint32_t(width));
  Be32(&header, uint32_t(height));
  header.append(char(1)).append(char(0)).append(char(0)).append(char(0)).append(char(0));
  png += PngChunk("IHDR", header);
  png += PngChunk("IDAT", DeflateRepeated(QByteArray(1 + (width + 7) / 8, '\0'), height));
  png += PngChunk("IEND", QByteArray());
  return png;
}

// `count` compressed text chunks, each inflating to `inflated` bytes.
inline QByteArray CompressedText(int count, int inflated, const char* type = "zTXt") {
  QByteArray body("Comment", 7);
  body += '\0';
  if (QByteArray(type) == "iTXt") body += QByteArray("\x01\x00", 2) + QByteArray(2, '\0');
  else body += '\0';
  body += DeflateRepeated(QByteArray(4096, 'a'), inflated / 4096, false, 9);
  return PngChunk(type, body).repeated(count);
}

// A GIF of one `frame` x `frame` frame at the top left of a `screen_w` x `screen_h` screen.
inline QByteArray Gif(int screen_w, int screen_h, int frame = 1) {
  QByteArray gif("GIF89a", 6);
  Le16(&gif, screen_w);
  Le16(&gif, screen_h);
  gif += char(0x80);  // a global table of two colours
  gif += char(0);
  gif += char(0);
  gif += QByteArray("\xFF\x00\x00\x00\x00\xFF", 6);
  gif += char(0x2C);
  Le16(&gif, 0);
  Le16(&gif, 0);
  Le16(&gif, frame);
  Le16(&gif, frame);
  gif += char(0);
  // LZW with 2-bit codes: a clear code, then colour 0 for every pixel, then the end.
  // Codes are 3 bits wide; a clear before each pixel keeps them so.
  QByteArray data;
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](int code) {
    bits |= uint32_t(code) << count;
    count += 3;
    while (count >= 8) {
      data += char(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  for (int i = 0; i < frame * frame; ++i) {
    put(4);
    put(0);
  }
  put(5);
  if (count > 0) data += char(bits & 0xFF);
  gif += char(2);  // the minimum code size
  for (int at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    gif += char(block.size());
    gif += block;
  }
  gif += char(0);
  gif += char(0x3B);
  return gif;
}

// An icon of one entry declaring `declared` x `declared` (0 for 256) that holds `held`.
inline QByteArray Icon(int declared, const QByteArray& held) {
  QByteArray ico;
  Le16(&ico, 0);
  Le16(&ico, 1);
  Le16(&ico, 1);
  ico += char(declared);
  ico += char(declared);
  ico += char(0);
  ico += char(0);
  Le16(&ico, 1);
  Le16(&ico, 32);
  Le32(&ico, uint32_t(held.size()));
  Le32(&ico, 22);
  return ico + held;
}

// An SVG that draws a square of `side` pixels, as text or gzipped.
inline QByteArray Svg(int side, bool gzip) {
  const QByteArray text = QByteArray("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") +
                          QByteArray::number(side) + "\" height=\"" + QByteArray::number(side) +
                          "\"><rect width=\"100%\" height=\"100%\" fill=\"red\"/></svg>\n";
  return gzip ? DeflateRepeated(text, 1, true) : text;
}

using jpegtest::EncodeJpeg;

// A progressive JPEG of a page of few colours, as slides are: its last scans are a few
// bytes each, so that a thousand repeats of the last one make a file of a few hundred
// kilobytes at most (the hostile file is small; its decode is what costs).
inline QByteArray SlideJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(qRgb(240, 240, 250));
  for (int y = height * 3 / 10; y < height * 7 / 10; ++y)
    for (int x = width / 5; x < width * 4 / 5; ++x) image.setPixel(x, y, qRgb(30, 90, 200));
  return EncodeJpeg(image, 90, true);
}

// The JPEG with the last of its scans repeated `times` more times before its end marker.
inline QByteArray RepeatLastScan(const QByteArray& jpeg, int times) {
  int last_scan = -1;
  int at = 2;
  const auto byte = [&jpeg](int i) { return static_cast<unsigned char>(jpeg[i]); };
  while (at + 4 <= jpeg.size()) {
    if (byte(at) != 0xFF) return jpeg;
    const int marker = byte(at + 1);
    if (marker == 0xD9) break;
    const int length = (byte(at + 2) << 8) | byte(at + 3);
    if (marker != 0xDA) {
      at += 2 + length;
      continue;
    }
    last_scan = at;
    at += 2 + length;
    // The coded data runs to the next marker that is neither a stuffed zero nor a restart.
    while (at + 1 < jpeg.size() &&
           !(byte(at) == 0xFF && byte(at + 1) != 0 && (byte(at + 1) < 0xD0 || byte(at + 1) > 0xD7)))
      ++at;
  }
  if (last_scan < 0) return jpeg;
  return jpeg.left(at) + jpeg.mid(last_scan, at - last_scan).repeated(times) + jpeg.mid(at);
}

// How many scans the JPEG holds.
inline int ScanCount(const QByteArray& jpeg) {
  int scans = 0;
  for (int i = 0; i + 1 < jpeg.size(); ++i)
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xDA)
      ++scans;
  return scans;
}

inline QString Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
  return path;
}

}  // namespace hostile
