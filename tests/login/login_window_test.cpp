// The login window against the service double, with the signalling stand-in and a
// scripted IM login: the sign-in from the click to the main window, every failure
// leaving a usable window with a clear message and no saved login, the retry after an
// IM failure, the password reset pages and the verification-code flow.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/service_tel.h"
#include "agora/ag_login_manager.h"
#include "api/https_client.h"
#include "base/base_thread_manager.h"
#include "base/config_map.h"
#include "base/utf_util.h"
#include "common/global_setting.h"
#include "common/meta_types.h"
#include "log_upload/log_upload_info.h"
#include "homepage/dictionary_manager.h"
#include "login/forget_pwd_form_ex.h"
#include "login/large_login_form_ex.h"
#include "login/login_form_ex.h"
#include "login/login_user_info.h"
#include "login/pwd_modify_succ_form_ex.h"
#include "login/saved_login_file.h"
#include "login/service_logins.h"
#include "login/verify_code_widget.h"
#include "sdk/agora/agora_sig_sim_control.h"
#include "sdk/webview/q_cef_view.h"
#include "login_service_suite.h"
#include "support/test_env.h"
#include "support/window_shape_check.h"
#include "ui/c_line_edit.h"
#include "ui/msg_box.h"
#include "ui/resource_init.h"
#include "ui/window_compositing.h"
#include "ui_c_line_edit_form.h"
#include "ui_forget_pwd_form.h"
#include "ui_login_form.h"
#include "ui_pwd_modify_succ_form.h"
#include "support/signalling_start_thread.h"

namespace {

using namespace logintest;

const char kVersion[] = "/member/external/app-version/v3/winpc";
const char kCaptchaConfig[] = "/config/kmv-config-public/online/TECH.share-kmv-cs";
const char kSendCode[] = "/member/external/common-member/send-verify-code";

// The IM login as the IM layer reports it: each login answers the scripted code on task
// thread 3, to every observer registered so far.
class ScriptedNim {
 public:
  NimLoginHooks Hooks() {
    NimLoginHooks h;
    h.getLoginStatus = [this] { return status_.load(); };
    h.setLoginStatus = [this](int s) { status_ = s; };
    h.regLoginResultObserver = [this](std::function<void(int)> f) {
      std::lock_guard<std::mutex> lock(mutex_);
      observers_.push_back(std::move(f));
    };
    h.regLinkStatusObserver = [](std::function<void(int)>) {};
    h.doLogin = [this](const std::string& account, const std::string& token) {
      int code;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        logins_.emplace_back(account, token);
        code = next_;
      }
      PostTask(kThreadUiHelper, [this, code] {
        std::vector<std::function<void(int)>> observers;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          observers = observers_;
        }
        for (auto& f : observers) f(code);
      });
    };
    h.doLogout = [this](bool, int) { status_ = 0; };
    return h;
  }
  void SetNextCode(int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    next_ = code;
  }
  size_t Logins() {
    std::lock_guard<std::mutex> lock(mutex_);
    return logins_.size();
  }
  std::pair<std::string, std::string> LastLogin() {
    std::lock_guard<std::mutex> lock(mutex_);
    return logins_.empty() ? std::pair<std::string, std::string>() : logins_.back();
  }

 private:
  std::mutex mutex_;
  std::atomic<int> status_{0};
  int next_ = 200;
  std::vector<std::function<void(int)>> observers_;
  std::vector<std::pair<std::string, std::string>> logins_;
};

QString Tip(LargeLoginFormEx* window) { return window->LoginPage()->form()->lb_tips->text(); }
QPushButton* LoginButton(LargeLoginFormEx* window) { return window->LoginPage()->form()->btn_login; }

// The text of every message box open now.
std::vector<QString> OpenMessageBoxes() {
  std::vector<QString> texts;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<MsgBox*>(top);
    if (!box || !box->isVisible()) continue;
    QString text;
    for (QLabel* label : box->findChildren<QLabel*>()) text += label->text();
    texts.push_back(text);
  }
  return texts;
}

