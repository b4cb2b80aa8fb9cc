#pragma once

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "common/walk_picture.h"

// Reading pictures that may come from peers or servers: the one intake of every picture
// from outside. Before any decoder sees a file its container is walked (WalkPicture: the
// JPEG's segments and scans, the PNG's chunks, the GIF's screen against its first frame,
// the icon's entries against what they hold), and a file is refused when the pixels the
// decode would make are unknown, empty or above kMaxPicturePixels, or the memory it would
// take above kMaxPictureDecodeBytes, so that a small file cannot make us decode a huge
// picture (a 300 KB PNG may declare 17000 x 17000 pixels: a gigabyte of memory and seconds
// of work). Formats without a walk (SVG among them) are refused. The format is taken from
// the content, never from the file name; no decoder is given what the walk passed over
// (a PNG's compressed chunks). A refusal is logged once per file.

// 8192 x 8192: a large camera picture fits; the pages show at most 1920 x 1080.
constexpr qint64 kMaxPicturePixels = 8192LL * 8192LL;

// How much of a picture file the reader will read: its header only (size, format,
// orientation), or the whole picture.
enum class PictureRead { kHeader, kWhole };

// A reader of the picture file at path, open only when the file's structure passed the
// walk for what will be read of it: the one way the program reads a picture that is not
// its own resource. The reader reads the file through the handle the walk read, so the
// decoder sees the bytes that were walked (less what no decoder is given). Its header
// reads (size, format, orientation) cost what the walk bounded; a decode goes through the
// functions below, which bound its memory and decode a PNG (an icon's too) themselves
// (ReadPngBounded): at 8 bits a channel, inflating its rows and nothing past them, a row at
// a time into the size shown where it is shown smaller.
class WalkedPictureReader {
 public:
  WalkedPictureReader(const QString& path, PictureRead extent);
  WalkedPictureReader(const WalkedPictureReader&) = delete;
  WalkedPictureReader& operator=(const WalkedPictureReader&) = delete;

  // False when the file cannot be opened or its structure was refused (logged).
  bool ok() const { return ok_; }
  QImageReader& reader() { return reader_; }
  const PictureWalk& walk() const { return walk_; }
  // The walked file itself, all its bytes (for a decoder that passes over what the walk
  // found by itself).
  QIODevice& file() { return file_; }
  // What turns the picture upright (a JPEG's Exif orientation; none for other formats),
  // read by the decoder's header read on first use, and the picture's size so turned.
  QImageIOHandler::Transformations turn();
  QSize upright_size();

 private:
  QFile file_;
  // The file without the chunks no decoder is given, when it has any.
  std::unique_ptr<QIODevice> filtered_;
  PictureWalk walk_;
  QImageReader reader_;
  bool ok_ = false;
  bool turn_known_ = false;
  QImageIOHandler::Transformations turn_ = QImageIOHandler::TransformationNone;
};

// Every picture is read upright: a JPEG turned by its Exif orientation, as a camera or a
// phone that stores it lying on its side means it to be seen. Sizes are the upright
// picture's; the bounds count the turn.

// The size of the picture at path (the pixels its decode makes, upright), or an invalid
// size when the file is not a picture we would decode (unreadable, refused structure,
// unknown size, too large, or more memory to decode at the largest size a page shows it
// than allowed).
QSize DecodablePictureSize(const QString& path);

// The size the header of the picture at path gives (upright), from what a header read
// meets alone: cheap enough for the UI thread, which lays a window out by it before the
// picture is read (a JPEG's scans, which a decode meets, are not walked: the decode's own
// walk refuses what they hold). Invalid when the header is refused or beyond the bound.
QSize PictureHeaderSize(const QString& path);

// The whole picture, or a null image when DecodablePictureSize refuses it or the
// decoder fails.
QImage ReadPictureFile(const std::wstring& path);

// The whole picture as the file stores it, not turned; null as for ReadPictureFile.
QImage ReadPictureAsStored(const std::wstring& path);

// The picture decoded straight to size (aspect ratio not kept), which lets formats
// that can decode reduced (JPEG) do so; null as for ReadPictureFile.
QImage ReadPictureThumbnail(const std::wstring& path, const QSize& size);

// The picture decoded straight to the size that `mode` makes of its own size within
// width x height, with one open and one header read; null as for ReadPictureFile.
QImage ReadPictureFitted(const std::wstring& path, int width, int height,
                         Qt::AspectRatioMode mode);

// The largest size a picture is shown at (a courseware page, the viewer's first view): the
// check of a file passes what a decode at this size would.
constexpr int kLargestShownWidth = 1920;
constexpr int kLargestShownHeight = 1080;

// A picture of at least this many pixels takes long enough to decode to be felt.
constexpr qint64 kLargePicturePixels = 1024LL * 1024LL;

// How many pictures of kLargePicturePixels or more the calling thread has decoded through
// the functions above: what shows, in a test, which thread pays for a large decode.
int64_t LargePictureDecodesOnThisThread();
