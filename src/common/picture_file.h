#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string>

// Reading pictures that may come from peers or servers. Every decode first reads the
// size the file's header declares and refuses one that is unknown, empty or above
// kMaxPicturePixels, so that a small file cannot make us decode a huge picture (a
// 300 KB PNG may declare 17000 x 17000 pixels: a gigabyte of memory and seconds of
// work). The format is taken from the content, never from the file name.

// 8192 x 8192: a large camera picture fits; the pages show at most 1920 x 1080.
constexpr qint64 kMaxPicturePixels = 8192LL * 8192LL;

// The size the header of the picture at path declares, or an invalid size when the
// file is not a picture we would decode (unreadable, unknown size, too large).
QSize DecodablePictureSize(const QString& path);

// The whole picture, or a null image when DecodablePictureSize refuses it or the
// decoder fails.
QImage ReadPictureFile(const std::wstring& path);

// The picture decoded straight to size (aspect ratio not kept), which lets formats
// that can decode reduced (JPEG) do so; null as for ReadPictureFile.
QImage ReadPictureThumbnail(const std::wstring& path, const QSize& size);

// A picture of at least this many pixels takes long enough to decode to be felt.
constexpr qint64 kLargePicturePixels = 1024LL * 1024LL;

// How many pictures of kLargePicturePixels or more the calling thread has decoded through
// the two functions above: what shows, in a test, which thread pays for a large decode.
int64_t LargePictureDecodesOnThisThread();
