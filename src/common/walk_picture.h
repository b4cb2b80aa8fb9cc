#pragma once

#include <QSize>
#include <QtGlobal>

#include <utility>
#include <vector>

#include "common/walk_jpeg_segments.h"

class QIODevice;

// What decoding a picture file will cost, read from its container before any decoder sees
// it: the pixels the decode makes (which some formats do not declare where a reader's
// header read looks: a GIF draws its frames on a screen of its own size, an icon's entry
// may hold a picture larger than its directory says), the bytes per pixel the decoder
// makes of them, and what it holds beside them. Formats without a walk here are refused:
// their decoders' cost is not bounded by anything a walk could read (an SVG draws what
// its text says, compressed or not).

enum class PictureFormat { kUnknown, kJpeg, kPng, kGif, kBmp, kIco, kPnm };

// The image reader's name of a format ("" for kUnknown).
const char* PictureFormatName(PictureFormat format);

// Chunks of a PNG whose bodies the decoder inflates as it reads them (compressed text, the
// colour profile): a small file so costs seconds of a header read. They are never given
// to a decoder; a file with more of them than any writer puts in one is refused.
constexpr int kMaxPngCompressedChunks = 1024;

// The most memory one decode may take: its output, what the decoder holds beside it, and
// the copy at the size shown. A 8192 x 8192 picture decoded to 8 bits a channel takes
// 256 MiB; a progressive JPEG holds its coefficients too.
constexpr qint64 kMaxPictureDecodeBytes = 400LL << 20;

struct PictureWalk {
  PictureFormat format = PictureFormat::kUnknown;
  bool refused = false;
  const char* reason = "";  // for the log, when refused
  // The pixels the decoder makes of the file (its canvas), invalid when unknown.
  QSize size;
  // Bytes per pixel of the decoder's own output (a 16-bit PNG through the image reader: 8).
  int reader_bytes_per_pixel = 4;
  // What the decoder holds beside its output for the whole decode (a progressive JPEG's
  // coefficients).
  qint64 held_bytes = 0;
  // Whether the decoder can decode straight to a reduced size (JPEG: by 1/2, 1/4, 1/8).
  bool reduces = false;
  // The byte ranges (offset, length) of chunks no decoder is given (PNG), up to its
  // first pixel data: a header read goes no further, and a decode of the pixels reads the
  // chunks by itself (ReadPngBounded).
  std::vector<std::pair<qint64, qint64>> dropped;
  // The PNG the file is or holds (an icon's first entry): where it starts and how far it
  // may run (0 when the file holds none), and whether its rows come in passes.
  qint64 png_start = 0;
  qint64 png_length = 0;
  bool png_interlaced = false;
  // The work of a PNG's decode, with its pixels (size): the most bytes it inflates, that
  // is every row its header declares with its filter byte, over the passes of its
  // interlacing, and one row more (a decode that finds the data going on past its last
  // row stops there, having inflated that much of it). 0 for other formats.
  qint64 inflated_bytes = 0;
  // The JPEG walk, when the file is one.
  JpegWalk jpeg;
};

// Walks the container of the file in `device` (open, random access) over `extent` and
// leaves it at its start. Costs the heads it reads (and the JPEG's coded bytes searched),
// never the bodies it skips; a PNG's walk ends at its first pixel data, whatever follows.
PictureWalk WalkPicture(QIODevice& device, JpegWalkExtent extent);

// The memory a decode of the walked file takes, at `target` (invalid: the whole picture),
// by the bounded decoders of picture_file.h (a PNG at 8 bits a channel, reduced as its
// rows come) when `bounded`, by the image reader's own decode otherwise.
qint64 PictureDecodeBytes(const PictureWalk& walk, const QSize& target, bool bounded);
