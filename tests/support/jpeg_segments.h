#pragma once
// JPEG files put together segment by segment: honest ones as cameras and editors write
// them (Exif with a thumbnail, XMP, ICC profiles in several chunks, restart markers, fill
// bytes, progressive scans) and floods of segments no writer makes.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace jpegtest {

// One segment: marker, length, body.
inline QByteArray Segment(int marker, const QByteArray& body) {
  QByteArray s;
  s += char(0xFF);
  s += char(marker);
  const int length = body.size() + 2;
  s += char(length >> 8);
  s += char(length & 0xFF);
  return s + body;
}

// `count` empty segments of `marker` (4 bytes each).
inline QByteArray EmptySegments(int marker, int count) {
  QByteArray one;
  one += char(0xFF);
  one += char(marker);
  one += char(0);
  one += char(2);
  return one.repeated(count);
}

// The picture as Qt's writer encodes it (JFIF, tables, one or more scans).
inline QByteArray EncodeJpeg(const QImage& image, int quality, bool progressive,
                             bool optimized = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(progressive);
  writer.setOptimizedWrite(optimized);
  writer.write(image);
  return bytes;
}

// A colourful picture as Qt's writer encodes it.
inline QByteArray Encoded(int width, int height, bool progressive = false, bool optimized = false,
                          int quality = 90) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb((x * 255) / std::max(1, width - 1),
                                (y * 255) / std::max(1, height - 1), (x * y) % 256));
  return EncodeJpeg(image, quality, progressive, optimized);
}

// `segments` put right after the start marker.
inline QByteArray AfterStart(const QByteArray& jpeg, const QByteArray& segments) {
  return jpeg.left(2) + segments + jpeg.mid(2);
}

// `segments` put right before the end marker (after the last scan).
inline QByteArray BeforeEnd(const QByteArray& jpeg, const QByteArray& segments) {
  return jpeg.left(jpeg.size() - 2) + segments + jpeg.right(2);
}

// `segments` put before the last scan's header (between scans when there are several).
inline QByteArray BeforeLastScan(const QByteArray& jpeg, const QByteArray& segments) {
  const int sos = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
  return jpeg.left(sos) + segments + jpeg.mid(sos);
}

// The offsets of the markers of the segments before the first scan and of the end marker.
inline QList<int> HeaderMarkerOffsets(const QByteArray& jpeg) {
  QList<int> offsets;
  int at = 2;
  while (at + 4 <= jpeg.size()) {
    const int marker = static_cast<unsigned char>(jpeg[at + 1]);
    offsets << at;
    if (marker == 0xDA) break;
    at += 2 + ((static_cast<unsigned char>(jpeg[at + 2]) << 8) |
               static_cast<unsigned char>(jpeg[at + 3]));
  }
  offsets << jpeg.size() - 2;
  return offsets;
}

// `fill` 0xFF fill bytes before every marker of the header and before the end marker.
inline QByteArray WithFillBytes(const QByteArray& jpeg, int fill) {
  QByteArray out = jpeg;
  const QList<int> offsets = HeaderMarkerOffsets(jpeg);
  for (int i = offsets.size() - 1; i >= 0; --i) out.insert(offsets[i], QByteArray(fill, '\xFF'));
  return out;
}

inline void Put16(QByteArray& b, int v, bool little) {
  if (little) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
  } else {
    b += char((v >> 8) & 0xFF);
    b += char(v & 0xFF);
  }
}
inline void Put32(QByteArray& b, quint32 v, bool little) {
  Put16(b, little ? int(v & 0xFFFF) : int(v >> 16), little);
  Put16(b, little ? int(v >> 16) : int(v & 0xFFFF), little);
}

// A camera's Exif segment: orientation, maker, time, and a JPEG thumbnail in IFD1.
inline QByteArray ExifSegment(int orientation, const QByteArray& thumbnail) {
  const bool le = true;
  QByteArray tiff("II*\0", 4);
  Put32(tiff, 8, le);  // IFD0 right after the header
  const QByteArray make("Canon\0", 6);
  const QByteArray time("2024:05:01 10:20:30\0", 20);
  // IFD0: orientation, make, date, next IFD; the values after it.
  const int ifd0_entries = 3;
  const int ifd0_size = 2 + ifd0_entries * 12 + 4;
  const int make_at = 8 + ifd0_size;
  const int time_at = make_at + make.size();
  const int ifd1_at = time_at + time.size();
  const int ifd1_size = 2 + 2 * 12 + 4;
  const int thumb_at = ifd1_at + ifd1_size;
  Put16(tiff, ifd0_entries, le);
  Put16(tiff, 0x0112, le), Put16(tiff, 3, le), Put32(tiff, 1, le), Put16(tiff, orientation, le),
      Put16(tiff, 0, le);
  Put16(tiff, 0x010F, le), Put16(tiff, 2, le), Put32(tiff, make.size(), le),
      Put32(tiff, make_at, le);
  Put16(tiff, 0x0132, le), Put16(tiff, 2, le), Put32(tiff, time.size(), le),
      Put32(tiff, time_at, le);
  Put32(tiff, ifd1_at, le);
  tiff += make;
  tiff += time;
  Put16(tiff, 2, le);
  Put16(tiff, 0x0201, le), Put16(tiff, 4, le), Put32(tiff, 1, le), Put32(tiff, thumb_at, le);
  Put16(tiff, 0x0202, le), Put16(tiff, 4, le), Put32(tiff, 1, le),
      Put32(tiff, thumbnail.size(), le);
  Put32(tiff, 0, le);
  tiff += thumbnail;
  return Segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

inline QByteArray XmpSegment() {
  return Segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
                           "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>");
}

