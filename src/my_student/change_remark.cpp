/*
 * Lets the user type a remark name, sends it to the service and handles the answer on the dialog's
 * own thread. The dialog owns its proxy through a shared pointer, while the pending request holds
 * only a weak one. The reply goes from the request's callback through the proxy's signal to
 * SlotModifyRemarkNameEnd, which reports a refusal, refreshes the current page and hides the
 * parent widget. The dialog stays up between sending and reply.
 */
#include "my_student/change_remark.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "my_student/api_my_student.h"
#include "my_student/my_student_shell_hooks.h"
#include "my_student/student_actions.h"
#include "ui/close_on_escape.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"


namespace {
QString T(const char* text) { return QCoreApplication::translate("MyStudent", text); }
}  // namespace

// shared_from_this needs a proxy that a shared pointer already owns, which make_shared in the
// dialog's constructor provides. A proxy made on the stack or with plain new could not send.
void ChangeRemarkProxy::ModifyRemarkName(int64_t studentId, const std::string& remarkName) {
  auto weak = std::weak_ptr<ChangeRemarkProxy>(shared_from_this());
  // The 0 is the peerType parameter, which is fixed for this dialog.
  RequestModifyRemarkName(studentId, 0, remarkName,
                          [weak, studentId, remarkName](int code, std::wstring message) {
                            // lock() keeps the proxy alive while it emits. The default connection
                            // compares the emitting thread with the dialog's thread, so an emit
                            // from the completion thread is queued and the slot may touch widgets.
                            if (auto proxy = weak.lock())
                              emit proxy->SignalModifyRemarkNameEnd(studentId, code, message,
                                                                    remarkName);
                          });
}

ChangeRemark::ChangeRemark(int64_t studentId, QWidget* parent)
    : QWidget(parent), studentId_(studentId), proxy_(std::make_shared<ChangeRemarkProxy>()) {
  // A queued connection copies its arguments through the meta-type system, so both string types
  // must be registered before a reply can come. Otherwise Qt prints a warning and the slot is not
  // called.
  qRegisterMetaType<std::wstring>("std::wstring");
  qRegisterMetaType<std::string>("std::string");
  setObjectName("ChangeRemark");
  setWindowTitle(T("修改备注"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(380, 200);
  ApplyMyStudentStyle(this);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(this);
  frame->setObjectName("fr_22");
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(0);

  auto* titleBar = new QFrame(frame);
  titleBar->setObjectName("fr_21");
  titleBar->setFixedHeight(50);
  auto* titleRow = new QHBoxLayout(titleBar);
  titleRow->setContentsMargins(20, 0, 20, 0);
  auto* title = new QLabel(T("修改备注"), titleBar);
  title->setObjectName("lb_text_411");
  auto* close = new QPushButton(titleBar);
  close->setObjectName("btn_close_type_450");
  close->setFixedSize(15, 15);
  close->setCursor(Qt::PointingHandCursor);
  titleRow->addWidget(title);
  titleRow->addStretch();
  titleRow->addWidget(close);
  column->addWidget(titleBar);
  column->addStretch();

  auto* inputFrame = new QFrame(frame);
  inputFrame->setObjectName("fr_1");
  inputFrame->setMinimumSize(317, 33);
  auto* inputRow = new QHBoxLayout(inputFrame);
  inputRow->setContentsMargins(10, 0, 10, 0);
  auto* label = new QLabel(T("备注名 "), inputFrame);
  label->setObjectName("lb_text_466");
  input_ = new QLineEdit(inputFrame);
  input_->setObjectName("le_101");
  input_->setPlaceholderText(T("请输入备注名"));
  input_->setMaxLength(kMaxChars);
  input_->setContextMenuPolicy(Qt::NoContextMenu);
  // Only the common Chinese characters.
  input_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[\\x{4E00}-\\x{9FA5}]*")), input_));
  inputRow->addWidget(label);
  inputRow->addWidget(input_, 1);
  auto* inputLine = new QHBoxLayout();
  inputLine->addStretch();
  inputLine->addWidget(inputFrame);
  inputLine->addStretch();
  column->addLayout(inputLine);
  column->addStretch();

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(60);
  auto* cancel = new QPushButton(T("取消"), frame);
  cancel->setObjectName("btn_orange_type_401");
  auto* ok = new QPushButton(T("确定"), frame);
  ok->setObjectName("btn_orange_type_402");
  for (QPushButton* button : {cancel, ok}) {
    button->setFixedSize(90, 36);
    button->setCursor(Qt::PointingHandCursor);
  }
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  buttons->addStretch();
  column->addLayout(buttons);

  connect(close, &QPushButton::clicked, this, &ChangeRemark::SlotClose);
  CloseOnEscape(this, close);
  connect(cancel, &QPushButton::clicked, this, &ChangeRemark::SlotClose);
  connect(ok, &QPushButton::clicked, this, &ChangeRemark::SlotModifyRemarkName);
  connect(input_, &QLineEdit::textChanged, this, &ChangeRemark::SlotTextChanged);
  connect(proxy_.get(), &ChangeRemarkProxy::SignalModifyRemarkNameEnd, this,
          &ChangeRemark::SlotModifyRemarkNameEnd);
}

void ChangeRemark::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // window() is the top-level window the dialog sits in. The input gets the keyboard only when
  // that window is active, so it is activated before the focus is set.
  if (!window()->isActiveWindow()) window()->activateWindow();
  input_->setFocus(Qt::OtherFocusReason);
}

void ChangeRemark::SlotTextChanged(const QString& text) {
  // Counted in UTF-16 code units, as the input's limit counts.
  if (text.size() <= kMaxChars) return;
  // setText emits textChanged again, but the cut text has at most 6 units, so the nested call
  // returns at the first check.
  input_->setText(text.left(kMaxChars));
  ShowToast(T("最多输入6个中文字符!").toStdWString(), 3);
}

void ChangeRemark::SlotModifyRemarkName() {
  const QString text = input_->text();
  // Just the length 1 is refused here. An empty text goes through and is sent as an empty remark
  // name, and the input's limit takes care of the upper end.
  if (text.size() == 1) {
    ShowToast(T("至少包含2个中文字符!").toStdWString(), 3);
    return;
  }
  // toStdString gives UTF-8, so six of the accepted characters travel as 18 bytes.
  proxy_->ModifyRemarkName(studentId_, text.toStdString());
}

// Success and refusal end the same way, with the page refreshed and the dialog out of sight; only
// the message box differs. A refusal with an empty message shows no box.
void ChangeRemark::SlotModifyRemarkNameEnd(qint64 studentId, int code, std::wstring message,
                                           std::string remarkName) {
  (void)studentId;
  (void)remarkName;
  // A refused change is said, not swallowed; the list shows what the service holds.
  if (code != 0 && !message.empty()) ShowMsgBox(message, T("提示").toStdWString(), 3);
  const MyStudentShellHooks& hooks = GetMyStudentShellHooks();
  if (hooks.refresh_current_form) hooks.refresh_current_form();
  // Hiding the parent takes the dialog along with it. Without a parent the dialog stays visible.
  if (parentWidget()) parentWidget()->hide();
}

// Serves the close and cancel buttons. It does not call back a request already sent: as long as
// the dialog exists, its reply still refreshes the page.
void ChangeRemark::SlotClose() {
  if (parentWidget()) parentWidget()->hide();
}
