#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "base/weak_callback.h"

class CLineEdit;

namespace Ui {
class ForgetPwdForm;
}

// The password reset page of the login window: mobile, SMS code and new password. The
// code itself is obtained by the window (captcha switch, captcha page, send request);
// this page asks for it, shows the outcome and sends the reset. The confirm button is
// enabled exactly when the mobile has 11 characters, the code 4 and the password at
// least 6, except while the reset request runs.
class ForgetPwdFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  explicit ForgetPwdFormEx(QWidget* parent = nullptr);
  ~ForgetPwdFormEx() override;

  void SetPhone(QString mobile);
  void OnVerifyCodeEnd(int code, std::wstring message);
  void UpdateConfirmButton();

  CLineEdit* MobileField() const { return mobile_; }
  CLineEdit* CodeField() const { return code_; }
  CLineEdit* PasswordField() const { return password_; }
  Ui::ForgetPwdForm* form() const { return ui; }

 signals:
  void SignalChangePage(int index);
  void SignalClose();
  void SignalMin();
  void SignalModifyPwdSuccess();
  void SignalSetBtnConfirm();
  void SignalSendLoginMsg(QString mobile, QString password);
  void SignalShowMsg(std::wstring message);
  void SignalGetVerifyCode(std::string mobile, std::string kind);

 public slots:
  void SlotPwdModifySuccess();
  void SlotReturn();
  void SlotLinePhoneEmpty(int length);
  void SlotLineShortMsgEmpty(int length);
  void SlotLinePwdEmpty(int length);
  void SlotSendShortMsg();
  void SlotResetPwd();
  void SlotSetBtnConfirm();
  void SlotShowMsg(std::wstring message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Ui::ForgetPwdForm* ui = nullptr;
  CLineEdit* mobile_ = nullptr;
  CLineEdit* code_ = nullptr;
  CLineEdit* password_ = nullptr;
  bool mobileComplete_ = false;
  bool codeComplete_ = false;
  bool passwordLongEnough_ = false;
};
