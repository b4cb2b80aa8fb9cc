/*
 * Asks a two-button question and acts on the answer, in one of two modes chosen by the
 * constructor. Both constructors let Build make the widgets and then fill in the texts. The
 * confirm slot tells the modes apart by classroomId_: without a positive id it reports through
 * callback_ and hides the host, with one it sends a request and leaves the host visible until the
 * answer arrives. That answer travels through SignalGetReward to SlotGetReward, which shows the
 * outcome and hides the host.
 */
#include "class_course/create/classcourse_dialog_msg_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "class_course/create/api_class_course.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "ui/close_on_escape.h"
#include "ui/msg_box.h"
#include "ui/plain_text.h"

namespace {
// The # selectors match the object names Build gives the buttons, so renaming a button there loses
// its colours.
const char kButtonStyle[] =
    "QPushButton{border-radius:4px;font-family:'Microsoft YaHei';font-size:14px;}"
    "QPushButton#btn_cancel{background:#FFFFFF;color:#FF8000;border:1px solid #FF8000;}"
    "QPushButton#btn_confirm{background:#FF8000;color:#FFFFFF;border:none;}"
    "QPushButton#btn_confirm:hover{background:#FF9020;}";
}  // namespace

ClasscourseDialogMsgFormEx::ClasscourseDialogMsgFormEx(ClasscourseDialogMsgParam param)
    : QWidget(param.parent), message_(param.message), callback_(std::move(param.callback)) {
  // Build comes first: it creates the label and buttons whose texts are set below.
  Build(param.parent);
  SetPlainText(lb_title, QString::fromStdWString(message_));
  btn_confirm->setText(param.confirmText.empty() ? QString::fromUtf8("是")
                                                 : QString::fromStdWString(param.confirmText));
  btn_cancel->setText(param.cancelText.empty() ? QString::fromUtf8("否")
                                               : QString::fromStdWString(param.cancelText));
}

// Leaves callback_ empty, so cancelling only hides the host. The buttons keep the texts from
// Build. With an id of 0 or less, confirming sends no request either.
ClasscourseDialogMsgFormEx::ClasscourseDialogMsgFormEx(ClasscourseRewardMsgParam param)
    : QWidget(param.parent), message_(param.message), classroomId_(param.classroomId) {
  Build(param.parent);
  lb_title->setText(message_.empty() ? QString::fromUtf8("确认课程已结束，领取课酬吗？")
                                     : QString::fromStdWString(message_));
}

void ClasscourseDialogMsgFormEx::Build(QWidget*) {
  setObjectName(QStringLiteral("ClasscourseConfirmMsgForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(400, 200);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("frame"));
  // Set on the frame, the button rules reach both buttons as its descendants, while the #frame
  // selector keeps the white background off the child widgets.
  frame->setStyleSheet(QStringLiteral("QFrame#frame{background:#FFFFFF;border-radius:6px;}") +
                       QString::fromLatin1(kButtonStyle));
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 50, 0, 25);
  column->setSpacing(0);
  lb_title = new QLabel(QString::fromUtf8("确认课程已结束，领取课程"), frame);
  lb_title->setObjectName(QStringLiteral("lb_title"));
  lb_title->setFixedSize(220, 34);
  lb_title->setAlignment(Qt::AlignCenter);
  lb_title->setWordWrap(true);
  lb_title->setStyleSheet(QStringLiteral("QLabel{font-family:'Microsoft YaHei';font-size:14px;color:#333333;}"));
  column->addWidget(lb_title, 0, Qt::AlignHCenter);
  column->addSpacing(60);
  auto* buttons = new QHBoxLayout();
  // With no layout spacing, the 60 px label alone makes the gap: 90 + 60 + 90 is 240 px, centred
  // in 400 by the two stretches.
  buttons->setSpacing(0);
  buttons->addStretch(1);
  btn_cancel = new QPushButton(QString::fromUtf8("取消"), frame);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  btn_cancel->setFixedSize(90, 36);
  btn_cancel->setCursor(Qt::PointingHandCursor);
  buttons->addWidget(btn_cancel);
  auto* space = new QLabel(frame);
  space->setObjectName(QStringLiteral("lb_space"));
  space->setFixedWidth(60);
  buttons->addWidget(space);
  btn_confirm = new QPushButton(QString::fromUtf8("确认"), frame);
  btn_confirm->setObjectName(QStringLiteral("btn_confirm"));
  btn_confirm->setFixedSize(90, 36);
  btn_confirm->setCursor(Qt::PointingHandCursor);
  buttons->addWidget(btn_confirm);
  buttons->addStretch(1);
  column->addLayout(buttons);
  connect(btn_cancel, &QPushButton::clicked, this, &ClasscourseDialogMsgFormEx::SlotClickCancel);
  CloseOnEscape(this, btn_cancel);
  connect(btn_confirm, &QPushButton::clicked, this, &ClasscourseDialogMsgFormEx::SlotClickConfirm);
  connect(this, &ClasscourseDialogMsgFormEx::SignalGetReward, this,
          &ClasscourseDialogMsgFormEx::SlotGetReward);
}

// The parent is looked up at each call, so a dialog moved into another host hides the current one.
// Without a parent nothing happens.
void ClasscourseDialogMsgFormEx::HideHost() {
  if (QWidget* host = parentWidget()) host->hide();
}

void ClasscourseDialogMsgFormEx::SlotClickCancel() {
  // Runs before the host is hidden, so the callback must not delete this dialog: HideHost still
  // uses it.
  if (callback_) callback_(-1);
  HideHost();
}

void ClasscourseDialogMsgFormEx::SlotClickConfirm() {
  if (classroomId_ <= 0) {
    if (callback_) callback_(0);
    HideHost();
    return;
  }
  // The lambda captures this and the answer may come late, so the weak callback ties it to the
  // dialog's lifetime.
  ClassCourseApi::RequestEndClassRoom(
      classroomId_, ToWeakCallback([this](int code, const std::wstring& message) {
        emit SignalGetReward(code, message);
      }));
}

void ClasscourseDialogMsgFormEx::SlotGetReward(int code, std::wstring message) {
  if (code == 0) {
    // Calling an empty std::function throws, hence the test; without the hook the success message
    // still appears.
    if (GetClassCourseShellHooks().refresh_current_form)
      GetClassCourseShellHooks().refresh_current_form();
    ShowMsgBox(L"领取课酬成功", L"提示", 3);
  } else {
    ShowMsgBox(message, L"提示", 3);
  }
  HideHost();
}
