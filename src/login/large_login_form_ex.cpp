/*
 * Runs the sign-in window as a chain of steps that hand over through the window's own signals. A
 * page's login request goes to VlmtLogin, its success starts the Agora login, that one starts the
 * NetEase login, and the last success opens the main window. The closures of the two service
 * logins hang on attemptFlag_, while verify-code requests are bound to the window itself, so a new
 * login attempt voids only the former. OnInitWindow creates the login page, the stack and the
 * account login, so it has to run before the slots that use them. The flags exiting_ and
 * mainWindowOpened_ tell closeEvent whether a close means quitting.
 */
#include "login/large_login_form_ex.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>

#include "api/api_settings.h"
#include "api/deployment.h"
#include "api/service_tel.h"
#include "base/config_map.h"
#include "common/global_setting.h"
#include "log_upload/log_upload_info.h"
#include "login/forget_pwd_form_ex.h"
#include "login/login_api.h"
#include "login/login_form_ex.h"
#include "login/login_user_info.h"
#include "login/pwd_modify_succ_form_ex.h"
#include "login/service_logins.h"
#include "login/verify_code.h"
#include "login/verify_code_widget.h"
#include "login/vlmt_login.h"
#include "ui/msg_box.h"
#include "ui/window_compositing.h"
#include "ui/window_registry.h"
#include "ui_large_login_form.h"

namespace {

constexpr int kWidth = 418;
constexpr int kHeight = 530;
const char kBackground[] = ":/res/images/image_login/login_main_2.svg";
const char kSendVerifyCodePath[] = "/member/external/common-member/send-verify-code";

// A function-local static is built at its first use, so SetHooks may run at any point of start-up
// without depending on the order in which other globals are built.
LargeLoginFormEx::Hooks& CurrentHooks() {
  static LargeLoginFormEx::Hooks hooks;
  return hooks;
}

// On a failure bizId carries the service's error code as text, on a success it is empty. Without a
// reportLog hook the record is dropped.
void Report(const char* type, const char* content, const char* source, const std::string& bizId) {
  LogUploadInfo info;
  info.type = type;
  info.content = content;
  info.source = source;
  info.bizId = bizId;
  if (CurrentHooks().reportLog) CurrentHooks().reportLog(info);
}

}  // namespace

// Replaces the whole set: a hook left empty in the new struct also removes the one installed
// before.
void LargeLoginFormEx::SetHooks(Hooks hooks) { CurrentHooks() = std::move(hooks); }

LargeLoginFormEx::LargeLoginFormEx(QWidget* parent)
    : BaseWindow(parent), ui(new Ui::LargeLoginForm) {}

// The painter has no parent, so it is deleted by hand, and it is ended first if still active.
// Deleting ui frees only the struct of pointers; the widgets themselves are children of the window
// and go with it.
LargeLoginFormEx::~LargeLoginFormEx() {
  if (painter_) {
    if (painter_->isActive()) painter_->end();
    delete painter_;
  }
  delete ui;
}

void LargeLoginFormEx::OnInitWindow() {
  ui->setupUi(this);
  setWindowTitle(LoginTr("LargeLoginForm", "COMMON_LOGIN_0"));
  MakeTranslucentCardWindow(this, ui->fr_main, 0);
  // Closing destroys the window, so pointers handed out by ShowLoginWindow or FindLoginWindow must
  // not be used after a close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::FramelessWindowHint);

  loginPage_ = new LoginFormEx(this);
  loginPage_->setFixedSize(kWidth, kHeight);
  setFixedSize(kWidth, kHeight);

  // The login page takes index 0; EnsureResetPages later appends the reset page as 1 and the
  // password-changed page as 2. Other methods compare and set these bare numbers, so the order in
  // which pages are added must not change.
  stack_ = new QStackedLayout;
  stack_->addWidget(loginPage_);
  stack_->setCurrentIndex(0);

  if (IsGlobalSettingTrue("reading_setting")) {
    // Shows over the page which API server this run talks to.
    apiHostLabel_ = new QLabel(this);
    apiHostLabel_->setFixedWidth(200);
    apiHostLabel_->setText(QString::fromStdString(GetApiSettings().baseUrl));
    apiHostLabel_->move(135, 100);
    apiHostLabel_->show();
  }

  ui->main_layout->addLayout(stack_);
  // Created before ConnectSignals, which takes the raw pointer from it.
  vlmtLogin_ = std::make_unique<VlmtLogin>();
  ConnectSignals();
  // Above the stack's pages, which are added after it.
  if (apiHostLabel_) apiHostLabel_->raise();
}

