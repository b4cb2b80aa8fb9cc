// The web-engine view on a real (virtual) display: a page's calls reach the client
// through the channel, filtered.
#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>
#include <vector>

#include "sdk/webview/cef_manager.h"
#include "sdk/webview/q_cef_view.h"
#include "support/test_env.h"

namespace {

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

  QCefView* view = QCefView::Create(QUrl::fromLocalFile(page).toString(), nullptr);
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
