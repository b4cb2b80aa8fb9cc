/*
 * Finds the QWidget behind a native window handle and shows or hides it.
 */
#include "channel/native_window.h"

#include <QWidget>

bool SetNativeWindowVisible(WId window, bool visible) {
  if (!window) return false;
  QWidget* widget = QWidget::find(window);
  if (!widget) return false;
  widget->setVisible(visible);
  return true;
}