void CloseMessageBoxes() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<MsgBox*>(top)) box->close();
  testenv::SpinUntil([] { return OpenMessageBoxes().empty(); });
}

class LoginWindowTest : public LoginServiceSuite {
 protected:
  static void SetUpTestSuite() {
    LoginServiceSuite::SetUpTestSuite();
    InitUiResources();
  }

  void SetUp() override {
    LoginServiceSuite::SetUp();
    QFile::remove(QString::fromStdWString(SavedLoginFile::FilePath()));
    SetGlobalSettingValue(GetGlobalSetting(), "reading_setting", "false");
    SetGlobalSettingValue(GetGlobalSetting(), "cef_initlized", "false");

    agora_sig_sim::Reset();
    BaseThreadManager::GetInstance().StartThreads();
    AGLoginManager::GetInstance()->SetAppId("0123456789abcdef0123456789abcdef");
    sdkThread_.Start();
    nim_ = std::make_unique<ScriptedNim>();
    NetEaseLogin::SetHooks(nim_->Hooks());
    LargeLoginFormEx::SetHooks(
        {[this]() -> QWidget* {
           ++mainWindows_;
           return nullptr;
         },
         [this](int seconds) { quits_.push_back(seconds); },
         [this](const LogUploadInfo& info) {
           std::lock_guard<std::mutex> lock(reportsMutex_);
           reports_.push_back(info.type + "/" + info.content + "/" + info.source + "/" + info.bizId);
         }});
  }

  void TearDown() override {
    CloseMessageBoxes();
    delete window_.data();
    LoginAgora::GetInstance()->Logout();
    agora_sig_sim::WaitDelivered();
    sdkThread_.Stop();
    BaseThreadManager::GetInstance().StopThreads();
    NetEaseLogin::SetHooks({});
    LargeLoginFormEx::SetHooks({});
    LoginServiceSuite::TearDown();
  }

  // A login window whose version check has answered.
  LargeLoginFormEx* OpenWindow() {
    window_ = ShowLoginWindow(LargeLoginFormEx::kWindowName);
    EXPECT_TRUE(testenv::SpinUntil(
        [&] { return window_->LoginPage()->form()->lb_tips->objectName() == "lb_text_105"; }));
    return window_;
  }

  void Type(LargeLoginFormEx* window, const std::string& mobile, const std::string& password) {
    window->LoginPage()->MobileField()->SetText(QString::fromStdString(mobile));
    window->LoginPage()->PasswordField()->SetText(QString::fromStdString(password));
  }
  void TypeDemo(LargeLoginFormEx* window) {
    Type(window, demo_["mobile"].asString(), demo_["password"].asString());
  }

  // Clicks the login button and waits until the attempt has ended either way.
  void ClickLogin(LargeLoginFormEx* window) {
    const int mainBefore = mainWindows_;
    ASSERT_TRUE(LoginButton(window)->isEnabled());
    LoginButton(window)->click();
    ASSERT_TRUE(testenv::SpinUntil(
        [&] {
          return mainWindows_ > mainBefore || window_.isNull() || LoginButton(window)->isEnabled() ||
                 !OpenMessageBoxes().empty();
        },
        std::chrono::seconds(20)));
  }

  bool SavedLoginExists() {
    return QFile::exists(QString::fromStdWString(SavedLoginFile::FilePath()));
  }
  std::vector<std::string> Reports() {
    std::lock_guard<std::mutex> lock(reportsMutex_);
    return reports_;
  }

  QPointer<LargeLoginFormEx> window_;
  std::unique_ptr<ScriptedNim> nim_;
  int mainWindows_ = 0;
  std::vector<int> quits_;
  std::mutex reportsMutex_;
  std::vector<std::string> reports_;
  testenv::SignallingStartThread sdkThread_;
};