// Several signals go from the window to itself. Request closures can run on an HTTP completion
// thread, and a default connection queues the call when the emitting thread is not the receiver's,
// so the slots touch widgets on the window's own thread.
void LargeLoginFormEx::ConnectSignals() {
  connect(loginPage_, &LoginFormEx::SignalForgetPwd, this, &LargeLoginFormEx::SlotForgetPwd);
  connect(loginPage_, &LoginFormEx::SignalClose, this, &LargeLoginFormEx::SlotClose);
  connect(loginPage_, &LoginFormEx::SignalMin, this, &LargeLoginFormEx::SlotMin);
  connect(loginPage_, &LoginFormEx::SignalLogin, this, &LargeLoginFormEx::SlotLogin);
  connect(vlmtLogin_.get(), &VlmtLogin::SignalLoginSuccess, this, &LargeLoginFormEx::SlotDealLogin);
  connect(this, &LargeLoginFormEx::SignalSetErrorInfo, loginPage_, &LoginFormEx::SlotSetErrorInfo);
  connect(this, &LargeLoginFormEx::SignalThirdPartyLoginSuccess, this,
          &LargeLoginFormEx::SlotOpenMainWindow);
  connect(this, &LargeLoginFormEx::SignalLoginNetEase, this, &LargeLoginFormEx::SlotLoginNetEase);
  connect(this, &LargeLoginFormEx::SignalSetBtnLogEnabled, this,
          &LargeLoginFormEx::SlotSetBtnLogEnabled);
  connect(this, &LargeLoginFormEx::SignalGetVerifyCodeEnd, this,
          &LargeLoginFormEx::SlotGetVerifyCodeEnd);
  connect(this, &LargeLoginFormEx::SignalCheckGeetestOpen, this,
          &LargeLoginFormEx::SlotCheckGeetestOpen);
}

void LargeLoginFormEx::EnsureResetPages() {
  // resetPage_ stands for both pages: they are built together, so testing one is enough and a
  // second call adds and connects nothing.
  if (resetPage_) return;
  resetPage_ = new ForgetPwdFormEx(this);
  resetPage_->setFixedSize(kWidth, kHeight);
  successPage_ = new PwdModifySuccFormEx(this);
  successPage_->setFixedSize(kWidth, kHeight);
  stack_->addWidget(resetPage_);
  stack_->addWidget(successPage_);
  connect(resetPage_, &ForgetPwdFormEx::SignalChangePage, this,
          &LargeLoginFormEx::SlotSetCurrentWidget);
  connect(resetPage_, &ForgetPwdFormEx::SignalClose, this, &LargeLoginFormEx::SlotClose);
  connect(resetPage_, &ForgetPwdFormEx::SignalMin, this, &LargeLoginFormEx::SlotMin);
  connect(resetPage_, &ForgetPwdFormEx::SignalGetVerifyCode, this,
          &LargeLoginFormEx::SlotGetVerifyCode);
  connect(successPage_, &PwdModifySuccFormEx::SignalClose, this, &LargeLoginFormEx::SlotClose);
  connect(successPage_, &PwdModifySuccFormEx::SignalMin, this, &LargeLoginFormEx::SlotMin);
  // Enters the same SlotLogin as the login page, so this attempt runs the full chain and can fail
  // while index 2 is showing.
  connect(successPage_, &PwdModifySuccFormEx::SignalLogin, this, &LargeLoginFormEx::SlotLogin);
  connect(resetPage_, &ForgetPwdFormEx::SignalSendLoginMsg, successPage_,
          &PwdModifySuccFormEx::SlotGetLoginMsg);
  // Above the pages added after it.
  if (apiHostLabel_) apiHostLabel_->raise();
}

ForgetPwdFormEx* LargeLoginFormEx::ResetPage() {
  EnsureResetPages();
  return resetPage_;
}

PwdModifySuccFormEx* LargeLoginFormEx::SuccessPage() {
  EnsureResetPages();
  return successPage_;
}

void LargeLoginFormEx::UnlockLogin() { loginPage_->SlotUnlockLogin(); }

void LargeLoginFormEx::SlotSetCurrentWidget(int index) {
  // Index 0 exists from the start; a higher one needs the pages built first, or the stack would
  // have nothing to switch to.
  if (index > 0) EnsureResetPages();
  stack_->setCurrentIndex(index);
}

void LargeLoginFormEx::SlotMin() { showMinimized(); }

void LargeLoginFormEx::StartQuit() {
  // Raised before the quit is asked for, so a close event that the quit causes finds it set and
  // does not start a second one.
  exiting_ = true;
  if (CurrentHooks().quitApplication)
    CurrentHooks().quitApplication(3);
  else
    QCoreApplication::quit();
}

