#pragma once

#include <QPainter>
#include <QPixmap>
#include <QWidget>

// Draws a top-level window where it stands, as a compositing desktop shows it: a
// translucent window without its background, at the window's opacity.
inline void DrawWindowAsShown(QPainter& painter, QWidget* window) {
  QPixmap pixmap(window->size());
  pixmap.fill(Qt::transparent);
  window->render(&pixmap, QPoint(), QRegion(),
                 window->testAttribute(Qt::WA_TranslucentBackground)
                     ? QWidget::DrawChildren
                     : QWidget::DrawWindowBackground | QWidget::DrawChildren);
  painter.setOpacity(window->windowOpacity());
  painter.drawPixmap(window->pos(), pixmap);
}
