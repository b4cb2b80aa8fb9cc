/*
 * Builds the whole notice in its constructor from the info struct and reports how the user ended
 * it. The struct is moved into info_, which then decides the size, which line or button is hidden,
 * and which callback runs. The two answer buttons and the close button each lead to a slot that
 * runs its callback, if one is set, and ends with close(). That call stays last because it also
 * schedules the deletion of the box.
 */
#include "lesson/forms/class_online_msg_box_muteable_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "lesson/forms/lesson_side_forms_resources.h"
#include "ui/close_on_escape.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"

ClassOnlineMsgBoxMuteableFormEx::ClassOnlineMsgBoxMuteableFormEx(
    ClassOnlineMsgBoxMuteableInfo info, QWidget* parent)
    : QWidget(parent), info_(std::move(info)) {
  InitLessonSideFormsResources();
  setWindowTitle(QStringLiteral("Form"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  fr_main_ = new QFrame(this);
  outer->addWidget(fr_main_);
  auto* main_layout = new QVBoxLayout(fr_main_);
  main_layout->setSpacing(0);
  main_layout->setContentsMargins(14, 9, 14, 18);

  auto* fr_top = new QFrame(fr_main_);
  auto* top_row = new QHBoxLayout(fr_top);
  top_row->setContentsMargins(14, 0, 14, 0);
  lb_title_ = new QLabel(fr_top);
  btn_close_ = new QPushButton(fr_top);
  top_row->addWidget(lb_title_);
  top_row->addStretch();
  top_row->addWidget(btn_close_);

  auto* fr_sub_title = new QFrame(fr_main_);
  auto* sub_row = new QVBoxLayout(fr_sub_title);
  sub_row->setContentsMargins(0, 0, 0, 0);
  lb_sub_title_ = new QLabel(fr_sub_title);
  lb_sub_title_->setAlignment(Qt::AlignCenter);
  sub_row->addWidget(lb_sub_title_);

  fr_content_ = new QFrame(fr_main_);
  auto* v_content = new QVBoxLayout(fr_content_);
  v_content->setSpacing(5);
  v_content->setContentsMargins(0, 0, 0, 0);
  lb_line_1_ = new QLabel(fr_content_);
  lb_line_1_->setAlignment(Qt::AlignCenter);
  lb_line_2_ = new QLabel(fr_content_);
  lb_line_2_->setAlignment(Qt::AlignCenter);
  v_content->addWidget(lb_line_1_);
  v_content->addWidget(lb_line_2_);

  auto* fr_button = new QFrame(fr_main_);
  auto* button_row = new QHBoxLayout(fr_button);
  button_row->setSpacing(50);
  button_row->setContentsMargins(0, 0, 0, 23);
  btn_left_ = new QPushButton(fr_button);
  btn_right_ = new QPushButton(fr_button);
  button_row->addStretch();
  button_row->addWidget(btn_left_);
  button_row->addWidget(btn_right_);
  button_row->addStretch();

  main_layout->addWidget(fr_top);
  main_layout->addWidget(fr_sub_title);
  main_layout->addWidget(fr_content_);
  main_layout->addWidget(fr_button);

  // No Qt::Window flag is given, so a box with a parent stays a child widget drawn inside that
  // parent.
  setWindowFlags(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose);

  fr_main_->setObjectName(QStringLiteral("wid_class_online_msg"));
  lb_title_->setObjectName(QStringLiteral("lb_text_black"));
  lb_sub_title_->setObjectName(QStringLiteral("lb_text_black_large"));
  lb_line_1_->setObjectName(QStringLiteral("lb_text_black"));
  lb_line_2_->setObjectName(QStringLiteral("lb_text_black"));
  btn_close_->setObjectName(QStringLiteral("btn_close_msg"));
  // The buttons get no text here; their object names, which a style sheet's #name rules select,
  // decide how they look.
  btn_left_->setObjectName(QString::fromStdString(info_.left_button_name));
  btn_right_->setObjectName(QString::fromStdString(info_.right_button_name));

  const bool two_lines = !info_.line_2.empty();
  if (two_lines) {
    setFixedSize(kWidth, kBigHeight);
    SetStyledName(fr_main_, "fr_class_online_msg_big");
  } else {
    setFixedSize(kWidth, kHeight);
  }
  // The button frame is the only row without a fixed height and takes what is left: 212 - 9 - 18 -
  // (36 + 55 + 40) = 54 px, or 74 px in the big box. It needs 27 + 23 = 50.
  fr_top->setFixedHeight(36);
  fr_sub_title->setFixedHeight(55);
  fr_content_->setFixedHeight(40);
  btn_close_->setFixedSize(15, 17);
  btn_left_->setFixedSize(83, 27);
  btn_right_->setFixedSize(83, 27);
  // A hidden label takes no room in the layout, so the single line is centred alone. The 5 px
  // bottom margin lifts its centre from 20 to 17.5 px within the 40 px frame.
  if (!two_lines) {
    lb_line_2_->hide();
    fr_content_->setContentsMargins(0, 0, 0, 5);
  }
  // Hiding the button also drops the 50 px gap, so the left button is centred between the two
  // stretches.
  if (info_.right_button_name.empty()) btn_right_->hide();
  btn_left_->show();

  SetPlainText(lb_title_, QString::fromStdWString(info_.title));
  SetPlainText(lb_sub_title_, QString::fromStdWString(info_.sub_title));
  SetPlainText(lb_line_1_, QString::fromStdWString(info_.line_1));
  SetPlainText(lb_line_2_, QString::fromStdWString(info_.line_2));

  btn_close_->setCursor(Qt::PointingHandCursor);
  btn_left_->setCursor(Qt::PointingHandCursor);
  btn_right_->setCursor(Qt::PointingHandCursor);

  connect(btn_left_, &QPushButton::clicked, this,
          &ClassOnlineMsgBoxMuteableFormEx::SlotClickedLeft);
  connect(btn_right_, &QPushButton::clicked, this,
          &ClassOnlineMsgBoxMuteableFormEx::SlotClickedRight);
  connect(btn_close_, &QPushButton::clicked, this, &ClassOnlineMsgBoxMuteableFormEx::SlotClose);
  CloseOnEscape(this, btn_close_);
}

// The box is hidden first, so it is already off the screen while on_result runs. The callback must
// leave the box alive, because close() still follows.
void ClassOnlineMsgBoxMuteableFormEx::SlotClickedLeft() {
  hide();
  if (info_.on_result) info_.on_result(true);
  close();
}

void ClassOnlineMsgBoxMuteableFormEx::SlotClickedRight() {
  hide();
  if (info_.on_result) info_.on_result(false);
  close();
}

// Unlike the answer slots, this one leaves the box visible until on_close has returned.
void ClassOnlineMsgBoxMuteableFormEx::SlotClose() {
  if (info_.on_close) info_.on_close();
  close();
}

// Qt does not paint a style sheet background for a plain QWidget subclass by itself, hence this
// override.
void ClassOnlineMsgBoxMuteableFormEx::paintEvent(QPaintEvent* event) {
  PaintStyleSheetBackground(this);
  QWidget::paintEvent(event);
}
