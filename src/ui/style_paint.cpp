#include "ui/style_paint.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

void PaintStyleSheetBackground(QWidget* widget) {
  QStyleOption option;
  option.initFrom(widget);
  QPainter painter(widget);
  widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

void Restyle(QWidget* widget) { widget->setStyle(widget->style()); }

void SetStyledName(QWidget* widget, const char* name) {
  widget->setObjectName(name);
  Restyle(widget);
}
