/*
 * Runs the password reset page from typing to the reply. The fields report their text lengths, the
 * slots turn these into three flags, and UpdateConfirmButton combines them. A code request leaves
 * as SignalGetVerifyCode and its outcome comes back through OnVerifyCodeEnd, while the reset is
 * sent from here and its reply returns through the page's own signals. Success changes the page
 * and passes the mobile and password on for signing in.
 */
#include "login/forget_pwd_form_ex.h"

#include "login/login_api.h"
#include "login/login_form_ex.h"
#include "ui/c_line_edit.h"
#include "ui/plain_text.h"
#include "ui_forget_pwd_form.h"

namespace {
const char kContext[] = "ForgetPwdForm";
}  // namespace

ForgetPwdFormEx::ForgetPwdFormEx(QWidget* parent) : QWidget(parent), ui(new Ui::ForgetPwdForm) {
  ui->setupUi(this);
  setWindowFlags(Qt::FramelessWindowHint);
  ui->btn_return->setText(QStringLiteral("返回"));
  ui->btn_confirm->setText(LoginTr(kContext, "FORGETPWD_BTN_CONFIRM_0"));
  setLayout(ui->main_layout);
  ui->verticalLayoutWidget->hide();
  // The page filters its own events, which is how the return key gets to eventFilter below.
  installEventFilter(this);

  // The object names are replaced after setupUi has run. Code goes on using the ui pointers; style
  // sheet rules that select by object name must use the new names.
  ui->btn_confirm->setObjectName(QStringLiteral("btn_login_401"));
  ui->btn_confirm->setFixedSize(289, 40);
  ui->btn_confirm->setEnabled(false);
  ui->btn_close->setFixedSize(19, 15);
  ui->btn_min->setFixedSize(19, 15);
  ui->btn_close->setObjectName(QStringLiteral("btn_close_type_401"));
  ui->btn_min->setObjectName(QStringLiteral("btn_min_type_401"));

  mobile_ = MakeMobileField(this, kContext);
  password_ = MakePasswordField(this, LoginTr(kContext, "TEA_NEW_PASSWORD"),
                                QStringLiteral("请设置新密码"));

  code_ = new CLineEdit(this);
  // This limit and the length test in SlotLineShortMsgEmpty belong together: with a limit below 4
  // the confirm button could never become enabled.
  code_->SetMaxLength(4);
  code_->SetIcons(QStringLiteral("res/images/image_login/short_msg_icon_normal.png"),
                  QStringLiteral("res/images/image_login/short_msg_icon_focus_in.png"),
                  LoginTr(kContext, "FORGETPWD_LB_VERIFFICATION_CODE"),
                  QStringLiteral("请输入验证码"), false);
  code_->ShowCodeButton();
  code_->setFixedSize(289, 65);
  code_->SetValidatorRegExp(QRegExp(QStringLiteral("[0-9]+$"), Qt::CaseSensitive));

  ui->line_edit_layout->addWidget(mobile_);
  ui->line_edit_layout->addWidget(code_);
  ui->line_edit_layout->addWidget(password_);

  ui->btn_return->setObjectName(QStringLiteral("btn_405"));
  ui->btn_return->setCursor(Qt::PointingHandCursor);
  ui->btn_return->setFixedSize(45, 15);
  ui->btn_min->setCursor(Qt::PointingHandCursor);
  ui->btn_close->setCursor(Qt::PointingHandCursor);

  ui->lb_tips->hide();
  ui->lb_tips->setObjectName(QStringLiteral("lb_text_105"));
  ui->lb_tips->setFixedHeight(20);
  ui->lb_logo->setFixedSize(221, 54);
  ui->lb_title->setObjectName(QStringLiteral("lb_text_42"));
  ui->lb_line->setObjectName(QStringLiteral("lb_402"));
  ui->lb_line->setFixedSize(250, 1);

  connect(ui->btn_return, &QPushButton::clicked, this, &ForgetPwdFormEx::SlotReturn);
  connect(ui->btn_confirm, &QPushButton::clicked, this, &ForgetPwdFormEx::SlotResetPwd);
  connect(mobile_, &CLineEdit::SignalHaveCharacter, this, &ForgetPwdFormEx::SlotLinePhoneEmpty);
  connect(code_, &CLineEdit::SignalHaveCharacter, this, &ForgetPwdFormEx::SlotLineShortMsgEmpty);
  connect(code_, &CLineEdit::SignalSendShortMsg, this, &ForgetPwdFormEx::SlotSendShortMsg);
  connect(password_, &CLineEdit::SignalHaveCharacter, this, &ForgetPwdFormEx::SlotLinePwdEmpty);
  connect(ui->btn_close, &QPushButton::clicked, this, &ForgetPwdFormEx::SignalClose);
  connect(ui->btn_min, &QPushButton::clicked, this, &ForgetPwdFormEx::SignalMin);
  // The page connects its own signals to its own slots for the reset reply. With Qt's default
  // connection type, an emit from another thread queues the slot on the page's thread, the one
  // where widgets may be touched.
  connect(this, &ForgetPwdFormEx::SignalModifyPwdSuccess, this,
          &ForgetPwdFormEx::SlotPwdModifySuccess);
  connect(this, &ForgetPwdFormEx::SignalSetBtnConfirm, this, &ForgetPwdFormEx::SlotSetBtnConfirm);
  connect(this, &ForgetPwdFormEx::SignalShowMsg, this, &ForgetPwdFormEx::SlotShowMsg);
  mobileComplete_ = false;
  codeComplete_ = false;
  passwordLongEnough_ = false;
  // Until a mobile is typed there is nobody to send a code to.
  code_->SetCodeButtonEnabled(false);
}

