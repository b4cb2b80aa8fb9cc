// The web-engine view on a real (virtual) display: Qt WebEngine loads only with the first
// page, and a page's calls reach the client through the channel, filtered. Without the
// web-engine library, pages are reported as unavailable at start.
#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>
#include <vector>

#include "sdk/webview/cef_manager.h"
#include "sdk/webview/q_cef_view.h"
#include "sdk/webview/web_engine_library.h"
#include "support/test_env.h"

namespace {

bool WebEngineMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5WebEngineCore");
}

// Once a view has loaded the web engine it stays mapped for the rest of the process, so
// "not mapped yet" holds only until the process's first view (whatever the tests' order
// or --gtest_repeat).
bool g_viewMade = false;

TEST(WebEngineCefViewTest, WithoutTheLibraryPagesAreUnavailable) {
  WebEngineLibrary::SetPathForTesting(testenv::MakeTempDir("none") + "libkmv_webview_engine.so");
  EXPECT_FALSE(CefManager::Initialize(testenv::DataDir(), true));
  EXPECT_FALSE(CefManager::IsInitialized());
  WebEngineLibrary::SetPathForTesting(QString());
  EXPECT_TRUE(CefManager::Initialize(testenv::DataDir(), true));
  if (!g_viewMade) {
    EXPECT_FALSE(WebEngineMapped());
  }
  CefManager::CefShutDown();
}

TEST(WebEngineCefViewTest, PageCallsReachTheClientFiltered) {
  ASSERT_TRUE(CefManager::Initialize(testenv::DataDir(), true));
  const QString page = testenv::MakeTempDir("page") + "captcha.html";
  QFile file(page);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"(<html><body><script>
    window.kmvHost.invoke("RunShell", "x");
    window.kmvHost.invoke("OnGetJiYanParam", JSON.stringify({geetest_challenge: "c", geetest_validate: "v",
        geetest_seccode: "s", other: "dropped"}));
    window.kmvHost.invoke("OnCloseGeetest", "");
  </script></body></html>)");
  file.close();

  if (!g_viewMade) {
    EXPECT_FALSE(WebEngineMapped());
  }
  QCefView* view = QCefView::Create(QUrl::fromLocalFile(page).toString(), nullptr);
  g_viewMade = true;
  EXPECT_TRUE(WebEngineMapped());
  std::vector<std::pair<QString, QString>> calls;
  QObject::connect(view, &QCefView::SignalOnJsCallback,
                   [&](const QString& name, const QString& args) { calls.emplace_back(name, args); });
  view->resize(282, 292);
  view->show();
  ASSERT_TRUE(testenv::SpinUntil([&] { return calls.size() >= 2; }, std::chrono::seconds(60)));
  EXPECT_EQ(calls[0].first.toStdString(), "OnGetJiYanParam");
  EXPECT_EQ(calls[0].second.toStdString(),
            R"({"geetest_challenge":"c","geetest_seccode":"s","geetest_validate":"v"})");
  EXPECT_EQ(calls[1].first.toStdString(), "OnCloseGeetest");
  delete view;
  CefManager::CefShutDown();
}

}  // namespace
