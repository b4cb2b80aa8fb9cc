/*
 * Builds the title row and works out the centred position for frameless dialogs; no signal is
 * connected here, so the caller wires the returned close button.
 */
#include "manual/ui/manual_dialog_parts.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

QPushButton* AddDialogTitleBar(QWidget* form, QBoxLayout* layout, const QString& title,
                               int leftMargin) {
  auto* fr_title = new QFrame(form);
  fr_title->setObjectName("fr_418");
  fr_title->setFixedHeight(50);
  auto* row = new QHBoxLayout(fr_title);
  row->setContentsMargins(leftMargin, 0, 12, 0);
  auto* lb_title = new QLabel(title, fr_title);
  lb_title->setObjectName("lb_text_462");
  auto* btn_close = new QPushButton(fr_title);
  btn_close->setObjectName("btn_close_type_450");
  btn_close->setFixedSize(15, 15);
  btn_close->setCursor(Qt::PointingHandCursor);
  row->addWidget(lb_title);
  row->addStretch(1);
  row->addWidget(btn_close);
  layout->addWidget(fr_title);
  return btn_close;
}

void CenterOnParent(QWidget* form) {
  QWidget* parent = form->parentWidget();
  if (!parent) return;
  // Integer halves drop the odd pixel: a 400 x 320 form in a 1001 x 700 parent goes to (300, 190).
  // The form needs its final size before this call.
  form->move((parent->width() - form->width()) / 2, (parent->height() - form->height()) / 2);
}
