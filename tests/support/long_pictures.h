#pragma once
// Whole pictures made as long as a test needs, so that a picture's end marker can be put
// at any distance from the file's end by appending bytes after it: the long parts are
// metadata any reader skips (comment segments in a JPEG, a text chunk in a PNG).

#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdint>

namespace testenv {

inline QByteArray EncodeSmallPicture(const char* format) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::darkRed);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// A whole JPEG of at least `bytes` bytes, ending in its end marker (FF D9).
inline QByteArray LongJpeg(int bytes) {
  const QByteArray jpeg = EncodeSmallPicture("JPG");
  QByteArray comments;
  while (jpeg.size() + comments.size() < bytes) {
    const int payload = std::min(65533, std::max(0, bytes - jpeg.size() - comments.size() - 4));
    comments += QByteArray("\xFF\xFE", 2);
    comments += char((payload + 2) >> 8);
    comments += char((payload + 2) & 0xFF);
    comments += QByteArray(payload, ' ');
  }
  return jpeg.left(2) + comments + jpeg.mid(2);
}

// A whole PNG of at least `bytes` bytes, ending in its IEND chunk.
inline QByteArray LongPng(int bytes) {
  const QByteArray png = EncodeSmallPicture("PNG");
  // After the signature (8) and the IHDR chunk (25).
  constexpr int kAfterHeader = 33;
  const int payload = std::max(0, bytes - png.size() - 12);
  QByteArray body("tEXt", 4);
  body += QByteArray("Comment", 8);  // keyword and its terminating zero
  body += QByteArray(std::max(0, payload - 8), ' ');
  QByteArray chunk;
  const auto be32 = [&chunk](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk += char((v >> shift) & 0xFF);
  };
  be32(uint32_t(body.size() - 4));
  chunk += body;
  be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
  return png.left(kAfterHeader) + chunk + png.mid(kAfterHeader);
}

// A whole JPEG of noise, `side` x `side` pixels at the best quality: a long picture (about
// 1.5 bytes a pixel) whose header is short, so that a reader finds its size at once.
inline QByteArray NoiseJpeg(int side) {
  QImage image(side, side, QImage::Format_RGB32);
  uint32_t state = 2463534242u;  // xorshift
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < side; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      line[x] = 0xFF000000u | (state & 0xFFFFFFu);
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 100);
  return bytes;
}

}  // namespace testenv
