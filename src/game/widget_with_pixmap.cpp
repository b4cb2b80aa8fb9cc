/*
 * Paints its own copy of a pixmap at natural size in the middle of the widget.
 */
#include "game/widget_with_pixmap.h"

#include <QPainter>
#include <QPixmap>

struct WidgetWithPixmap::Private {
  std::unique_ptr<QPixmap> pixmap;
};

WidgetWithPixmap::WidgetWithPixmap(const QPixmap& pixmap, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Private>()) {
  d_->pixmap = std::make_unique<QPixmap>(pixmap);
}

// Defined here because unique_ptr needs the complete Private to delete it.
WidgetWithPixmap::~WidgetWithPixmap() = default;

void WidgetWithPixmap::paintEvent(QPaintEvent* event) {
  if (!d_->pixmap || d_->pixmap->isNull()) {
    QWidget::paintEvent(event);
    return;
  }
  QPainter painter(this);
  // A widget 101 wide with an image 40 wide gives x = 30; a wider image gives a negative x and is
  // cut on both sides.
  const int x = static_cast<int>((width() - d_->pixmap->width()) * 0.5f);
  const int y = static_cast<int>((height() - d_->pixmap->height()) * 0.5f);
  painter.drawPixmap(x, y, *d_->pixmap);
}
