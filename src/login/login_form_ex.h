#pragma once

#include <QString>
#include <QWidget>
#include <string>

class QEvent;

#include "base/weak_callback.h"

class CLineEdit;

namespace Ui {
class LoginForm;
}

// The login page of the login window: mobile and password fields, the remember box,
// the login button, the forgot-password button and one tip line. The button stays
// disabled until the version check lets the login go on and the fields hold an
// 11-digit mobile and a password of at least 6 characters. The remembered account is
// only written once a sign-in has succeeded (CommitSavedLogin), so a failed attempt
// never touches "login_.dat".
class LoginFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  explicit LoginFormEx(QWidget* parent = nullptr);
  ~LoginFormEx() override;

  void SetLoginButtonEnabled(bool enabled);
  void UpdateLoginButton();
  // Saves the account chosen by the last SlotLogin (the typed one when the remember
  // box was checked, else none). The window calls it when the sign-in succeeded.
  void CommitSavedLogin();

  CLineEdit* MobileField() const { return mobile_; }
  CLineEdit* PasswordField() const { return password_; }
  Ui::LoginForm* form() const { return ui; }

 signals:
  void SignalForgetPwd(QString mobile);
  void SignalClose();
  void SignalMin();
  void SignalLogin(QString mobile, QString password);
  void SignalUnlockLogin();
  void SignalShowMsg(std::wstring message);

 public slots:
  void SlotForgetPwd();
  void SlotLinePhoneHaveCharacter(int length);
  void SlotHaveCharacter(int length);
  void SlotLogin();
  void SlotSetErrorInfo(QString message);
  void SlotUnlockLogin();
  void SlotShowMsg(std::wstring message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetTipStyle(const char* objectName);

  CLineEdit* mobile_ = nullptr;
  CLineEdit* password_ = nullptr;
  Ui::LoginForm* ui = nullptr;
  bool mobileComplete_ = false;
  bool passwordLongEnough_ = false;
  bool loginUnlocked_ = false;
  // What the last attempt would remember; written only after a successful sign-in.
  bool saveChosen_ = false;
  std::string saveAccount_;
  std::string savePwd_;
};

// The text of a translation key of one of the login forms ("LoginForm", ...).
QString LoginTr(const char* context, const char* key);
// Sets the widget's object name and applies its style sheet rules at once.
void RenameStyled(QWidget* widget, const char* objectName);
// The login pages' fields: an 11-digit mobile field, and a password field of up to 16
// Latin letters and digits, both 289 by 65.
CLineEdit* MakeMobileField(QWidget* parent, const char* context);
CLineEdit* MakePasswordField(QWidget* parent, const QString& title, const QString& placeholder);
// A Return or Enter key press on the page itself.
bool IsPageReturnKey(QObject* page, QObject* watched, QEvent* event);