// Only the form object needs deleting; the three input fields are created with the page as parent.
ForgetPwdFormEx::~ForgetPwdFormEx() { delete ui; }

void ForgetPwdFormEx::SetPhone(QString mobile) { mobile_->SetText(mobile); }

void ForgetPwdFormEx::OnVerifyCodeEnd(int code, std::wstring message) {
  if (code == 0) {
    SlotShowMsg(L"");
    // The countdown starts only after a successful send; a failure shows its message instead.
    code_->StartCodeCountdown();
  } else {
    SlotShowMsg(message);
  }
}

void ForgetPwdFormEx::UpdateConfirmButton() {
  ui->btn_confirm->setEnabled(passwordLongEnough_ && mobileComplete_ && codeComplete_);
}

void ForgetPwdFormEx::SlotPwdModifySuccess() {
  emit SignalChangePage(2);
  // Both texts are read from the fields at this moment, not from the request, so clearing the
  // fields earlier would hand on empty strings.
  emit SignalSendLoginMsg(mobile_->GetText(), password_->GetText());
}

void ForgetPwdFormEx::SlotReturn() {
  // The fields are emptied before leaving so that the typed password and code are not there when
  // the page is shown again.
  mobile_->SetText(QString());
  code_->SetText(QString());
  password_->SetText(QString());
  emit SignalChangePage(0);
}

void ForgetPwdFormEx::SlotLinePhoneEmpty(int length) {
  // The argument is the text's length: 11 completes the mobile, 10 or 12 does not. The same flag
  // also decides whether a code can be asked for.
  mobileComplete_ = length == 11;
  code_->SetCodeButtonEnabled(mobileComplete_);
  UpdateConfirmButton();
}

void ForgetPwdFormEx::SlotLineShortMsgEmpty(int length) {
  codeComplete_ = length == 4;
  UpdateConfirmButton();
}

void ForgetPwdFormEx::SlotLinePwdEmpty(int length) {
  // This is a lower bound, unlike the exact lengths of the other two: 6 characters pass, 5 do not.
  passwordLongEnough_ = length >= 6;
  UpdateConfirmButton();
}

void ForgetPwdFormEx::SlotSendShortMsg() {
  // With an empty mobile no request is made; the focus goes to the field that has to be filled.
  if (mobile_->GetText().isEmpty()) {
    mobile_->SetFocus(true);
    SlotShowMsg(L"请输入正确的账号");
    return;
  }
  code_->SetFocus(true);
  SlotShowMsg(L"");
  emit SignalGetVerifyCode(mobile_->GetText().toStdString(), "1");
}

void ForgetPwdFormEx::SlotResetPwd() {
  SlotShowMsg(L"");
  const std::string mobile = mobile_->GetText().toStdString();
  const std::string password = password_->GetText().toStdString();
  const std::string code = code_->GetText().toStdString();
  // The request outlives this call, so the reply is wrapped as a weak callback in case the page is
  // gone by then. It emits signals and leaves the widgets to the slots.
  RequestResetPassword(mobile, password, code,
                       ToWeakCallback([this](int result, std::wstring message) {
                         if (result != 0)
                           emit SignalShowMsg(message);
                         else
                           emit SignalModifyPwdSuccess();
                         // Emitted on success and failure alike; otherwise the button would keep
                         // its waiting text. On success it comes after the page change has been
                         // signalled.
                         emit SignalSetBtnConfirm();
                       }));
  // A disabled button stops a second click and, through the isEnabled test in eventFilter, the
  // return key as well.
  ui->btn_confirm->setEnabled(false);
  ui->btn_confirm->setText(LoginTr(kContext, "FORGETPWD_BTN_CONFIRM_1"));
}

void ForgetPwdFormEx::SlotSetBtnConfirm() {
  ui->btn_confirm->setText(LoginTr(kContext, "FORGETPWD_BTN_CONFIRM_0"));
  ui->btn_confirm->setEnabled(true);
}

void ForgetPwdFormEx::SlotShowMsg(std::wstring message) {
  // An empty message is how callers clear the tip, as SlotResetPwd does before a new attempt.
  if (message.empty()) {
    ui->lb_tips->hide();
    ui->lb_tips->setText(QString());
  } else {
    SetPlainText(ui->lb_tips, QString::fromStdWString(message));
    ui->lb_tips->show();
  }
}

bool ForgetPwdFormEx::eventFilter(QObject* watched, QEvent* event) {
  // The return key obeys the same condition as a click, so it can't send an incomplete form. The
  // event still goes on to QWidget afterwards.
  if (IsPageReturnKey(this, watched, event) && ui->btn_confirm->isEnabled()) SlotResetPwd();
  return QWidget::eventFilter(watched, event);
}
