/*
 * Holds the login page and the form helpers shared with the other sign-in pages. The login button
 * depends on three facts: a complete mobile, a long enough password and an answered version check;
 * the slots that record them end in UpdateLoginButton. SlotLogin hands the credentials to the
 * owning window by signal and notes what should be remembered. The owner later calls
 * CommitSavedLogin on success, or SlotSetErrorInfo and SetLoginButtonEnabled on failure.
 */
#include "login/login_form_ex.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QStyle>

#include "api/api_settings.h"
#include "login/login_user_info.h"
#include "login/saved_login_file.h"
#include "login/update_manager.h"
#include "ui/after_first_paint.h"
#include "ui/screen_pixmap.h"
#include "ui/c_line_edit.h"
#include "ui/plain_text.h"
#include "ui_login_form.h"

namespace {
const char kContext[] = "LoginForm";
}  // namespace

// When no translation is found, Qt returns the key itself, so a missing entry shows up as its key
// on the screen.
QString LoginTr(const char* context, const char* key) {
  return QCoreApplication::translate(context, key);
}

void RenameStyled(QWidget* widget, const char* objectName) {
  widget->setObjectName(QString::fromLatin1(objectName));
  // The sheet's selectors match by name: the widget must be polished again.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

CLineEdit* MakeMobileField(QWidget* parent, const char* context) {
  auto* field = new CLineEdit(parent);
  field->SetIcons(QStringLiteral("res/images/image_login/phone_normal.png"),
                  QStringLiteral("res/images/image_login/phone_focus_in.png"),
                  LoginTr(context, "TEA_LOGIN_LB_MOBILE"), LoginTr(context, "LOGIN_LB_MOBILE_TIP"),
                  false);
  field->SetValidatorRegExp(QRegExp(QStringLiteral("[0-9]+$"), Qt::CaseSensitive));
  // Must agree with the length that SlotLinePhoneHaveCharacter takes as complete: with a smaller
  // limit the login button could never be enabled.
  field->SetMaxLength(11);
  field->setFixedSize(289, 65);
  return field;
}

CLineEdit* MakePasswordField(QWidget* parent, const QString& title, const QString& placeholder) {
  auto* field = new CLineEdit(parent);
  // The upper limit; the lower one, 6, is checked in SlotHaveCharacter.
  field->SetMaxLength(16);
  field->SetValidatorRegExp(QRegExp(QStringLiteral("[0-9a-zA-Z]+$"), Qt::CaseSensitive));
  field->SetIcons(QStringLiteral("res/images/image_login/pwd_normal.png"),
                  QStringLiteral("res/images/image_login/pwd_focus_in.png"), title, placeholder,
                  true);
  field->setFixedSize(289, 65);
  return field;
}

bool IsPageReturnKey(QObject* page, QObject* watched, QEvent* event) {
  // The type is tested before the cast to QKeyEvent below. A key pressed in a child field counts
  // only once the field has let it pass up to the page.
  if (watched != page || event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

LoginFormEx::LoginFormEx(QWidget* parent) : QWidget(parent), ui(new Ui::LoginForm) {
  setWindowFlags(Qt::FramelessWindowHint);
  ui->setupUi(this);

  ui->btn_login->setText(LoginTr(kContext, "LOGIN_BTN_LOGIN"));
  ui->cb_rem_pwd->setText(LoginTr(kContext, "LOGIN_CB_REMENBER_PSWD"));
  ui->btn_forget_pwd->setText(LoginTr(kContext, "LOGIN_BTN_FORGET_PSWD"));
  ui->cb_rem_pwd->setCursor(Qt::PointingHandCursor);
  ui->btn_close->setCursor(Qt::PointingHandCursor);
  ui->btn_min->setCursor(Qt::PointingHandCursor);

  // The designer layout lives on a helper widget; the page itself takes it over.
  setLayout(ui->main_layout);
  ui->verticalLayoutWidget->hide();
  setAutoFillBackground(true);
  QPalette background = palette();
  const QBrush texture(ui::ScreenPicture(QStringLiteral(":/res/images/image_login/login_main_2.svg"),
                                          devicePixelRatioF()));
  // Qt picks the colour group by window state, so the picture is set for all three; otherwise the
  // background would change when the window loses focus.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    background.setBrush(group, QPalette::Window, texture);
  setPalette(background);

  ui->btn_close->setFixedSize(19, 15);
  ui->btn_min->setFixedSize(19, 15);
  // The new names only select the style sheet's rules; the ui pointers keep working under their
  // old member names.
  ui->btn_min->setObjectName(QStringLiteral("btn_min_type_401"));
  ui->btn_close->setObjectName(QStringLiteral("btn_close_type_401"));

  mobile_ = MakeMobileField(this, kContext);
  password_ = MakePasswordField(this, QStringLiteral("密码"), LoginTr(kContext, "LOGIN_LB_PSWD_TIP"));

  ui->btn_login->setObjectName(QStringLiteral("btn_login_401"));
  ui->btn_login->setFixedSize(289, 40);
  ui->btn_login->setEnabled(false);

  ui->line_edit_layout->addWidget(mobile_);
  ui->line_edit_layout->addWidget(password_);

  ui->lb_tips->setFixedHeight(25);
  ui->lb_tips->setFixedWidth(289);
  ui->lb_tips->setAlignment(Qt::AlignCenter);

  ui->lb_virtual_line->setObjectName(QStringLiteral("lb_402"));
  ui->lb_virtual_line->setFixedSize(250, 1);
  ui->btn_forget_pwd->setObjectName(QStringLiteral("btn_403"));
  ui->btn_forget_pwd->setCursor(Qt::PointingHandCursor);
  ui->btn_login->setCursor(Qt::PointingHandCursor);
  ui->lb_tips->setObjectName(QStringLiteral("lb_text_105"));
  ui->lb_logo->setFixedSize(221, 54);

  connect(ui->btn_forget_pwd, &QPushButton::clicked, this, &LoginFormEx::SlotForgetPwd);
  // Connected before the saved login is filled in at the end, so those SetText calls pass through
  // the same slots as typing and set the two field flags.
  connect(mobile_, &CLineEdit::SignalHaveCharacter, this, &LoginFormEx::SlotLinePhoneHaveCharacter);
  connect(password_, &CLineEdit::SignalHaveCharacter, this, &LoginFormEx::SlotHaveCharacter);
  connect(ui->btn_close, &QPushButton::clicked, this, &LoginFormEx::SignalClose);
  connect(ui->btn_min, &QPushButton::clicked, this, &LoginFormEx::SignalMin);
  connect(ui->btn_login, &QPushButton::clicked, this, &LoginFormEx::SlotLogin);
  connect(this, &LoginFormEx::SignalUnlockLogin, this, &LoginFormEx::SlotUnlockLogin);
  connect(this, &LoginFormEx::SignalShowMsg, this, &LoginFormEx::SlotShowMsg);

  // The version check holds the login back until it has answered. It starts once the
  // page is on the screen: the network's start-up is no part of the first picture.
  ui->lb_tips->setText(QStringLiteral("检查更新中..."));
  SetTipStyle("lb_text_33");
  loginUnlocked_ = false;
  RunAfterFirstPaint(this, [this] {
    UpdateManager::GetInstance()->CheckUpdate(ToWeakCallback([this](int code, std::wstring message) {
      // Code 0 and kLoginGoesOn unlock without a word, kLoginLocked shows the reason and leaves
      // the button disabled, and any other code unlocks and shows its message as well. Signals
      // carry the result to the page, since the answer may come on another thread.
      if (code == 0 || code == UpdateManager::kLoginGoesOn) {
        emit SignalUnlockLogin();
      } else if (code == UpdateManager::kLoginLocked) {
        emit SignalShowMsg(message);
      } else {
        // The unlock goes first because its slot empties the tip; the other way round the message
        // would be wiped at once.
        emit SignalUnlockLogin();
        emit SignalShowMsg(message);
      }
    }));
  });

  mobileComplete_ = false;
  passwordLongEnough_ = false;
  loginUnlocked_ = false;
  // The page filters its own events, which is how eventFilter gets to see the Return key.
  installEventFilter(this);
  SavedLoginFile saved;
  saved.Load();
  std::string account;
  std::string pwd;
  saved.GetLogin(account, pwd);
  // A stored account means the user chose to be remembered last time, so the box is ticked again
  // and the next login keeps the entry.
  if (!account.empty()) {
    ui->cb_rem_pwd->setChecked(true);
    password_->SetFocus(false);
    mobile_->SetFocus(true);
  }
  // Setting the mobile empties the password field: the password goes second.
  mobile_->SetText(QString::fromStdString(account));
  password_->SetText(QString::fromStdString(pwd));
}

LoginFormEx::~LoginFormEx() { delete ui; }

void LoginFormEx::SetTipStyle(const char* objectName) { RenameStyled(ui->lb_tips, objectName); }

// Sets the button directly, without the three conditions of UpdateLoginButton, and puts back the
// caption that SlotLogin changed. It serves the end of an attempt.
void LoginFormEx::SetLoginButtonEnabled(bool enabled) {
  ui->btn_login->setEnabled(enabled);
  ui->btn_login->setText(LoginTr(kContext, "LOGIN_BTN_LOGIN"));
}

void LoginFormEx::UpdateLoginButton() {
  // With 11 digits and 6 characters entered but the version check unanswered, the button stays
  // disabled; SlotUnlockLogin then enables it without further typing.
  ui->btn_login->setEnabled(mobileComplete_ && passwordLongEnough_ && loginUnlocked_);
}

void LoginFormEx::CommitSavedLogin() {
  // Without a login started from this page, as when it comes from the password-changed page, there
  // is nothing to write and the saved file is left alone. Clearing the mark makes each choice
  // count for one write.
  if (!saveChosen_) return;
  saveChosen_ = false;
  SavedLoginFile().Save(saveAccount_, savePwd_);
}

void LoginFormEx::SlotForgetPwd() { emit SignalForgetPwd(mobile_->GetText()); }

void LoginFormEx::SlotLinePhoneHaveCharacter(int length) {
  // Only the full length counts: 10 digits leave the button disabled.
  mobileComplete_ = length == 11;
  // A different account never keeps the previous one's password.
  password_->SetText(QString());
  UpdateLoginButton();
}

void LoginFormEx::SlotHaveCharacter(int length) {
  passwordLongEnough_ = length >= 6;
  UpdateLoginButton();
}

// Disables the button first, so neither a click nor the Return key can start a second attempt
// while this one runs.
void LoginFormEx::SlotLogin() {
  const QString mobile = mobile_->GetText();
  const QString password = password_->GetText();
  ui->btn_login->setEnabled(false);
  ui->btn_login->setText(LoginTr(kContext, "LOGIN_BTN_LOGINING"));
  ui->lb_tips->setText(QString());
  // The choice is kept in members until CommitSavedLogin, because the fields and the box may
  // change before the chain ends. An unticked box is a choice too: the empty strings then
  // overwrite the earlier saved login.
  saveChosen_ = true;
  if (ui->cb_rem_pwd->checkState() == Qt::Checked) {
    saveAccount_ = mobile.toStdString();
    savePwd_ = password.toStdString();
  } else {
    saveAccount_.clear();
    savePwd_.clear();
  }
  // Emitted last, so that a failure reported straight back finds the page already in its waiting
  // state and can undo it.
  emit SignalLogin(mobile, password);
}

void LoginFormEx::SlotSetErrorInfo(QString message) {
  ui->lb_tips->show();
  SetPlainText(ui->lb_tips, message);
  // A stale token must not ride along with later requests.
  LoginUserInfo* info = LoginUserInfo::GetInstance();
  // The credentials live both in the API layer and in LoginUserInfo; clearing just one side would
  // leave the old value in use on the other.
  SetAuthValue("");
  info->SetAuth("");
  SetCookieValue("");
  info->SetAuth("");
  SetLoginToken("");
  info->SetLoginToken("");
}

void LoginFormEx::SlotUnlockLogin() {
  // Stays set for the life of the page, so later edits of the fields depend on their lengths
  // alone.
  loginUnlocked_ = true;
  ui->lb_tips->setText(QString());
  SetTipStyle("lb_text_105");
  UpdateLoginButton();
}

void LoginFormEx::SlotShowMsg(std::wstring message) {
  // A locked login says why; the button stays as the version check left it.
  if (message.empty()) return;
  ui->lb_tips->show();
  SetPlainText(ui->lb_tips, QString::fromStdWString(message));
  // Takes back the style that the "checking" text was given in the constructor, also when the
  // login remains locked.
  SetTipStyle("lb_text_105");
}

bool LoginFormEx::eventFilter(QObject* watched, QEvent* event) {
  // Return acts like a click and obeys the same lock: a disabled button ignores it. The event is
  // still passed on, not swallowed.
  if (IsPageReturnKey(this, watched, event) && ui->btn_login->isEnabled()) SlotLogin();
  return QWidget::eventFilter(watched, event);
}
