// The program's side of the web-engine library, without Qt WebEngine: the library is
// loaded only when the first view is made, a missing or wrong library is a reported
// error with a notice in place of the page, and a page's calls reach the view's signal
// filtered, never after the view is gone.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QVariant>
#include <memory>
#include <vector>

#include "sdk/webview/q_cef_view.h"
#include "sdk/webview/web_engine_library.h"
#include "support/test_env.h"

namespace {

bool Mapped(const QString& library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return QString::fromLatin1(maps.readAll()).contains(library);
}

QString TextFile() {
  const QString path = testenv::MakeTempDir("lib") + "libkmv_webview_engine.so";
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write("not a library\n");
  return path;
}

class WebEngineLibraryTest : public ::testing::Test {
 protected:
  void TearDown() override { WebEngineLibrary::SetPathForTesting(QString()); }
};

TEST_F(WebEngineLibraryTest, AMissingOrWrongLibraryIsAReportedErrorAndANotice) {
  struct Case {
    const char* name;
    QString path;
    const char* reason;
  } cases[] = {
      {"missing", testenv::MakeTempDir("none") + "libkmv_webview_engine.so", "does not exist"},
      {"not a library", TextFile(), "cannot load the web engine library"},
      {"no entry", FAKE_NO_ENTRY, "is not the web engine library (no kmv_web_page_library)"},
      {"other version", FAKE_OTHER_VERSION, "is version 999, the program needs 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebEngineLibrary::SetPathForTesting(c.path);
    QString error;
    EXPECT_EQ(WebEngineLibrary::Open(&error), nullptr);
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();

    std::unique_ptr<QCefView> view(QCefView::Create(QStringLiteral("https://127.0.0.1/x"), nullptr));
    ASSERT_NE(view, nullptr);
    auto* notice = view->findChild<QLabel*>(QStringLiteral("lb_cef_unavailable"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text().toStdString(), "CEF控件不支持！");
  }
  EXPECT_FALSE(Mapped(QStringLiteral("libQt5WebEngine")));
}

TEST_F(WebEngineLibraryTest, TheLibraryLoadsAtTheFirstViewAndItsPageCallsArriveFiltered) {
  // Linking the program's side maps no Qt WebEngine, and nothing loads before a view.
  EXPECT_FALSE(Mapped(QStringLiteral("libQt5WebEngine")));
  WebEngineLibrary::SetPathForTesting(FAKE_WORKING);
  // A loaded library stays mapped for the rest of the process: only this test's first
  // run in it (not a --gtest_repeat) can see it unmapped before the view.
  static bool firstRun = true;
  if (firstRun) {
    EXPECT_FALSE(Mapped(QStringLiteral(FAKE_WORKING)));
  }
  firstRun = false;

  QCefView* cef = QCefView::Create(QStringLiteral("https://127.0.0.1/captcha.html"), nullptr);
  ASSERT_NE(cef, nullptr);
  EXPECT_TRUE(Mapped(QStringLiteral(FAKE_WORKING)));
  QPointer<QWidget> page = cef->findChild<QWidget*>(QStringLiteral("fake_page"));
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page->property("url").toString().toStdString(), "https://127.0.0.1/captcha.html");
  EXPECT_EQ(cef->findChild<QLabel*>(QStringLiteral("lb_cef_unavailable")), nullptr);

  std::vector<std::pair<std::string, std::string>> calls;
  QObject::connect(cef, &QCefView::SignalOnJsCallback, [&](const QString& name, const QString& args) {
    calls.emplace_back(name.toStdString(), args.toStdString());
  });
  auto invoke = [&](const char* name, const QString& args) {
    ASSERT_TRUE(QMetaObject::invokeMethod(page, "invoke", Q_ARG(QString, QString::fromLatin1(name)),
                                          Q_ARG(QString, args)));
  };
  invoke("RunShell", "x");
  invoke("OnGetJiYanParam",
         R"({"geetest_challenge":"c","geetest_validate":"v","geetest_seccode":"s","other":"o"})");
  invoke("OnCloseGeetest", "");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, "OnGetJiYanParam");
  EXPECT_EQ(calls[0].second, R"({"geetest_challenge":"c","geetest_seccode":"s","geetest_validate":"v"})");
  EXPECT_EQ(calls[1].first, "OnCloseGeetest");

  // The page goes with the view.
  delete cef;
  EXPECT_TRUE(page.isNull());
  EXPECT_FALSE(Mapped(QStringLiteral("libQt5WebEngine")));
}

}  // namespace
