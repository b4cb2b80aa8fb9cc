// What a page may hand the client: only the two captcha calls (and of the result only
// the three captcha values) and the manual editor's bounded save state.
#include <gtest/gtest.h>

#include "sdk/webview/js_bridge_filter.h"

namespace {

// Runs a table of page calls through FilterJsCall and checks the verdict, the text handed on and
// whether a reason is given. Verdict and reason are separate: a result with extra keys passes,
// loses those keys and still gives a reason, while a clean one passes without any. Names match
// with their case, so "PostChessSave" is refused.
TEST(JsBridgeFilterTest, PassesOnlyTheCaptchaCallsAndValues) {
  const QString full =
      R"({"geetest_challenge":"c1","geetest_validate":"v1","geetest_seccode":"s1|jordan"})";
  // Used as it stands it is the longest value that passes; the case that appends one "x" makes
  // 1025 characters and is refused.
  const QString long1024(1024, 's');
  // The expected text has its keys in alphabetical order, seccode before validate, whatever order
  // the page sent, because the result is rebuilt rather than copied.
  const QString three = R"({"geetest_challenge":"c1","geetest_seccode":"s1|jordan","geetest_validate":"v1"})";
  struct Case {
    const char* name;
    QString call;
    QString args;
    bool passes;
    QString passed;
    bool reasonGiven;
  } cases[] = {
      {"result", "OnGetJiYanParam", full, true, three, false},
      {"extra keys dropped", "OnGetJiYanParam",
       R"({"geetest_challenge":"c1","geetest_validate":"v1","geetest_seccode":"s1|jordan","gt-id":"9","cookie":"x"})",
       true, three, true},
      {"close", "OnCloseGeetest", "anything", true, "", false},
      {"save state", "postChessSave", " 1", true, " 1", false},
      {"save state at its bound", "postChessSave", QString(32, '9'), true, QString(32, '9'), false},
      {"save state over its bound", "postChessSave", QString(33, '9'), false, "", true},
      {"save call in other case", "PostChessSave", "1", false, "", true},
      {"case differs", "ongetjiyanparam", full, false, "", true},
      {"other call", "RunShell", "rm -rf /", false, "", true},
      {"not json", "OnGetJiYanParam", "challenge=c1", false, "", true},
      {"array", "OnGetJiYanParam", "[1,2]", false, "", true},
      {"missing value", "OnGetJiYanParam", R"({"geetest_challenge":"c1","geetest_validate":"v1"})",
       false, "", true},
      {"number value", "OnGetJiYanParam",
       R"({"geetest_challenge":1,"geetest_validate":"v1","geetest_seccode":"s"})", false, "", true},
      {"oversized", "OnGetJiYanParam", QString(20000, 'x'), false, "", true},
      // Each value is bounded on its own, well inside the bound of the whole text.
      {"value at its bound", "OnGetJiYanParam",
       R"({"geetest_challenge":"c1","geetest_validate":"v1","geetest_seccode":")" + long1024 + "\"}",
       true, R"({"geetest_challenge":"c1","geetest_seccode":")" + long1024 + R"(","geetest_validate":"v1"})",
       false},
      {"value over its bound", "OnGetJiYanParam",
       R"({"geetest_challenge":"c1","geetest_validate":"v1","geetest_seccode":")" + long1024 + "x\"}",
       false, "", true},
      {"first value over its bound", "OnGetJiYanParam",
       R"({"geetest_challenge":")" + QString(5000, 'c') + R"(","geetest_validate":"v1","geetest_seccode":"s"})",
       false, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both outputs start with old text, so the checks below also prove that each call overwrites
    // them: a refusal must empty `passed`, and a clean pass must empty `reason`.
    QString passed = "stale";
    QString reason = "stale";
    EXPECT_EQ(FilterJsCall(c.call, c.args, &passed, &reason), c.passes);
    EXPECT_EQ(passed.toStdString(), c.passed.toStdString());
    EXPECT_EQ(!reason.isEmpty(), c.reasonGiven) << reason.toStdString();
    // The reason stays short even when the arguments are 20000 characters long.
    EXPECT_LE(reason.size(), 200);
  }
}

}  // namespace