TEST_F(LoginWindowTest, SignInFromTheClickToTheMainWindow) {
  LargeLoginFormEx* window = OpenWindow();
  EXPECT_EQ(window->size(), QSize(418, 530));
  EXPECT_EQ(window->Stack()->currentIndex(), 0);
  EXPECT_EQ(FindLoginWindow(), window);
  EXPECT_EQ(window->ApiHostLabel(), nullptr);
  TypeDemo(window);
  window->LoginPage()->form()->cb_rem_pwd->setChecked(true);
  ClickLogin(window);

  EXPECT_EQ(mainWindows_, 1);
  EXPECT_TRUE(testenv::SpinUntil([&] { return window_.isNull(); }));
  EXPECT_TRUE(quits_.empty()) << "a sign-in never quits the program";
  EXPECT_EQ(FindLoginWindow(), nullptr);
  LoginUserInfo* info = LoginUserInfo::GetInstance();
  EXPECT_TRUE(info->agoraLoggedIn);
  EXPECT_NE(info->agoraUid, 0u);
  EXPECT_TRUE(info->nimLoggedIn);
  EXPECT_EQ(nim_->LastLogin(), std::make_pair(info->GetAccId(), info->GetNimToken()));
  EXPECT_EQ(Reports(), (std::vector<std::string>{"Login/TeaLogin/Agora/", "Login/TeaLogin/Netease/"}));

  // The remembered account comes back on the next start.
  LargeLoginFormEx* next = OpenWindow();
  EXPECT_TRUE(next->LoginPage()->form()->cb_rem_pwd->isChecked());
  EXPECT_EQ(next->LoginPage()->MobileField()->GetText().toStdString(), demo_["mobile"].asString());
  EXPECT_EQ(next->LoginPage()->PasswordField()->GetText().toStdString(),
            demo_["password"].asString());
  EXPECT_TRUE(LoginButton(next)->isEnabled());
}

TEST_F(LoginWindowTest, SignInWithoutTheRememberBoxSavesAnEmptyAccount) {
  LargeLoginFormEx* window = OpenWindow();
  TypeDemo(window);
  ClickLogin(window);
  ASSERT_EQ(mainWindows_, 1);
  SavedLoginFile saved;
  saved.Load();
  std::string account = "x", pwd = "x";
  saved.GetLogin(account, pwd);
  EXPECT_EQ(account, "");
  EXPECT_EQ(pwd, "");
  LargeLoginFormEx* next = OpenWindow();
  EXPECT_FALSE(next->LoginPage()->form()->cb_rem_pwd->isChecked());
  EXPECT_TRUE(next->LoginPage()->MobileField()->GetText().isEmpty());
}

