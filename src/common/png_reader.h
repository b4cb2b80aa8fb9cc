#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

// Decodes the PNG in `device` (from its current position) at 8 bits a channel, whatever
// its depth, to RGB32 or, with transparency, premultiplied ARGB32, then scaled to `target` when that is
// valid. The chunks the image reader would inflate as it reads them (compressed text, the
// colour profile) are passed over unread. A 16-bit picture so costs half what the image
// reader's 64-bit pixels do. Null on any decode error.
QImage ReadPngBounded(QIODevice& device, const QSize& target);
