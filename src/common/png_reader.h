#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

// Decodes the PNG in `device` from its current position, within `length` bytes (to the
// device's end when negative), at 8 bits a channel whatever its depth, to RGB32 or, with
// transparency, premultiplied ARGB32, at `target` when that is valid (the whole picture
// otherwise). Null on any decode error or when the rows the header declares do not all come.
//
// Its work is bounded by the picture, not by the file: libpng is handed the chunks that
// make the pixels (the critical ones and the transparency), never the others (compressed
// text and the colour profile would be inflated as they are read), and the pixel data only
// until the last row is whole. Data that goes on past the last row is never inflated, so
// what is inflated is the rows the header declares and at most one row more, however much
// the file holds after them. A picture without interlacing that is shown smaller both ways
// is reduced as its rows come (SmoothShrink, to the pixels of Qt's smooth scaling), so the
// decode holds the picture shown and a few rows; otherwise the whole picture is decoded,
// then scaled smoothly.
QImage ReadPngBounded(QIODevice& device, const QSize& target, qint64 length = -1);

// The memory ReadPngBounded takes for a picture of `size` (interlaced or not) at `target`.
qint64 PngDecodeBytes(const QSize& size, bool interlaced, const QSize& target);