// Every reply of the chain answering wrongly: a clear message in the tip line, the login
// button usable again, nothing saved; after the faults the same window signs in. The
// configuration request is left out: its failure never stops a sign-in.
TEST_F(LoginWindowTest, EveryWrongReplyLeavesAUsableWindowAndSavesNothing) {
  const std::string faults[] = {"server_error", "not_json", "missing_field", "timeout"};
  const std::string steps[] = {kLogin, kContent, kFinished, kDetail, kToken};
  for (const auto& step : steps) {
    const size_t imLogins = nim_->Logins();
    LargeLoginFormEx* window = OpenWindow();
    TypeDemo(window);
    window->LoginPage()->form()->cb_rem_pwd->setChecked(true);
    for (const auto& fault : faults) {
      // Content items and the profile carry no field the sign-in needs.
      if ((step == kContent || step == kDetail) && fault == "missing_field") continue;
      SCOPED_TRACE(step + " " + fault);
      ASSERT_TRUE(Service().Reset());
      DictionaryManager::Instance().ClearForTesting();
      // The client gives up well before the double answers, with room for a loaded
      // machine to connect and send first (the double counts a request once it arrives).
      CHttpClient::GetInstance().SetTimeouts(2000, fault == "timeout" ? 1000 : 30000);
      SetFault(step, fault, "", fault == "timeout" ? 3000 : 1500);
      ClickLogin(window);
      if (fault == "timeout") {
        const int held = step == kContent ? 5 : 1;
        EXPECT_TRUE(testenv::SpinUntil([&] { return Count(step) >= held; }));
      }
      EXPECT_EQ(mainWindows_, 0);
      ASSERT_FALSE(window_.isNull());
      EXPECT_FALSE(SavedLoginExists());
      EXPECT_EQ(nim_->Logins(), imLogins);
      if (step == kFinished && fault == "missing_field") {
        // An incomplete profile is told in a box; the tip line stays empty.
        const auto boxes = OpenMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("您还没有完善信息哦")));
        EXPECT_TRUE(Tip(window).isEmpty());
        CloseMessageBoxes();
      } else {
        ASSERT_FALSE(Tip(window).isEmpty());
        EXPECT_GE(Tip(window).at(0).unicode(), 0x2E80) << Tip(window).toStdString();
        // The failed attempt's credentials do not ride along with later requests.
        EXPECT_EQ(LoginUserInfo::GetInstance()->GetLoginToken(), "");
        EXPECT_EQ(GetApiHeaderValues().token, "");
      }
      EXPECT_TRUE(LoginButton(window)->isEnabled());
      EXPECT_EQ(LoginButton(window)->text(), LoginTr("LoginForm", "LOGIN_BTN_LOGIN"));
      EXPECT_TRUE(OpenMessageBoxes().empty());
    }
    ASSERT_TRUE(Service().Reset());
    CHttpClient::GetInstance().SetTimeouts(20000, 30000);
    ClickLogin(window);
    EXPECT_EQ(mainWindows_, 1) << step;
    EXPECT_TRUE(SavedLoginExists());
    mainWindows_ = 0;
    QFile::remove(QString::fromStdWString(SavedLoginFile::FilePath()));
    testenv::SpinUntil([&] { return window_.isNull(); });
  }
}

TEST_F(LoginWindowTest, WrongPasswordShowsTheServiceMessage) {
  LargeLoginFormEx* window = OpenWindow();
  Type(window, demo_["mobile"].asString(), "wrong1pass");
  ClickLogin(window);
  EXPECT_EQ(Tip(window), QStringLiteral("账号或密码错误"));
  EXPECT_TRUE(LoginButton(window)->isEnabled());
  EXPECT_FALSE(SavedLoginExists());
  EXPECT_EQ(Reports(), std::vector<std::string>{"LoginFail/TeaServerLoginError/Server/10012"});
}

TEST_F(LoginWindowTest, SignallingFailureNeverStartsTheImLoginAndTheRetryWorks) {
  LargeLoginFormEx* window = OpenWindow();
  TypeDemo(window);
  agora_sig_sim::FailNextLogin(201);
  ClickLogin(window);
  EXPECT_EQ(Tip(window), QStringLiteral("您的网络出现问题，请检查网络"));
  EXPECT_EQ(nim_->Logins(), 0u);
  EXPECT_FALSE(LoginUserInfo::GetInstance()->agoraLoggedIn);
  EXPECT_FALSE(SavedLoginExists());
  EXPECT_EQ(Reports(), std::vector<std::string>{"LoginFail/TeaAgoraLoginError/Agora/201"});

  ClickLogin(window);
  EXPECT_EQ(mainWindows_, 1);
  EXPECT_EQ(nim_->Logins(), 1u);
}

// Only 200 signs in. A retry finds the signalling service logged in: it goes straight on
// to the IM login, and the earlier attempt's observers, which the managers keep, do not
// open a second main window.
TEST_F(LoginWindowTest, ImFailureThenRetryWhileSignallingIsLoggedIn) {
  LargeLoginFormEx* window = OpenWindow();
  TypeDemo(window);
  for (int code : {302, 0}) {
    SCOPED_TRACE(code);
    nim_->SetNextCode(code);
    ClickLogin(window);
    EXPECT_EQ(mainWindows_, 0);
    EXPECT_EQ(Tip(window).toStdWString(), NetEaseLogin::LoginMessage(code));
    EXPECT_TRUE(LoginUserInfo::GetInstance()->agoraLoggedIn);
    EXPECT_FALSE(LoginUserInfo::GetInstance()->nimLoggedIn);
  }
  nim_->SetNextCode(200);
  ClickLogin(window);
  EXPECT_EQ(nim_->Logins(), 3u);
  EXPECT_TRUE(testenv::SpinUntil([&] { return window_.isNull(); }));
  testenv::SpinUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(mainWindows_, 1);
}

