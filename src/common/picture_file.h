#pragma once

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string>

// Reading pictures that may come from peers or servers. Before any decoder sees a file its
// structure is walked where a decoder's own work would grow faster than the file (the
// segments of a JPEG: WalkJpegSegments), and every decode first reads the size the
// file's header declares and refuses one that is unknown, empty or above
// kMaxPicturePixels, so that a small file cannot make us decode a huge picture (a 300 KB
// PNG may declare 17000 x 17000 pixels: a gigabyte of memory and seconds of work). The
// format is taken from the content, never from the file name.

// 8192 x 8192: a large camera picture fits; the pages show at most 1920 x 1080.
constexpr qint64 kMaxPicturePixels = 8192LL * 8192LL;

// How much of a picture file the reader will read: its header only (size, format,
// orientation), or the whole picture.
enum class PictureRead { kHeader, kWhole };

// A reader of the picture file at path, open only when the file's structure passed the
// walk for what will be read of it: the one way the program reads a picture that is not
// its own resource. The reader reads the file through the handle the walk read, so the
// decoder sees the bytes that were walked.
class WalkedPictureReader {
 public:
  WalkedPictureReader(const QString& path, PictureRead extent);
  WalkedPictureReader(const WalkedPictureReader&) = delete;
  WalkedPictureReader& operator=(const WalkedPictureReader&) = delete;

  // False when the file cannot be opened or its structure was refused (logged).
  bool ok() const { return ok_; }
  QImageReader& reader() { return reader_; }

 private:
  QFile file_;
  QImageReader reader_;
  bool ok_ = false;
};

// The size the header of the picture at path declares, or an invalid size when the
// file is not a picture we would decode (unreadable, refused structure, unknown size,
// too large).
QSize DecodablePictureSize(const QString& path);

// The whole picture, or a null image when DecodablePictureSize refuses it or the
// decoder fails.
QImage ReadPictureFile(const std::wstring& path);

// The picture decoded straight to size (aspect ratio not kept), which lets formats
// that can decode reduced (JPEG) do so; null as for ReadPictureFile.
QImage ReadPictureThumbnail(const std::wstring& path, const QSize& size);

// The picture decoded straight to the size that `mode` makes of its declared size within
// width x height, with one open and one header read; null as for ReadPictureFile.
QImage ReadPictureFitted(const std::wstring& path, int width, int height,
                         Qt::AspectRatioMode mode);

// A picture of at least this many pixels takes long enough to decode to be felt.
constexpr qint64 kLargePicturePixels = 1024LL * 1024LL;

// How many pictures of kLargePicturePixels or more the calling thread has decoded through
// the functions above: what shows, in a test, which thread pays for a large decode.
int64_t LargePictureDecodesOnThisThread();
