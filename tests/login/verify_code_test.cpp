// The captcha window with a fake page, and the captcha-carrying SMS-code request
// against the service double.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <string>
#include <vector>

#include "login/verify_code.h"
#include "login/verify_code_widget.h"
#include "sdk/webview/q_cef_view.h"
#include "support/service_suite.h"
#include "support/test_env.h"

namespace {

// Puts a web view under the captcha window on which a test can fire page calls by hand, then
// checks what VerifyCodeWidget does with them and what VerifyCode sends. A call either hands a
// result text to the callback and closes the window, only closes it, or is ignored. A text of the
// same form is the input of SendVerifyCode, which sends its values as request headers. The view
// factory is shared by the process, so the fixture sets it before each test and resets it
// afterwards.
class FakeCefView : public QCefView {
 public:
  FakeCefView(const QString& url, QWidget* parent) : QCefView(url, parent) {}
  void PageCalls(const QString& name, const QString& args) { DeliverJsCall(name, args); }
};

const char kPath[] = "/member/external/common-member/send-verify-code";
// The order here is challenge, validate, seccode, but the window must report challenge, seccode,
// validate: the text is parsed and written anew, not passed through.
const char kResult[] =
    R"({"geetest_challenge":"ch-1","geetest_validate":"kmv-captcha-validate-ok","geetest_seccode":"sc-1"})";

class VerifyCodeTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtService();
    // Has to be in place before a VerifyCodeWidget is created; the cast to FakeCefView in the
    // first test is valid only because of it.
    QCefView::SetFactoryForTesting(
        [](const QString& url, QWidget* parent) { return new FakeCefView(url, parent); });
  }
  void TearDown() override { QCefView::SetFactoryForTesting(nullptr); }
};

TEST_F(VerifyCodeTest, PageCallsDecideWhatTheWindowDoes) {
  // Call names must match in letter case too, and a result without values neither closes the
  // window nor reaches the callback, so the user can try again.
  struct Case {
    const char* name;
    QString call;
    QString args;
    bool closes;
    std::vector<std::string> results;
  } cases[] = {
      {"result", "OnGetJiYanParam", kResult, true,
       {R"({"geetest_challenge":"ch-1","geetest_seccode":"sc-1","geetest_validate":"kmv-captcha-validate-ok"})"}},
      {"close", "OnCloseGeetest", "", true, {}},
      {"letter case", "ongetjiyanparam", kResult, false, {}},
      {"other name", "OnSomething", "", false, {}},
      {"result without values", "OnGetJiYanParam", "{}", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A QPointer turns null when the window deletes itself, where a plain pointer would dangle.
    QPointer<VerifyCodeWidget> window = new VerifyCodeWidget("https://127.0.0.1/files/captcha.html", nullptr);
    std::vector<std::string> results;
    // Collected in a list, so that a result reported twice would be noticed.
    window->SetGeetestCallback([&](std::string text) { results.push_back(text); });
    window->show();
    EXPECT_EQ(window->View()->url().toStdString(), "https://127.0.0.1/files/captcha.html");
    static_cast<FakeCefView*>(window->View())->PageCalls(c.call, c.args);
    // Closed windows delete themselves (deferred).
    if (c.closes) {
      EXPECT_FALSE(window->isVisible());
      // No event loop runs in this test, so the deferred delete is carried out by hand.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(window.isNull());
    } else {
      EXPECT_TRUE(window->isVisible());
      // The window has no parent and did not close, so the test has to delete it.
      delete window;
    }
    EXPECT_EQ(results, c.results);
  }
}

TEST_F(VerifyCodeTest, SendsTheCaptchaAsHeadersAndOnlyTheMobile) {
  struct Reply {
    // A value no check expects, so a reply that never came is not mistaken for success, which is
    // 0.
    int code = -99;
    std::wstring message;
    std::string type;
  };
  // The reply comes on the HTTP completion thread: it is handed over through a promise
  // that outlives this frame.
  auto send = [](const std::string& result) {
    auto reply = std::make_shared<std::promise<Reply>>();
    std::future<Reply> done = reply->get_future();
    VerifyCode::GetInstance()->SendVerifyCode(
        result, kPath, "13800138000", "1",
        [reply](int code, std::wstring message, std::string type) {
          reply->set_value(Reply{code, std::move(message), std::move(type)});
        });
    // A wait of zero seconds only polls the future, leaving this thread free to process events
    // between polls.
    const bool replied = testenv::SpinUntil(
        [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_TRUE(replied);
    // get() would block for good if no reply had come, so a default Reply stands in after a
    // timeout.
    return replied ? done.get() : Reply{};
  };
  Reply r = send(kResult);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.type, "1");
  Json::Value sent = Service().Requests(kPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["headers"]["gt-challenge"].asString(), "ch-1");
  EXPECT_EQ(sent[0]["headers"]["gt-validate"].asString(), "kmv-captcha-validate-ok");
  EXPECT_EQ(sent[0]["headers"]["gt-seccode"].asString(), "sc-1");
  EXPECT_EQ(sent[0]["fields"].size(), 3u);  // mobile, plus the signature's ts and sign
  // The type is handed back to the callback, as r.type shows, but is not sent to the service.
  EXPECT_FALSE(sent[0]["fields"].isMember("type"));

  // The second request carries only its own result's values.
  r = send(R"({"geetest_challenge":"ch-2"})");
  // This result has a challenge but no validate value, and the service double refuses it.
  EXPECT_EQ(r.message, L"图形验证未通过，请重试");
  EXPECT_EQ(r.type, "1");
  sent = Service().Requests(kPath);
  // The double's record keeps growing, so the second request stands at index 1.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1]["headers"]["gt-challenge"].asString(), "ch-2");
  // The header may be absent or empty; what must not appear is "sc-1" from the first result.
  EXPECT_FALSE(sent[1]["headers"].isMember("gt-seccode") &&
               !sent[1]["headers"]["gt-seccode"].asString().empty());
  // The singleton keeps its headers between calls, so the first result's validate value must have
  // been overwritten with an empty text. at() throws if the entry is missing altogether.
  EXPECT_EQ(VerifyCode::GetInstance()->Headers().at("gt-validate"), "");
}

}  // namespace