TEST_F(LoginWindowTest, ClosingQuitsOnceAndTheLabelShowsTheApiHostOnlyWhenReadingSettings) {
  SetGlobalSettingValue(GetGlobalSetting(), "reading_setting", "true");
  LargeLoginFormEx* window = OpenWindow();
  ASSERT_NE(window->ApiHostLabel(), nullptr);
  EXPECT_EQ(window->ApiHostLabel()->text().toStdString(), GetApiSettings().baseUrl);
  EXPECT_EQ(window->ApiHostLabel()->pos(), QPoint(135, 100));
  window->LoginPage()->form()->btn_close->click();
  window->ResetPage()->form()->btn_close->click();
  EXPECT_EQ(quits_, std::vector<int>{3});
  window->close();
  EXPECT_EQ(quits_, std::vector<int>{3});
}

TEST_F(LoginWindowTest, LoginPageFieldRules) {
  LargeLoginFormEx* window = OpenWindow();
  LoginFormEx* page = window->LoginPage();
  struct Case {
    const char* mobile;
    const char* password;
    bool enabled;
  };
  const Case cases[] = {{"1380013800", "abc123", false},
                        {"13800138000", "abc12", false},
                        {"13800138000", "abc123", true},
                        {"13800138000", "Abc1234567890XYZ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mobile) + " " + c.password);
    page->MobileField()->SetText("");
    QTest::keyClicks(page->MobileField()->form()->lineEdit, c.mobile);
    QTest::keyClicks(page->PasswordField()->form()->lineEdit, c.password);
    EXPECT_EQ(LoginButton(window)->isEnabled(), c.enabled);
  }
  // At most 11 digits; letters never enter the mobile field, nor other signs the
  // password field.
  page->MobileField()->SetText("");
  QTest::keyClicks(page->MobileField()->form()->lineEdit, "138001380001");
  EXPECT_EQ(page->MobileField()->GetText(), "13800138000");
  page->MobileField()->SetText("");
  QTest::keyClicks(page->MobileField()->form()->lineEdit, "1a3b");
  EXPECT_EQ(page->MobileField()->GetText(), "13");
  QTest::keyClicks(page->PasswordField()->form()->lineEdit, "ab-c_d1");
  EXPECT_EQ(page->PasswordField()->GetText(), "abcd1");
  // A changed mobile empties the password.
  Type(window, "13800138000", "abc123");
  ASSERT_TRUE(LoginButton(window)->isEnabled());
  QTest::keyClick(page->MobileField()->form()->lineEdit, Qt::Key_Backspace);
  EXPECT_TRUE(page->PasswordField()->GetText().isEmpty());
  EXPECT_FALSE(LoginButton(window)->isEnabled());
  // Return on the page starts a login only when the button is enabled.
  QTest::keyClick(page, Qt::Key_Return);
  EXPECT_EQ(LoginButton(window)->text(), LoginTr("LoginForm", "LOGIN_BTN_LOGIN"));
  Type(window, demo_["mobile"].asString(), "wrong1pass");
  QTest::keyClick(page, Qt::Key_Return);
  EXPECT_EQ(LoginButton(window)->text(), LoginTr("LoginForm", "LOGIN_BTN_LOGINING"));
  EXPECT_TRUE(testenv::SpinUntil([&] { return LoginButton(window)->isEnabled(); }));
}

// Translucent with a compositing manager, else opaque and cut to its picture.
TEST_F(LoginWindowTest, WindowIsTranslucentOrCutToItsPicture) {
  for (bool composited : {true, false}) {
    SCOPED_TRACE(composited ? "composited" : "not composited");
    SetWindowCompositingCheckForTesting([composited] { return composited; });
    LargeLoginFormEx* window = OpenWindow();
    testenv::ExpectCardWindow(window, window->findChild<QWidget*>("fr_main"), composited, false);
    delete window_.data();
    window_ = nullptr;
  }
  SetWindowCompositingCheckForTesting(nullptr);
}

// A release that must be installed from the web site keeps the login locked.
TEST_F(LoginWindowTest, ForcedUpdateKeepsTheLoginLocked) {
  SetFault(kVersion, "body",
           R"({"code":0,"msg":"","data":{"version":"9.9.9","forceUpgrade":true,"popUp":false}})");
  window_ = ShowLoginWindow(LargeLoginFormEx::kWindowName);
  // The teacher is told where the new release is, and the login stays locked.
  ASSERT_TRUE(testenv::SpinUntil(
      [&] { return Tip(window_) == QStringLiteral("请去官网下载最新版本"); }));
  EXPECT_EQ(Count(kVersion), 1);
  EXPECT_EQ(window_->LoginPage()->form()->lb_tips->objectName(), "lb_text_105");
  Type(window_, demo_["mobile"].asString(), demo_["password"].asString());
  EXPECT_FALSE(LoginButton(window_)->isEnabled());
  EXPECT_EQ(Tip(window_), QStringLiteral("请去官网下载最新版本"));
  // The update window lets it go on.
  window_->UnlockLogin();
  EXPECT_TRUE(LoginButton(window_)->isEnabled());
  EXPECT_TRUE(Tip(window_).isEmpty());
}

// The window opens on the login page alone; the reset and password-changed pages come
// with the first click that needs them, once, and keep the typed number.
TEST_F(LoginWindowTest, ResetPagesAreBuiltByTheFirstClickThatNeedsThem) {
  LargeLoginFormEx* window = OpenWindow();
  EXPECT_TRUE(window->findChildren<ForgetPwdFormEx*>().isEmpty());
  EXPECT_TRUE(window->findChildren<PwdModifySuccFormEx*>().isEmpty());
  EXPECT_EQ(window->Stack()->count(), 1);

  Type(window, demo_["mobile"].asString(), "");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    QTest::mouseClick(window->LoginPage()->form()->btn_forget_pwd, Qt::LeftButton);
    ASSERT_EQ(window->Stack()->currentIndex(), 1);
    const QList<ForgetPwdFormEx*> pages = window->findChildren<ForgetPwdFormEx*>();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(window->findChildren<PwdModifySuccFormEx*>().size(), 1);
    EXPECT_EQ(window->Stack()->count(), 3);
    EXPECT_EQ(window->Stack()->currentWidget(), pages[0]);
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_EQ(pages[0]->MobileField()->GetText().toStdString(), demo_["mobile"].asString());
    QTest::mouseClick(pages[0]->form()->btn_return, Qt::LeftButton);
    EXPECT_EQ(window->Stack()->currentIndex(), 0);
    EXPECT_TRUE(window->LoginPage()->isVisible());
  }
}

