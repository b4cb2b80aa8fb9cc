/*
 * Paints a dotted circle outline in a settable colour, fitted to the widget's current size.
 */
#include "game/ui_grid_mark.h"

#include <QPainter>

namespace game {

UIGridMark::UIGridMark(QWidget* parent) : QWidget(parent) {}

void UIGridMark::SetColor(const QColor& colour) {
  if (colour == colour_) return;
  colour_ = colour;
  update();
}

void UIGridMark::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setPen(QPen(colour_, 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  // The inset keeps the outline inside the widget: a side of 20 gives an 18 pixel ellipse.
  painter.drawEllipse(QRect(1, 1, width() - 2, height() - 2));
}

}  // namespace game