void LargeLoginFormEx::SlotClose() {
  if (!exiting_) StartQuit();
}

void LargeLoginFormEx::SlotLogin(QString mobile, QString password) {
  // Comes before the new login, so a late answer to the previous attempt's service logins cannot
  // change the state of this one.
  attemptFlag_.Cancel();
  vlmtLogin_->Login(mobile.toStdString(), password.toStdString());
}

void LargeLoginFormEx::SlotDealLogin(bool ok, std::wstring message, int code) {
  if (ok) {
    auto done = attemptFlag_.ToWeakCallback([this](int result, std::wstring text, uint32_t uid) {
      LoginUserInfo* info = LoginUserInfo::GetInstance();
      if (result == 0) {
        info->agoraLoggedIn = true;
        info->agoraUid = uid;
        emit SignalLoginNetEase();
        Report("Login", "TeaLogin", "Agora", "");
      } else {
        // The button signal goes first: its slot also leaves the password-changed page, so the
        // message that follows lands on the page being shown.
        emit SignalSetBtnLogEnabled(true);
        emit SignalSetErrorInfo(QString::fromStdWString(text));
        info->agoraLoggedIn = false;
        Report("LoginFail", "TeaAgoraLoginError", "Agora", std::to_string(result));
      }
    });
    // The account and signal key are those stored by the reply to RequestExtLoginToken, so they
    // have to be in place before VlmtLogin reports success.
    LoginUserInfo* info = LoginUserInfo::GetInstance();
    LoginAgora::GetInstance()->Login(GetKeyConfig(deployment::kKeyAgoraAppId),
                                     info->GetAgoraAccount(), info->GetAgoraSignalKey(), done);
    return;
  }
  Report("LoginFail", "TeaServerLoginError", "Server", std::to_string(code));
  loginPage_->SetLoginButtonEnabled(true);
  // An incomplete profile gets a fixed text in a message box; other codes show the service's own
  // message on the login page.
  if (code == VlmtLogin::kLoginInfoIncomplete) {
    ShowMsgBoxWithCallback(L"您还没有完善信息哦，请先用手机完善个人信息再登录哦~", nullptr,
                           L"提示", L"", L"", 1, false);
  } else {
    loginPage_->SlotSetErrorInfo(QString::fromStdWString(message));
  }
  LeaveSuccessPageAfterFailure();
}

void LargeLoginFormEx::SlotLoginNetEase() {
  auto done = attemptFlag_.ToWeakCallback([this](int result, std::wstring text) {
    LoginUserInfo* info = LoginUserInfo::GetInstance();
    // Success is 200 here, while the Agora step counts 0 as success.
    if (result == 200) {
      info->nimLoggedIn = true;
      emit SignalThirdPartyLoginSuccess();
      Report("Login", "TeaLogin", "Netease", "");
    } else {
      Report("LoginFail", "TeaNeteaseLoginError", "Netease", std::to_string(result));
      emit SignalSetBtnLogEnabled(true);
      emit SignalSetErrorInfo(QString::fromStdWString(text));
      info->nimLoggedIn = false;
    }
  });
  LoginUserInfo* info = LoginUserInfo::GetInstance();
  NetEaseLogin::GetInstance()->Login(GetKeyConfig(deployment::kKeyNimAppKey), info->GetAccId(),
                                     info->GetNimToken(), done);
}

void LargeLoginFormEx::SlotOpenMainWindow() {
  if (mainWindowOpened_) return;
  // Set before close() below, because closeEvent reads it to tell this close from one that quits
  // the program. It also turns a repeated success signal into a no-op.
  mainWindowOpened_ = true;
  // The IM login keeps reporting to the closures of this attempt: stop listening.
  attemptFlag_.Cancel();
  // The remembered login is written only here, after the whole chain has passed, so a rejected
  // password is never saved.
  loginPage_->CommitSavedLogin();
  // The main window comes up before this one closes: by default Qt ends the event loop once the
  // last visible window is closed.
  if (CurrentHooks().showMainWindow) CurrentHooks().showMainWindow();
  close();
}

void LargeLoginFormEx::SlotSetBtnLogEnabled(bool enabled) {
  loginPage_->SetLoginButtonEnabled(enabled);
  if (enabled) LeaveSuccessPageAfterFailure();
}

void LargeLoginFormEx::LeaveSuccessPageAfterFailure() {
  // Does nothing when the attempt came from the login page: either the page was never built or the
  // index is not 2.
  if (!successPage_ || stack_->currentIndex() != 2) return;
  successPage_->ResetConfirmButton();
  stack_->setCurrentIndex(0);
}