TEST_F(LoginWindowTest, ResetPageFieldRules) {
  LargeLoginFormEx* window = OpenWindow();
  ForgetPwdFormEx* page = window->ResetPage();
  QPushButton* confirm = page->form()->btn_confirm;
  QPushButton* getCode = page->CodeField()->form()->btn_short_msg;
  struct Case {
    const char* mobile;
    const char* code;
    const char* password;
    bool codeButton;
    bool confirm;
  };
  const Case cases[] = {{"13800138000", "1234", "abc123", true, true},
                        {"1380013800", "1234", "abc123", false, false},
                        {"13800138000", "123", "abc123", true, false},
                        {"13800138000", "1234", "abc12", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mobile) + " " + c.code + " " + c.password);
    page->MobileField()->SetText(c.mobile);
    page->CodeField()->SetText(c.code);
    page->PasswordField()->SetText(c.password);
    EXPECT_EQ(getCode->isEnabled(), c.codeButton);
    EXPECT_EQ(confirm->isEnabled(), c.confirm);
  }
}

TEST_F(LoginWindowTest, VerificationCodeWithoutAndWithTheCaptcha) {
  LargeLoginFormEx* window = OpenWindow();
  Type(window, demo_["mobile"].asString(), "");
  window->LoginPage()->form()->btn_forget_pwd->click();
  ASSERT_EQ(window->Stack()->currentIndex(), 1);
  ForgetPwdFormEx* page = window->ResetPage();
  EXPECT_EQ(page->MobileField()->GetText().toStdString(), demo_["mobile"].asString());

  // Captcha off: the code is sent at once and the countdown starts.
  page->CodeField()->form()->btn_short_msg->click();
  ASSERT_TRUE(testenv::SpinUntil([&] { return page->CodeField()->seconds_left() > 0; }));
  EXPECT_EQ(Count(kSendCode), 1);
  EXPECT_FALSE(page->form()->lb_tips->isVisible());

  // Captcha on but no web view: a box with the service number, nothing sent.
  ASSERT_TRUE(Service().Reset());
  SetFault(kCaptchaConfig, "body", R"({"captcha.enabled":"true"})");
  page->SlotSendShortMsg();
  ASSERT_TRUE(testenv::SpinUntil([] { return !OpenMessageBoxes().empty(); }));
  EXPECT_TRUE(OpenMessageBoxes()[0].contains(QStringLiteral("出现了一个问题，请联系客服处理：")));
  // The one customer-service number of the program (the service's once known).
  EXPECT_TRUE(OpenMessageBoxes()[0].endsWith(QString::fromStdWString(ServiceTelText())))
      << OpenMessageBoxes()[0].toStdString();
  EXPECT_FALSE(OpenMessageBoxes()[0].contains(QStringLiteral("400-880-9966")));
  EXPECT_EQ(Count(kSendCode), 0);
  CloseMessageBoxes();

  // A failed switch request counts as off; an answer after leaving the page is dropped.
  ASSERT_TRUE(Service().Reset());
  SetFault(kCaptchaConfig, "server_error");
  SetFault(kSendCode, "body", R"({"code":20003,"msg":"发送太频繁","data":null})");
  page->SlotSendShortMsg();
  page->form()->btn_return->click();
  EXPECT_EQ(window->Stack()->currentIndex(), 0);
  EXPECT_TRUE(page->MobileField()->GetText().isEmpty());
  ASSERT_TRUE(testenv::SpinUntil([&] { return Count(kSendCode) == 1; }));
  testenv::SpinUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(page->form()->lb_tips->text().isEmpty());

  // Empty mobile: asked for, nothing sent.
  window->SlotForgetPwd("");
  page->SlotSendShortMsg();
  EXPECT_EQ(page->form()->lb_tips->text(), QStringLiteral("请输入正确的账号"));
}