// Extended XMP: `chunks` APP1 segments of `chunk` bytes each.
inline QByteArray ExtendedXmpSegments(int chunks, int chunk) {
  QByteArray out;
  const QByteArray guid(32, 'A');
  for (int i = 0; i < chunks; ++i) {
    QByteArray body("http://ns.adobe.com/xmp/extension/\0", 35);
    body += guid;
    Put32(body, quint32(chunks * chunk), false);
    Put32(body, quint32(i * chunk), false);
    body += QByteArray(chunk, char('a' + i % 26));
    out += Segment(0xE1, body);
  }
  return out;
}

// An ICC profile in APP2 chunks of at most `chunk` bytes.
inline QByteArray IccSegments(const QByteArray& profile, int chunk) {
  const int count = (profile.size() + chunk - 1) / chunk;
  QByteArray out;
  for (int i = 0; i < count; ++i) {
    QByteArray body("ICC_PROFILE\0", 12);
    body += char(i + 1);
    body += char(count);
    body += profile.mid(i * chunk, chunk);
    out += Segment(0xE2, body);
  }
  return out;
}

inline QByteArray SrgbProfile() { return QColorSpace(QColorSpace::SRgb).iccProfile(); }

// A multi-picture index segment (phones write one before the second picture).
inline QByteArray MpfSegment() {
  return Segment(0xE2, QByteArray("MPF\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20));
}

// A grey picture in 8 x 8 blocks, each block its own restart interval: a restart marker
// (with `fill` fill bytes before it) between every two blocks. Tables of one code each:
// every block is DC difference 0 (mid grey) and the end of its block.
inline QByteArray RestartJpeg(int blocks_wide, int blocks_high, int fill) {
  QByteArray out("\xFF\xD8", 2);
  out += Segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));
  QByteArray sof;
  sof += char(8);
  Put16(sof, blocks_high * 8, false);
  Put16(sof, blocks_wide * 8, false);
  sof += char(1);
  sof += char(1), sof += char(0x11), sof += char(0);
  out += Segment(0xC0, sof);
  QByteArray one_code(16, '\0');
  one_code[0] = 1;
  out += Segment(0xC4, QByteArray(1, '\x00') + one_code + QByteArray(1, '\x00'));
  out += Segment(0xC4, QByteArray(1, '\x10') + one_code + QByteArray(1, '\x00'));
  QByteArray dri;
  Put16(dri, 1, false);
  out += Segment(0xDD, dri);
  out += Segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
  const int blocks = blocks_wide * blocks_high;
  for (int i = 0; i < blocks; ++i) {
    out += char(0x3F);  // "0" (DC 0), "0" (end of block), padded with ones
    if (i + 1 < blocks) {
      out += QByteArray(fill, '\xFF');
      out += char(0xFF);
      out += char(0xD0 + i % 8);
    }
  }
  out += QByteArray("\xFF\xD9", 2);
  return out;
}


// A picture of four coloured quarters, as it is to be seen: red at the top left, green at
// the top right, blue at the bottom left, yellow at the bottom right.
inline QRgb QuarterColour(bool right, bool bottom) {
  return bottom ? (right ? qRgb(230, 220, 0) : qRgb(0, 0, 230))
                : (right ? qRgb(0, 200, 0) : qRgb(230, 0, 0));
}

// Whether `image` shows the four quarters upright: each quarter's middle within a JPEG's
// error of its colour.
inline bool ShowsQuartersUpright(const QImage& image) {
  if (image.isNull()) return false;
  for (int q = 0; q < 4; ++q) {
    const bool right = q & 1;
    const bool bottom = q & 2;
    const QColor seen(image.pixel((right ? 3 : 1) * image.width() / 4,
                                  (bottom ? 3 : 1) * image.height() / 4));
    const QColor meant(QuarterColour(right, bottom));
    if (std::abs(seen.red() - meant.red()) > 40 || std::abs(seen.green() - meant.green()) > 40 ||
        std::abs(seen.blue() - meant.blue()) > 40)
      return false;
  }
  return true;
}

// A JPEG whose Exif orientation (1 to 8) turns what it stores into the quarters picture
// of `width` x `height` upright: a camera's photo taken on its side (6, 8), upside down
// (3), or mirrored by a front camera (2, 4, 5, 7).
inline QByteArray OrientedQuarters(int orientation, int width, int height) {
  const bool sideways = orientation >= 5;
  const int sw = sideways ? height : width;  // as stored
  const int sh = sideways ? width : height;
  QImage stored(sw, sh, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Where the upright pixel (x, y) is stored.
      int sx = x;
      int sy = y;
      switch (orientation) {
        case 2: sx = sw - 1 - x; break;
        case 3: sx = sw - 1 - x; sy = sh - 1 - y; break;
        case 4: sy = sh - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = sh - 1 - x; break;
        case 7: sx = sw - 1 - y; sy = sh - 1 - x; break;
        case 8: sx = sw - 1 - y; sy = x; break;
        default: break;
      }
      stored.setPixel(sx, sy, QuarterColour(x >= width / 2, y >= height / 2));
    }
  }
  return AfterStart(EncodeJpeg(stored, 92, false),
                    ExifSegment(orientation, Encoded(16, 12, false, false, 70)));
}

}  // namespace jpegtest
