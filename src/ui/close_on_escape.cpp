#include "ui/close_on_escape.h"

#include <QAbstractButton>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

void CloseOnEscape(QWidget* box, QAbstractButton* close_button) {
  if (!box || !close_button) return;
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), box);
  // The box's window, not the box, may hold the focus: a box in the main window's dimming
  // leaves it where it was.
  escape->setContext(Qt::WindowShortcut);
  QPointer<QAbstractButton> button(close_button);
  QObject::connect(escape, &QShortcut::activated, box, [button] {
    if (button && button->isEnabled()) button->click();
  });
}