class FakeCefView : public QCefView {
 public:
  FakeCefView(const QString& url, QWidget* parent) : QCefView(url, parent) {}
  void PageCalls(const QString& name, const QString& args) { DeliverJsCall(name, args); }
};

// Captcha on with a web view: the captcha page of the configured host opens over the
// window, and its answer sends the code with the captcha headers.
TEST_F(LoginWindowTest, CaptchaPageAnswerSendsTheCode) {
  QPointer<FakeCefView> view;
  QCefView::SetFactoryForTesting([&view](const QString& url, QWidget* parent) {
    view = new FakeCefView(url, parent);
    return view.data();
  });
  SetGlobalSettingValue(GetGlobalSetting(), "cef_initlized", "true");
  SetHostConfig("API_GEETEST_HOST", Service().FileUrl("captcha.html"));
  SetFault("/config/kmv-config-public/online/TECH.share-kmv-cs", "body",
           R"({"captcha.enabled":"true"})");
  LargeLoginFormEx* window = OpenWindow();
  window->SlotForgetPwd(QString::fromStdString(demo_["mobile"].asString()));
  ForgetPwdFormEx* page = window->ResetPage();
  page->CodeField()->form()->btn_short_msg->click();
  ASSERT_TRUE(testenv::SpinUntil([&] { return !view.isNull(); }));
  EXPECT_EQ(view->url().toStdString(), Service().FileUrl("captcha.html"));
  auto* captcha = qobject_cast<VerifyCodeWidget*>(view->window());
  ASSERT_NE(captcha, nullptr);
  EXPECT_EQ(captcha->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(Count(kSendCode), 0);

  view->PageCalls("OnGetJiYanParam",
                  R"({"geetest_challenge":"ch-1","geetest_validate":"kmv-captcha-validate-ok","geetest_seccode":"sc-1"})");
  ASSERT_TRUE(testenv::SpinUntil([&] { return page->CodeField()->seconds_left() > 0; }));
  const Json::Value sent = Service().Requests(kSendCode);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["headers"]["gt-validate"].asString(), "kmv-captcha-validate-ok");
  QCefView::SetFactoryForTesting(nullptr);
}

