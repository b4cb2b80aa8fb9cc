/*
 * Turns tooltip requests and leave events into signals, then passes the event on.
 */
#include "ui/hover_label.h"

#include <QEvent>

HoverLabel::HoverLabel(QWidget* parent) : QLabel(parent) {}

bool HoverLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) emit SignalHover();
  if (event->type() == QEvent::Leave) emit SignalLeave();
  return QWidget::event(event);
}
