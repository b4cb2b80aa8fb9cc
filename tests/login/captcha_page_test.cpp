// The captcha window with the real web page on a (virtual) display: the double's captcha
// page, served over TLS by the double, answers through the web-engine library that the
// first page loads, and the window hands the result on and closes.
#include <gtest/gtest.h>

#include <QPointer>
#include <string>

#include "login/verify_code_widget.h"
#include "sdk/webview/cef_manager.h"
#include "support/test_env.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

TEST(CaptchaPageTest, TheDoublesCaptchaPageAnswersThroughTheWindow) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  service.TrustInThisProcess();
  ASSERT_TRUE(CefManager::Initialize(testenv::DataDir(), true));

  QPointer<VerifyCodeWidget> window = new VerifyCodeWidget(service.FileUrl("captcha.html") + "?auto=1", nullptr);
  std::string result;
  window->SetResultCallback([&](std::string text) { result = std::move(text); });
  window->show();
  ASSERT_TRUE(testenv::SpinUntil([&] { return !result.empty(); }, std::chrono::seconds(60)));
  EXPECT_NE(result.find(R"("geetest_validate":"kmv-captcha-validate-ok")"), std::string::npos)
      << result;
  EXPECT_NE(result.find(R"("geetest_seccode":"kmv-captcha-validate-ok|jordan")"), std::string::npos)
      << result;
  // It closes itself (and deletes itself) once the page has answered.
  EXPECT_TRUE(testenv::SpinUntil([&] { return window.isNull(); }));
  CefManager::CefShutDown();
}

}  // namespace
