#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// Pixmaps made for a screen of `ratio` pixels to the point (a widget's devicePixelRatioF):
// sized in points, their pixels at the screen's density, so that what is painted into
// them, or the picture drawn into them, is as sharp on a scaled screen as at a scale of
// one, never a picture of its own size stretched there. For the program's own pictures.
namespace ui {

// Transparent, `size` points.
QPixmap ScreenPixmap(const QSize& size, qreal ratio);

// The picture file at `path` drawn at `size` points (an SVG drawn at that many pixels, any
// other picture scaled smoothly), or at its own size when `size` is empty. Null when the
// file is no picture.
QPixmap ScreenPicture(const QString& path, qreal ratio, const QSize& size = QSize());

}  // namespace ui