void LargeLoginFormEx::SlotForgetPwd(QString mobile) {
  EnsureResetPages();
  resetPage_->SetPhone(mobile);
  stack_->setCurrentIndex(1);
}

void LargeLoginFormEx::SlotGetVerifyCode(std::string mobile, std::string kind) {
  // Only a reply with code 0 and the switch on asks for the captcha; a failed config request, say
  // code 500, gives false and goes on to the plain request.
  RequestCaptchaConfig(ToWeakCallback([this, mobile, kind](bool enabled, int code, std::wstring) {
    emit SignalCheckGeetestOpen(code == 0 && enabled, mobile, kind);
  }));
}

void LargeLoginFormEx::SlotGetVerifyCodeEnd(int code, std::wstring message, std::string data) {
  (void)data;
  // An answer that arrives after the user has left the reset page is dropped.
  if (!resetPage_ || stack_->currentIndex() != 1) return;
  resetPage_->OnVerifyCodeEnd(code, message);
}

// With the captcha off the code is requested directly. Otherwise the captcha widget delivers its
// result first, and SendVerifyCode passes that on with the mobile. Both ways end in
// SignalGetVerifyCodeEnd.
void LargeLoginFormEx::SlotCheckGeetestOpen(bool open, std::string mobile, std::string kind) {
  auto codeDone = [this](int code, std::wstring message, std::string data) {
    emit SignalGetVerifyCodeEnd(code, message, data);
  };
  if (!open) {
    RequestSendVerifyCode(mobile, ToWeakCallback(codeDone));
    return;
  }
  if (!IsGlobalSettingTrue("cef_initlized")) {
    ShowMsgBoxWithCallback(std::wstring(L"出现了一个问题，请联系客服处理：") + ServiceTelText(), nullptr,
                           L"提示", L"知道了", L"", 1, false);
    return;
  }
  // The second request gets a weak binding of its own: codeDone holds a bare this, and the window
  // may go away between the captcha result and the reply.
  auto captchaDone = ToWeakCallback([this, mobile, kind, codeDone](std::string result) {
    VerifyCode::GetInstance()->SendVerifyCode(result, kSendVerifyCodePath, mobile, kind,
                                              ToWeakCallback(codeDone));
  });
  auto* widget = new VerifyCodeWidget(GetHostConfig(deployment::kHostKeyGeetest), nullptr);
  widget->setWindowModality(Qt::ApplicationModal);
  widget->SetResultCallback(captchaDone);
  widget->show();
}

void LargeLoginFormEx::paintEvent(QPaintEvent* event) {
  (void)event;
  if (!painter_) painter_ = new QPainter;
  // Loaded once: the picture never changes during a run.
  static const QPixmap background(QString::fromLatin1(kBackground));
  // Begun and ended within each paint event, since a widget may be painted on only during its
  // paint event; just the painter object is kept between events.
  painter_->begin(this);
  // Source mode: transparent pixels of the picture stay transparent on the screen.
  painter_->setCompositionMode(QPainter::CompositionMode_Source);
  painter_->drawPixmap(ui->fr_main->geometry(), background);
  painter_->end();
}

void LargeLoginFormEx::closeEvent(QCloseEvent* event) {
  // The sign-in is complete, so the window leaves the registry and closes without quitting. Any
  // other close starts the quit, unless SlotClose already did.
  if (mainWindowOpened_) {
    UnregisterWindow();
    event->accept();
    return;
  }
  if (!exiting_) StartQuit();
  event->accept();
}

QWidget* FindLoginWindow() {
  // The name serves as both class and id, matching what GetWindowClassName and GetWindowId return.
  return WindowRegistry::GetInstance()->GetWindow(LargeLoginFormEx::kWindowName,
                                                  LargeLoginFormEx::kWindowName);
}

LargeLoginFormEx* ShowLoginWindow(const std::wstring& windowId) {
  if (BaseWindow* open =
          WindowRegistry::GetInstance()->GetWindow(LargeLoginFormEx::kWindowName, windowId)) {
    if (auto* window = dynamic_cast<LargeLoginFormEx*>(open)) {
      window->show();
      window->raise();
      window->activateWindow();
      return window;
    }
  }
  auto* window = new LargeLoginFormEx(nullptr);
  // Has to come before show(), because painting reads the geometry of a frame that exists only
  // after the ui is set up. The window deletes itself on close, so the caller does not own the
  // pointer.
  window->InitWindow();
  window->show();
  return window;
}
