/*
 * Keeps the mobile and password of a finished reset and emits them as a login request when the
 * confirm button is clicked or Return is pressed. SlotGetLoginMsg has to run before SlotLogin,
 * which would otherwise send empty texts. Each attempt leaves the button disabled until
 * ResetConfirmButton is called.
 */
#include "login/pwd_modify_succ_form_ex.h"

#include "login/login_form_ex.h"
#include "ui_pwd_modify_succ_form.h"

namespace {
const char kContext[] = "PwdModifySuccForm";
}  // namespace

PwdModifySuccFormEx::PwdModifySuccFormEx(QWidget* parent)
    : QWidget(parent), ui(new Ui::PwdModifySuccForm) {
  ui->setupUi(this);
  setWindowFlags(Qt::FramelessWindowHint);
  ui->lb_text_1->setText(LoginTr(kContext, "PWD_MODIFY_SUCC_LB_TEXT_UP"));
  ui->btn_confirm->setText(LoginTr(kContext, "COMMON_OK_3"));
  setLayout(ui->main_layout);
  ui->verticalLayoutWidget->hide();
  // The page filters its own events, so its key presses reach eventFilter below.
  installEventFilter(this);
  ui->lb_success->setFixedSize(64, 64);
  ui->btn_confirm->setFixedSize(289, 40);
  ui->btn_close->setFixedSize(19, 15);
  ui->btn_min->setFixedSize(19, 15);
  // Style sheet rules can select widgets by object name; setupUi assigns names of its own, so
  // these have to be set after it.
  ui->btn_confirm->setObjectName(QStringLiteral("btn_login_401"));
  ui->btn_close->setObjectName(QStringLiteral("btn_close_type_401"));
  ui->btn_min->setObjectName(QStringLiteral("btn_min_type_401"));
  ui->lb_success->setObjectName(QStringLiteral("lb_succ_icon_type_100"));
  ui->lb_text_1->setObjectName(QStringLiteral("lb_text_40"));
  ui->lb_text_2->setObjectName(QStringLiteral("lb_text_33"));
  ui->lb_logo->setFixedSize(221, 54);
  ui->btn_confirm->setCursor(Qt::PointingHandCursor);
  ui->btn_min->setCursor(Qt::PointingHandCursor);
  ui->btn_close->setCursor(Qt::PointingHandCursor);
  connect(ui->btn_confirm, &QPushButton::clicked, this, &PwdModifySuccFormEx::SlotLogin);
  connect(ui->btn_close, &QPushButton::clicked, this, &PwdModifySuccFormEx::SignalClose);
  connect(ui->btn_min, &QPushButton::clicked, this, &PwdModifySuccFormEx::SignalMin);
}

PwdModifySuccFormEx::~PwdModifySuccFormEx() { delete ui; }

void PwdModifySuccFormEx::ResetConfirmButton() {
  ui->btn_confirm->setEnabled(true);
  ui->btn_confirm->setText(LoginTr(kContext, "COMMON_OK_3"));
}

void PwdModifySuccFormEx::SlotLogin() {
  // Disabled before the signal goes out, so a second click or Return during the login cannot emit
  // it again.
  ui->btn_confirm->setEnabled(false);
  emit SignalLogin(mobile_, password_);
  ui->btn_confirm->setText(LoginTr(kContext, "COMMON_LOGINING"));
}

void PwdModifySuccFormEx::SlotGetLoginMsg(QString mobile, QString password) {
  mobile_ = mobile;
  password_ = password;
}

bool PwdModifySuccFormEx::eventFilter(QObject* watched, QEvent* event) {
  // Return does not pass through the button, so its disabled state has to be checked here.
  if (IsPageReturnKey(this, watched, event) && ui->btn_confirm->isEnabled()) SlotLogin();
  return QWidget::eventFilter(watched, event);
}
