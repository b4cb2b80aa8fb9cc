#include "common/walk_picture.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

#include "common/block_reader.h"
#include "common/png_reader.h"

namespace {

uint32_t Be32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
int Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

PictureFormat FormatOf(const unsigned char* head, int n) {
  if (n >= 2 && head[0] == 0xFF && head[1] == 0xD8) return PictureFormat::kJpeg;
  if (n >= 8 && std::memcmp(head, kPngSignature, 8) == 0) return PictureFormat::kPng;
  if (n >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
    return PictureFormat::kGif;
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') return PictureFormat::kBmp;
  if (n >= 6 && head[0] == 0 && head[1] == 0 && (head[2] == 1 || head[2] == 2) && head[3] == 0 &&
      (head[4] | head[5]) != 0)
    return PictureFormat::kIco;
  if (n >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
      (head[2] == ' ' || head[2] == '\t' || head[2] == '\r' || head[2] == '\n'))
    return PictureFormat::kPnm;
  return PictureFormat::kUnknown;
}

void Refuse(PictureWalk& walk, const char* reason) {
  if (walk.refused) return;
  walk.refused = true;
  walk.reason = reason;
}

bool IsInflatedChunk(const unsigned char* type) {
  return std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0 ||
         std::memcmp(type, "iCCP", 4) == 0;
}

// libpng's own bound on a side (its default user limit).
constexpr uint32_t kMaxPngSide = 1000000;

// The rows of a PNG as its decode inflates them: over the seven passes of its interlacing,
// or in one, each row its pixels' bits and a filter byte; then one full row more.
qint64 PngInflatedBytes(uint32_t width, uint32_t height, int bits_per_pixel, bool interlaced) {
  static const int kStartX[7] = {0, 4, 0, 2, 0, 1, 0};
  static const int kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
  static const int kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
  static const int kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
  const auto row_bytes = [bits_per_pixel](qint64 columns) {
    return 1 + (columns * bits_per_pixel + 7) / 8;
  };
  qint64 total = row_bytes(width);
  if (!interlaced) return total + qint64(height) * row_bytes(width);
  for (int pass = 0; pass < 7; ++pass) {
    const qint64 columns = width > uint32_t(kStartX[pass])
                               ? (width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass]
                               : 0;
    const qint64 rows = height > uint32_t(kStartY[pass])
                            ? (height - kStartY[pass] + kStepY[pass] - 1) / kStepY[pass]
                            : 0;
    if (columns > 0 && rows > 0) total += rows * row_bytes(columns);
  }
  return total;
}

// The bits of a pixel for the colour type and depth of a PNG's header, 0 for a pair no
// decoder reads.
int PngBitsPerPixel(int colour, int depth) {
  const bool low = depth == 1 || depth == 2 || depth == 4;
  switch (colour) {
    case 0: return low || depth == 8 || depth == 16 ? depth : 0;
    case 3: return low || depth == 8 ? depth : 0;
    case 2: return depth == 8 || depth == 16 ? 3 * depth : 0;
    case 4: return depth == 8 || depth == 16 ? 2 * depth : 0;
    case 6: return depth == 8 || depth == 16 ? 4 * depth : 0;
    default: return 0;
  }
}

// The chunks of the PNG that starts at `start` (its signature already checked), up to its
// first pixel data (what a header read reads; the decode reads its chunks by itself), its
// end chunk, or `end`.
void WalkPngChunks(BlockReader& in, qint64 start, qint64 end, PictureWalk& walk) {
  if (!in.SeekTo(start + 8)) return;
  bool first = true;
  while (in.Offset() + 8 <= end) {
    const qint64 at = in.Offset();
    unsigned char head[8];
    if (!in.Read(head, 8)) return;
    const uint32_t length = Be32(head);
    const unsigned char* type = head + 4;
    // The decoder refuses a length above 2^31 - 1 and so stops there.
    if (length > 0x7FFFFFFFu) return;
    if (first) {
      first = false;
      unsigned char ihdr[13];
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13 || !in.Read(ihdr, 13)) {
        Refuse(walk, "no PNG header");
        return;
      }
      const uint32_t width = Be32(ihdr);
      const uint32_t height = Be32(ihdr + 4);
      if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide) {
        Refuse(walk, "PNG size");
        return;
      }
      // What the decoder refuses: a depth the colour type has not, another compression or
      // filtering, an unknown interlacing.
      const int bits = PngBitsPerPixel(ihdr[9], ihdr[8]);
      if (bits == 0 || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] > 1) {
        Refuse(walk, "PNG header");
        return;
      }
      walk.size = QSize(int(width), int(height));
      // The image reader decodes 16 bits a channel to 64-bit pixels.
      walk.reader_bytes_per_pixel = ihdr[8] == 16 ? 8 : 4;
      walk.png_start = start;
      walk.png_length = end - start;
      walk.png_interlaced = ihdr[12] == 1;
      walk.inflated_bytes = PngInflatedBytes(width, height, bits, walk.png_interlaced);
      if (!in.Skip(4)) return;
      continue;
    }
    if (std::memcmp(type, "IEND", 4) == 0 || std::memcmp(type, "IDAT", 4) == 0) return;
    if (IsInflatedChunk(type)) {
      if (int(walk.dropped.size()) >= kMaxPngCompressedChunks) {
        Refuse(walk, "compressed PNG chunks");
        return;
      }
      walk.dropped.emplace_back(at, qint64(length) + 12);
    }
    if (!in.Skip(qint64(length) + 4)) return;
  }
}

