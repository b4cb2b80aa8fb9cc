/*
 * Covers the board with a fixed-size veil built from nested layouts and answers mouse presses with
 * a toast. The widget installs itself as its own event filter, so eventFilter sees a press before
 * the normal handlers do.
 */
#include "lesson/forms/class_online_mask_form_ex.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "lesson/forms/lesson_side_forms_resources.h"
#include "ui/s_toast.h"
#include "ui/style_paint.h"

ClassOnlineMaskFormEx::ClassOnlineMaskFormEx(QWidget* parent) : QWidget(parent) {
  InitLessonSideFormsResources();
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Form"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* veil = new QFrame(this);
  outer->addWidget(veil);
  // The tip sits in the middle of what is left after 150 px on the left and 80 px at
  // the bottom.
  auto* veil_layout = new QVBoxLayout(veil);
  // With these margins 675 x 435 px remain, so the 320 x 90 tip starts about 327 px from the left
  // and 172 px from the top.
  veil_layout->setContentsMargins(150, 0, 0, 80);
  auto* tip = new QFrame(veil);
  auto* tip_layout = new QHBoxLayout(tip);
  auto* label = new QLabel(QStringLiteral("正式开始辅导前暂时不能操作棋盘哦"), tip);
  label->setAlignment(Qt::AlignCenter);
  tip_layout->addWidget(label);
  auto* row = new QHBoxLayout();
  row->addStretch();
  row->addWidget(tip);
  row->addStretch();
  veil_layout->addStretch();
  veil_layout->addLayout(row);
  veil_layout->addStretch();

  installEventFilter(this);
  setFixedSize(825, 515);
  tip->setObjectName(QStringLiteral("fr_406"));
  tip->setFixedSize(320, 90);
  veil->setObjectName(QStringLiteral("fr_407"));
  label->setObjectName(QStringLiteral("lb_text_5"));
}

// Presses on the tip arrive here as well, since labels and frames leave them unaccepted and Qt
// offers them to the parent.
bool ClassOnlineMaskFormEx::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && event->type() == QEvent::MouseButtonPress)
    ShowToast(L"还没开始上课，不能操作棋盘和棋子哦~", 3);
  return QWidget::eventFilter(watched, event);
}

void ClassOnlineMaskFormEx::paintEvent(QPaintEvent* event) {
  // Qt does not draw a style sheet background for a plain QWidget subclass by itself.
  PaintStyleSheetBackground(this);
  QWidget::paintEvent(event);
}
