/*
 * Centres one widget on another by way of global coordinates, so the two need not share a parent.
 */
#include "ui/widget_center.h"

#include <QWidget>

void CenterWidgetOn(QWidget* widget, QWidget* reference) {
  if (!widget || !reference) return;
  QPoint centre(static_cast<int>(reference->width() * 0.5),
                static_cast<int>(reference->height() * 0.5));
  centre = reference->mapToGlobal(centre);
  if (QWidget* parent = widget->parentWidget()) centre = parent->mapFromGlobal(centre);
  // Halves are truncated: a width of 101 gives an offset of 50.
  widget->move(centre - QPoint(static_cast<int>(widget->width() * 0.5),
                               static_cast<int>(widget->height() * 0.5)));
}
