#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "base/weak_callback.h"
#include "ui/base_window.h"

class ForgetPwdFormEx;
class LoginFormEx;
class PwdModifySuccFormEx;
class QLabel;
class QPainter;
class QStackedLayout;
class VlmtLogin;
struct LogUploadInfo;

namespace Ui {
class LargeLoginForm;
}

// The program's first window: the login page, the password reset page and the
// password-changed page in one stack, and the whole sign-in behind them: the account
// login (VlmtLogin), then the signalling login, then the IM login, then the main window
// opens and this window closes. Every failure ends the attempt with the login button
// usable again and the service's message on the login page; a later attempt runs every
// step again. Results of an earlier attempt that arrive late are dropped. Closing the
// window any other way quits the program, once.
class LargeLoginFormEx : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // What the window needs of the application above it; installed at start-up. Unset,
  // the main window is not opened, the quit ends the event loop and nothing is reported.
  struct Hooks {
    std::function<QWidget*()> showMainWindow;
    std::function<void(int seconds)> quitApplication;
    std::function<void(const LogUploadInfo& info)> reportLog;
  };
  static void SetHooks(Hooks hooks);

  static constexpr const wchar_t* kWindowName = L"LoginWindow";

  explicit LargeLoginFormEx(QWidget* parent = nullptr);
  ~LargeLoginFormEx() override;

  std::wstring GetWindowClassName() const override { return kWindowName; }
  std::wstring GetWindowId() const override { return kWindowName; }
  void OnInitWindow() override;

  // The version check no longer holds the login back.
  Q_INVOKABLE void UnlockLogin();

  LoginFormEx* LoginPage() const { return loginPage_; }
  // The reset and password-changed pages are built with the first need of either.
  ForgetPwdFormEx* ResetPage();
  PwdModifySuccFormEx* SuccessPage();
  QStackedLayout* Stack() const { return stack_; }
  // The API host shown while "res/setting.xml" is in use; null otherwise.
  QLabel* ApiHostLabel() const { return apiHostLabel_; }

 signals:
  void SignalThirdPartyLoginSuccess();
  void SignalSetBtnLogEnabled(bool enabled);
  void SignalSetErrorInfo(QString message);
  void SignalLoginNetEase();
  void SignalGetVerifyCodeEnd(int code, std::wstring message, std::string data);
  void SignalCheckGeetestOpen(bool open, std::string mobile, std::string kind);

 public slots:
  void SlotSetCurrentWidget(int index);
  void SlotMin();
  void SlotClose();
  void SlotLogin(QString mobile, QString password);
  void SlotDealLogin(bool ok, std::wstring message, int code);
  void SlotOpenMainWindow();
  void SlotLoginNetEase();
  void SlotSetBtnLogEnabled(bool enabled);
  void SlotForgetPwd(QString mobile);
  void SlotGetVerifyCode(std::string mobile, std::string kind);
  void SlotGetVerifyCodeEnd(int code, std::wstring message, std::string data);
  void SlotCheckGeetestOpen(bool open, std::string mobile, std::string kind);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ConnectSignals();
  // Builds the reset page (stack index 1) and the password-changed page (2) once: the
  // login window opens on the login page, and most runs never show the other two.
  void EnsureResetPages();
  // A failed attempt that was started from the password-changed page goes back to the
  // login page, where its message is shown.
  void LeaveSuccessPageAfterFailure();
  void StartQuit();

  Ui::LargeLoginForm* ui = nullptr;
  QStackedLayout* stack_ = nullptr;
  LoginFormEx* loginPage_ = nullptr;
  ForgetPwdFormEx* resetPage_ = nullptr;
  PwdModifySuccFormEx* successPage_ = nullptr;
  std::unique_ptr<VlmtLogin> vlmtLogin_;
  bool exiting_ = false;
  bool mainWindowOpened_ = false;
  QPainter* painter_ = nullptr;
  QLabel* apiHostLabel_ = nullptr;
  // The service login closures of the running attempt; a new attempt voids the old
  // ones, which the login managers keep for the whole run.
  nbase::WeakCallbackFlag attemptFlag_{this};
};

// The open login window, or null; creates nothing.
QWidget* FindLoginWindow();
// Shows, raises and activates the open login window, or creates, initialises and shows
// one.
LargeLoginFormEx* ShowLoginWindow(const std::wstring& windowId);
