/*
 * Builds a fixed 400 x 200 card with two lines of text and a button at each side, and does nothing
 * about the import itself. Clicks are passed on as the form's two signals, so whoever connects to
 * them must hide the form and act on the answer. The form places itself over its parent as it goes
 * from hidden to shown.
 */
#include "manual/ui/cancel_confirm_form.h"

#include "manual/ui/manual_dialog_parts.h"
#include "ui/close_on_escape.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CancelConfirmForm::CancelConfirmForm(QWidget* parent) : QWidget(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFixedSize(400, 200);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* fr_main = new QFrame(this);
  fr_main->setObjectName("wid_1");
  outer->addWidget(fr_main);
  auto* layout = new QVBoxLayout(fr_main);
  layout->setContentsMargins(0, 50, 0, 24);
  auto* text1 = new QLabel(QString::fromUtf8("导入过程中取消可能导致部分棋谱文件导入失败"), fr_main);
  auto* text2 = new QLabel(QString::fromUtf8("确定要取消吗？"), fr_main);
  for (QLabel* label : {text1, text2}) {
    label->setObjectName("lb_text_313");
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  layout->addStretch(1);
  auto* row = new QHBoxLayout;
  // The side margins set the gap between the buttons: 400 - 2 * 80 leaves 240, and two buttons of
  // 90 leave 60 for the stretch.
  row->setContentsMargins(80, 0, 80, 0);
  btn_cancel = new QPushButton(QString::fromUtf8("取消"), fr_main);
  btn_cancel->setObjectName("btn_orange_type_401");
  btn_confirm = new QPushButton(QString::fromUtf8("确认"), fr_main);
  btn_confirm->setObjectName("btn_orange_type_402");
  for (QPushButton* button : {btn_cancel, btn_confirm}) {
    button->setFixedSize(90, 36);
    button->setCursor(Qt::PointingHandCursor);
  }
  row->addWidget(btn_cancel);
  row->addStretch(1);
  row->addWidget(btn_confirm);
  layout->addLayout(row);
  connect(btn_cancel, &QPushButton::clicked, this, &CancelConfirmForm::SignalClickedCancel);
  CloseOnEscape(this, btn_cancel);
  connect(btn_confirm, &QPushButton::clicked, this, &CancelConfirmForm::SignalClickedConfirm);
}

// Qt's show() and hide() both end up here, so callers need not place the form themselves. A call
// on a form already visible does not move it.
void CancelConfirmForm::setVisible(bool visible) {
  // Placed while still hidden: a child moved as it shows leaves a band of the main
  // window's old picture on the screen where it came from.
  if (visible && !isVisible()) CenterOnParent(this);
  QWidget::setVisible(visible);
}
