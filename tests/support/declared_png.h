#pragma once

#include <zlib.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <string>

namespace testenv {

// Writes a whole, valid PNG of width x height black pixels (one bit each), so a file of
// a few kilobytes decodes to a picture of any size: the file a hostile peer sends.
inline bool WriteBlackPng(const QString& path, uint32_t width, uint32_t height) {
  auto be32 = [](QByteArray* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->append(char((v >> shift) & 0xFF));
  };
  auto chunk = [&be32](QByteArray* out, const char* type, const QByteArray& data) {
    be32(out, uint32_t(data.size()));
    QByteArray body(type, 4);
    body += data;
    out->append(body);
    be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                             uInt(body.size()))));
  };
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  be32(&header, width);
  be32(&header, height);
  header.append(char(1)).append(char(0)).append(char(0)).append(char(0)).append(char(0));
  chunk(&png, "IHDR", header);
  // One filter byte and width / 8 bytes of zeros per row, deflated row by row.
  const std::string row(1 + (width + 7) / 8, '\0');
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) return false;
  QByteArray compressed;
  char buffer[65536];
  for (uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    z.avail_in = last ? 0 : uInt(row.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof(buffer);
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(buffer, int(sizeof(buffer) - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk(&png, "IDAT", compressed);
  chunk(&png, "IEND", QByteArray());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

}  // namespace testenv
