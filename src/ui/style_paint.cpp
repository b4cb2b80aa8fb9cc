/*
 * Small helpers that make style sheets and background pictures take effect on plain widgets.
 */
#include "ui/style_paint.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

void PaintStyleSheetBackground(QWidget* widget) {
  QStyleOption option;
  option.initFrom(widget);
  QPainter painter(widget);
  widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

// Setting the same style again makes Qt polish the widget anew; a changed object name alone does
// not re-evaluate the rules that select by name.
void Restyle(QWidget* widget) { widget->setStyle(widget->style()); }

void SetStyledName(QWidget* widget, const char* name) {
  widget->setObjectName(name);
  Restyle(widget);
}

void SetBackgroundPicture(QWidget* widget, const char* path) {
  const QPixmap picture(QString::fromUtf8(path));
  if (picture.isNull()) return;
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  // Only the background role changes in this copy of the palette, so the text and other colours
  // stay.
  palette.setBrush(QPalette::All, widget->backgroundRole(), QBrush(picture));
  widget->setPalette(palette);
}