void WalkPng(BlockReader& in, qint64 size, PictureWalk& walk) {
  WalkPngChunks(in, 0, size, walk);
  if (!walk.refused && !walk.size.isValid()) Refuse(walk, "no PNG header");
}

// Sub-blocks of a GIF extension or image: a length byte each, to an empty one.
bool SkipGifSubBlocks(BlockReader& in) {
  for (;;) {
    const int n = in.Get();
    if (n < 0) return false;
    if (n == 0) return true;
    if (!in.Skip(n)) return false;
  }
}

// The decoder draws the frames on a canvas of the screen's size (a frame's own size when
// the screen declares none); a read decodes the first frame.
void WalkGif(BlockReader& in, PictureWalk& walk) {
  unsigned char head[13];
  if (!in.SeekTo(0) || !in.Read(head, 13)) {
    Refuse(walk, "GIF cut in its header");
    return;
  }
  int width = Le16(head + 6);
  int height = Le16(head + 8);
  if (head[10] & 0x80) in.Skip(3LL << ((head[10] & 7) + 1));
  for (;;) {
    const int block = in.Get();
    if (block == 0x21) {
      if (in.Get() < 0 || !SkipGifSubBlocks(in)) break;
    } else if (block == 0x2C) {
      unsigned char frame[9];
      if (!in.Read(frame, 9)) break;
      const int right = Le16(frame) + Le16(frame + 4);
      const int bottom = Le16(frame + 2) + Le16(frame + 6);
      width = std::max(width, right);
      height = std::max(height, bottom);
      break;
    } else {
      break;
    }
  }
  if (width <= 0 || height <= 0) {
    Refuse(walk, "GIF size");
    return;
  }
  walk.size = QSize(width, height);
}

void WalkBmp(BlockReader& in, PictureWalk& walk) {
  unsigned char head[26];
  if (!in.SeekTo(0) || !in.Read(head, 18)) {
    Refuse(walk, "BMP cut in its header");
    return;
  }
  const uint32_t info = Le32(head + 14);
  qint64 width = 0;
  qint64 height = 0;
  if (info == 12) {
    if (!in.Read(head + 18, 4)) return Refuse(walk, "BMP cut in its header");
    width = Le16(head + 18);
    height = Le16(head + 20);
  } else if (info >= 40) {
    if (!in.Read(head + 18, 8)) return Refuse(walk, "BMP cut in its header");
    width = int32_t(Le32(head + 18));
    height = std::abs(qint64(int32_t(Le32(head + 22))));
  }
  if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
    Refuse(walk, "BMP size");
    return;
  }
  walk.size = QSize(int(width), int(height));
}

