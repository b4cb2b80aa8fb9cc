/*
 * Shows a lesson message with one action button and a close button, and hands the choice to a
 * callback. SetMsgInfo fills in the texts, the button's look and the callback; the action button
 * then reports 0 and the close button 1, each before the box closes. StartDelayClose adds a timed
 * close that goes through a signal back to the box.
 */
#include "lesson/forms/class_online_msg_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/base_thread_manager.h"
#include "lesson/forms/lesson_side_forms_resources.h"
#include "ui/close_on_escape.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"

ClassOnlineMsgBox::ClassOnlineMsgBox(QWidget* parent) : QDialog(parent) {
  InitLessonSideFormsResources();
  // The frameless hint alone makes the box a child drawn inside its parent window.
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Dialog"));

  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(16, 18, 16, 8);

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("frame"));
  frame->setFrameShape(QFrame::NoFrame);
  auto* title_row = new QHBoxLayout(frame);
  title_row->setContentsMargins(14, 0, 14, 0);
  lb_title_ = new QLabel(frame);
  btn_close_ = new QPushButton(frame);
  title_row->addWidget(lb_title_);
  title_row->addStretch();
  title_row->addWidget(btn_close_);
  outer->addWidget(frame);
  outer->addStretch();

  lb_sub_title_ = new QLabel(this);
  lb_sub_title_->setAlignment(Qt::AlignCenter);
  lb_text_ = new QLabel(this);
  lb_text_->setAlignment(Qt::AlignCenter);
  lb_text_->setWordWrap(true);
  btn_action_ = new QPushButton(this);
  outer->addWidget(lb_sub_title_);
  outer->addSpacing(10);
  outer->addWidget(lb_text_);
  outer->addSpacing(18);
  auto* button_row = new QHBoxLayout();
  button_row->addStretch();
  button_row->addWidget(btn_action_);
  button_row->addStretch();
  outer->addLayout(button_row);
  outer->addStretch();

  // Closing also deletes the box, so it must be created with new, and pointers to it must not be
  // used after it has closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kWidth, kHeight);
  btn_close_->setFixedSize(15, 17);
  btn_action_->setFixedSize(80, 26);

  setObjectName(QStringLiteral("wid_class_online_msg"));
  lb_title_->setObjectName(QStringLiteral("lb_text_black"));
  btn_close_->setObjectName(QStringLiteral("btn_close_msg"));
  lb_sub_title_->setObjectName(QStringLiteral("lb_text_black_large"));
  lb_text_->setObjectName(QStringLiteral("lb_text_black"));
  btn_close_->setCursor(Qt::PointingHandCursor);
  btn_action_->setCursor(Qt::PointingHandCursor);

  connect(btn_action_, &QPushButton::clicked, this, &ClassOnlineMsgBox::SlotOnAction);
  connect(btn_close_, &QPushButton::clicked, this, &ClassOnlineMsgBox::SlotOnClose);
  CloseOnEscape(this, btn_close_);
  // The signal may be emitted on another thread. The default connection type then queues the slot,
  // so close() runs on the thread the box lives in.
  connect(this, &ClassOnlineMsgBox::SignalDelayClose, this, &ClassOnlineMsgBox::SlotDelayClose);
}

// Can be called again to reuse an open box: texts, button and callback are all replaced.
void ClassOnlineMsgBox::SetMsgInfo(ClassOnlineMsgBoxInfo info) {
  const QString title = QString::fromStdWString(info.title);
  setWindowTitle(title);
  SetPlainText(lb_title_, title);
  SetPlainText(lb_sub_title_, QString::fromStdWString(info.sub_title));
  // An empty subtitle is hidden so that its label takes no room in the layout.
  lb_sub_title_->setVisible(!info.sub_title.empty());
  SetPlainText(lb_text_, QString::fromStdWString(info.text));
  btn_action_->setObjectName(QString::fromStdString(info.button_name));
  // Qt does not re-evaluate style rules that select by object name when the name changes, so the
  // button is restyled after the new name is set.
  Restyle(btn_action_);
  if (info.button_name == "btn_new_game")
    btn_action_->setFixedSize(83, 27);
  else
    btn_action_->setFixedSize(80, 26);
  btn_action_->show();
  btn_action_->setEnabled(true);
  btn_close_->show();
  on_result_ = std::move(info.on_result);
}

// Each call posts its own task and there is no cancel. The weak callback keeps a task from running
// on a box that was deleted in the meantime.
void ClassOnlineMsgBox::StartDelayClose(int seconds) {
  PostDelayedTask(kThreadUiHelper, ToWeakCallback([this] { emit SignalDelayClose(); }),
                  nbase::TimeDelta::FromSeconds(seconds));
}

void ClassOnlineMsgBox::SlotOnAction() {
  // Copied: the callback may close or replace this box.
  auto on_result = on_result_;
  if (on_result) on_result(0);
  close();
}

void ClassOnlineMsgBox::SlotOnClose() {
  auto on_result = on_result_;
  if (on_result) on_result(1);
  close();
}

// Closes without calling on_result_ here, so a timed close is not reported as either button.
void ClassOnlineMsgBox::SlotDelayClose() { close(); }
