/*
 * Builds a small frameless dialog with two appearances and reports the user's choice through two
 * callbacks. The information flag fixes its height, texts and buttons at construction. The three
 * slots all go through Leave, which lifts the main window's mask, closes the dialog and then runs
 * the start and closed callbacks. Since closing deletes the dialog, it has to be created with new.
 */
#include "my_student/audition_tip_form_ex.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "my_student/my_student_shell_hooks.h"
#include "my_student/student_actions.h"
#include "ui/close_on_escape.h"

namespace {
QString T(const char* text) { return QCoreApplication::translate("MyStudent", text); }
}  // namespace

AuditionTipFormEx::AuditionTipFormEx(std::function<void(bool)> start,
                                     std::function<void()> closed, bool information,
                                     int trialMinutes, QWidget* parent)
    : QWidget(parent),
      start_(std::move(start)),
      closed_(std::move(closed)),
      information_(information),
      trialMinutes_(trialMinutes) {
  setObjectName("AuditionTipForm");
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  // The close() in Leave therefore also schedules the deletion, so a plain pointer to the dialog
  // must not be kept past that point.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(410, information ? 250 : 210);
  ApplyMyStudentStyle(this);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(5, 5, 5, 5);
  auto* main = new QFrame(this);
  main->setObjectName("fr_1");
  outer->addWidget(main);
  auto* column = new QVBoxLayout(main);
  column->setContentsMargins(0, 15, 15, 20);
  column->setSpacing(12);

  auto* closeRow = new QHBoxLayout();
  closeRow->addStretch();
  auto* close = new QPushButton(main);
  close->setObjectName("btn_close_type_450");
  close->setFixedSize(15, 15);
  close->setCursor(Qt::PointingHandCursor);
  closeRow->addWidget(close);
  column->addLayout(closeRow);

  auto* title = new QLabel(main);
  title->setObjectName("lb_text_152");
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);

  auto* contentRow = new QHBoxLayout();
  // The column has a right margin of 15 and none on the left, so this row takes 15 less on the
  // right to come out even: 37 on the left against 22 + 15 on the right.
  const int side = information ? 37 : 93;
  contentRow->setContentsMargins(side, 0, side - 15, 0);
  auto* content = new QLabel(main);
  content->setObjectName("lb_text_151");
  contentRow->addWidget(content);
  column->addLayout(contentRow);
  column->addStretch();

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(60);
  buttons->addStretch();
  auto* trial = new QPushButton(T("免费试听"), main);
  trial->setObjectName("btn_orange_type_401");
  trial->setFixedSize(90, 36);
  trial->setCursor(Qt::PointingHandCursor);
  auto* normal = new QPushButton(main);
  normal->setObjectName("btn_orange_type_404");
  normal->setFixedSize(90, 36);
  normal->setCursor(Qt::PointingHandCursor);
  buttons->addWidget(trial);
  buttons->addWidget(normal);
  buttons->addStretch();
  // Balances the column's right margin of 15, so the buttons sit in the middle.
  buttons->setContentsMargins(15, 0, 0, 0);
  column->addLayout(buttons);

  if (information) {
    title->setText(T("如何向学生发起免费试听课？"));
    content->setText(T("    每个学生在充值之前都有共计60分钟的免费试听课时间，老师点击“在线辅导”按钮"
                       "可以向学生发起免费试听课。老师可以根据实际情况安排试听，从而更好地获得学生"
                       "的信任哦~"));
    content->setWordWrap(true);
    normal->setText(T("我知道了"));
    trial->hide();
  } else {
    title->setText(T("请选择您本次辅导的上课方式"));
    content->setText(T("该学生免费试听剩余时间："));
    content->setWordWrap(false);
    auto* minutes = new QLabel(QString::number(trialMinutes) + T("分钟"), main);
    minutes->setObjectName("lb_text_153");
    contentRow->addWidget(minutes);
    contentRow->addStretch();
    normal->setText(T("正常辅导"));
  }

  connect(close, &QPushButton::clicked, this, &AuditionTipFormEx::SlotClose);
  CloseOnEscape(this, close);
  connect(trial, &QPushButton::clicked, this, &AuditionTipFormEx::SlotStartAudition);
  connect(normal, &QPushButton::clicked, this, &AuditionTipFormEx::SlotStartNormalCourse);
}

// The trial flag matters only when started is true, as it goes nowhere but to the start callback.
// The closed callback runs on every way out, after start.
void AuditionTipFormEx::Leave(bool started, bool trial) {
  const MyStudentShellHooks& hooks = GetMyStudentShellHooks();
  // The mask is lifted before the callbacks run, so one that puts it up again is not undone here.
  if (hooks.set_mask_visible) hooks.set_mask_visible(false);
  hide();
  // Copies: a callback may end this dialog's parent.
  const auto start = start_;
  const auto closed = closed_;
  // Deletion on close is deferred to the event loop, so the function can go on. From here it uses
  // only the local copies and its arguments.
  close();
  if (started && start) start(trial);
  if (closed) closed();
}

void AuditionTipFormEx::SlotClose() { Leave(false, false); }
void AuditionTipFormEx::SlotStartAudition() { Leave(true, true); }
// In information mode this button only acknowledges the text and starts nothing; in choice mode it
// starts a normal lesson, as Leave(true, false).
void AuditionTipFormEx::SlotStartNormalCourse() { Leave(!information_, false); }