// Reset, the password-changed page, and its one-click login; a failed login from there
// goes back to the login page with the message. The double's codes have six digits and
// the page takes four, so the accepted resets are scripted replies.
TEST_F(LoginWindowTest, ResetThenLoginFromThePasswordChangedPage) {
  LargeLoginFormEx* window = OpenWindow();
  window->SlotForgetPwd(QString::fromStdString(demo_["mobile"].asString()));
  ForgetPwdFormEx* page = window->ResetPage();
  PwdModifySuccFormEx* success = window->SuccessPage();
  const char kReset[] = "/member/external/common-member/reset-password";

  // A refused reset: the service's message, the button back, the page stays.
  page->CodeField()->SetText("0000");
  page->PasswordField()->SetText("newpass1");
  page->form()->btn_confirm->click();
  EXPECT_FALSE(page->form()->btn_confirm->isEnabled());
  ASSERT_TRUE(testenv::SpinUntil([&] { return page->form()->btn_confirm->isEnabled(); }));
  EXPECT_FALSE(page->form()->lb_tips->text().isEmpty());
  EXPECT_EQ(window->Stack()->currentIndex(), 1);

  struct Attempt {
    const char* password;
    bool signsIn;
  };
  for (const Attempt& attempt : {Attempt{"wrong1pass", false}, Attempt{"", true}}) {
    const std::string password = attempt.signsIn ? demo_["password"].asString() : attempt.password;
    SCOPED_TRACE(password);
    ASSERT_TRUE(Service().Reset());
    SetFault(kReset, "body", R"({"code":0,"msg":"","data":null})");
    window->SlotForgetPwd(QString::fromStdString(demo_["mobile"].asString()));
    page->CodeField()->SetText("1234");
    page->PasswordField()->SetText(QString::fromStdString(password));
    QTest::keyClick(page, Qt::Key_Return);
    ASSERT_TRUE(testenv::SpinUntil([&] { return window->Stack()->currentIndex() == 2; }));
    EXPECT_EQ(Service().Requests(kReset).size(), 1u);

    QTest::keyClick(success, Qt::Key_Return);
    EXPECT_FALSE(success->form()->btn_confirm->isEnabled());
    EXPECT_EQ(success->form()->btn_confirm->text(), LoginTr("PwdModifySuccForm", "COMMON_LOGINING"));
    if (attempt.signsIn) {
      ASSERT_TRUE(testenv::SpinUntil([&] { return mainWindows_ == 1; }, std::chrono::seconds(20)));
      break;
    }
    ASSERT_TRUE(testenv::SpinUntil([&] { return window->Stack()->currentIndex() == 0; },
                                   std::chrono::seconds(20)));
    EXPECT_EQ(Tip(window), QStringLiteral("账号或密码错误"));
    EXPECT_TRUE(success->form()->btn_confirm->isEnabled());
    EXPECT_EQ(mainWindows_, 0);
  }
}

}  // namespace