// Every entry of the directory must hold the picture it declares (0 declares 256 or more,
// the size of the large icons a PNG holds); the reader decodes the first.
void WalkIco(BlockReader& in, qint64 file_size, PictureWalk& walk) {
  unsigned char head[6];
  if (!in.SeekTo(0) || !in.Read(head, 6)) return Refuse(walk, "icon cut in its header");
  const int count = Le16(head + 4);
  if (6 + 16LL * count > file_size) return Refuse(walk, "icon directory beyond the file");
  for (int i = 0; i < count; ++i) {
    unsigned char entry[16];
    if (!in.SeekTo(6 + 16LL * i) || !in.Read(entry, 16)) return Refuse(walk, "icon directory");
    const int declared_width = entry[0] ? entry[0] : 256;
    const int declared_height = entry[1] ? entry[1] : 256;
    const qint64 length = Le32(entry + 8);
    const qint64 offset = Le32(entry + 12);
    unsigned char held[24];
    if (offset + 24 > file_size || !in.SeekTo(offset) || !in.Read(held, 24))
      return Refuse(walk, "icon entry beyond the file");
    qint64 width = 0;
    qint64 height = 0;
    int bytes_per_pixel = 4;
    const bool png = std::memcmp(held, kPngSignature, 8) == 0;
    if (png) {
      if (std::memcmp(held + 12, "IHDR", 4) != 0) return Refuse(walk, "icon entry's PNG");
      width = Be32(held + 16);
      height = Be32(held + 20);
      unsigned char depth[1];
      if (!in.Read(depth, 1)) return Refuse(walk, "icon entry's PNG");
      if (depth[0] == 16) bytes_per_pixel = 8;
    } else {
      width = int32_t(Le32(held + 4));
      height = int32_t(Le32(held + 8)) / 2;  // the colours above the mask
    }
    const bool fits_width = entry[0] ? width == declared_width : width >= 256;
    const bool fits_height = entry[1] ? height == declared_height : height >= 256;
    if (!fits_width || !fits_height || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
      return Refuse(walk, "icon entry holds another size than it declares");
    if (i > 0) continue;
    walk.size = QSize(int(width), int(height));
    walk.reader_bytes_per_pixel = bytes_per_pixel;
    if (png) {
      // Decoded as any PNG is (ReadPngBounded), not by the icon reader, which would give
      // it to the image reader's PNG decoder whole.
      PictureWalk inner;
      WalkPngChunks(in, offset, std::min(file_size, offset + length), inner);
      if (inner.refused) return Refuse(walk, inner.reason);
      walk.png_start = inner.png_start;
      walk.png_length = inner.png_length;
      walk.png_interlaced = inner.png_interlaced;
      walk.inflated_bytes = inner.inflated_bytes;
    }
  }
  if (!walk.size.isValid()) Refuse(walk, "icon without entries");
}

// The width and height of a portable bitmap, grey map or pixmap, in decimal text after its
// magic, with comments; no writer puts more than a line of comment before them.
void WalkPnm(BlockReader& in, PictureWalk& walk) {
  constexpr qint64 kMaxHeaderBytes = 64 * 1024;
  if (!in.SeekTo(2)) return Refuse(walk, "PNM header");
  qint64 numbers[2] = {0, 0};
  int c = in.Get();
  for (qint64& number : numbers) {
    for (;;) {
      if (c == '#') {
        while (c >= 0 && c != '\n' && c != '\r' && in.Offset() < kMaxHeaderBytes) c = in.Get();
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        c = in.Get();
      } else {
        break;
      }
      if (in.Offset() >= kMaxHeaderBytes) return Refuse(walk, "PNM header");
    }
    if (c < '0' || c > '9') return Refuse(walk, "PNM header");
    while (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
      if (number > 0x7FFFFFFF) return Refuse(walk, "PNM size");
      c = in.Get();
    }
  }
  if (numbers[0] <= 0 || numbers[1] <= 0) return Refuse(walk, "PNM size");
  walk.size = QSize(int(numbers[0]), int(numbers[1]));
}

qint64 Pixels(const QSize& size) { return qint64(size.width()) * size.height(); }

}  // namespace

const char* PictureFormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::kJpeg: return "jpeg";
    case PictureFormat::kPng: return "png";
    case PictureFormat::kGif: return "gif";
    case PictureFormat::kBmp: return "bmp";
    case PictureFormat::kIco: return "ico";
    case PictureFormat::kPnm: return "ppm";
    default: return "";
  }
}

PictureWalk WalkPicture(QIODevice& device, JpegWalkExtent extent) {
  PictureWalk walk;
  if (!device.isReadable() || device.isSequential() || !device.seek(0)) {
    Refuse(walk, "unreadable");
    return walk;
  }
  unsigned char head[8] = {};
  const int n = int(device.peek(reinterpret_cast<char*>(head), sizeof(head)));
  walk.format = FormatOf(head, n);
  const qint64 size = device.size();
  BlockReader in(device);
  switch (walk.format) {
    case PictureFormat::kJpeg: {
      walk.jpeg = WalkJpegSegments(device, extent);
      if (walk.jpeg.verdict == JpegWalk::kRefused) {
        Refuse(walk, walk.jpeg.reason);
        break;
      }
      if (walk.jpeg.width > 0 && walk.jpeg.height > 0)
        walk.size = QSize(walk.jpeg.width, walk.jpeg.height);
      walk.reduces = true;
      // Progressive scans, or components in scans of their own, make the decoder buffer
      // every block of the picture.
      if (walk.jpeg.progressive || walk.jpeg.scans > 1) walk.held_bytes = walk.jpeg.blocks * 128;
      break;
    }
    case PictureFormat::kPng: WalkPng(in, size, walk); break;
    case PictureFormat::kGif: WalkGif(in, walk); break;
    case PictureFormat::kBmp: WalkBmp(in, walk); break;
    case PictureFormat::kIco: WalkIco(in, size, walk); break;
    case PictureFormat::kPnm: WalkPnm(in, walk); break;
    default: Refuse(walk, "not a format read from outside"); break;
  }
  device.seek(0);
  return walk;
}

qint64 PictureDecodeBytes(const PictureWalk& walk, const QSize& target, bool bounded) {
  if (!walk.size.isValid()) return 0;
  if (bounded && walk.png_length > 0)
    return PngDecodeBytes(walk.size, walk.png_interlaced, target) + walk.held_bytes;
  qint64 output = Pixels(walk.size) * walk.reader_bytes_per_pixel;
  if (walk.reduces && target.isValid()) {
    // The decoder reduces by the largest of 1/2, 1/4, 1/8 that keeps the target covered.
    int denom = 1;
    while (denom < 8 && walk.size.width() / (denom * 2) >= target.width() &&
           walk.size.height() / (denom * 2) >= target.height())
      denom *= 2;
    output /= qint64(denom) * denom;
  }
  const qint64 copy = target.isValid() && target != walk.size ? Pixels(target) * 4 : 0;
  return output + copy + walk.held_bytes;
}
