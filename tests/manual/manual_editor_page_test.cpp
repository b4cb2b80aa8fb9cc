// The manual editor over the service double's editor page in the real web engine, on a (virtual)
// display: the page reads the manual and says it is saved, text typed into it makes the editor
// unsaved, a click on the page's save button stores the text with the double and makes it saved,
// and the editor then closes at its close button without a question and releases the page.
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <vector>

#include "manual/ui/chess_manual_create_form_ex.h"
#include "manual_ui_support.h"
#include "sdk/webview/cef_manager.h"
#include "sdk/webview/q_cef_view.h"
#include "support/test_env.h"

namespace manualtest {
namespace {

// The widget of a web view that takes its mouse and keys: the web engine's render widget.
QWidget* PageInput(QWidget* view) {
  for (QWidget* widget : view->findChildren<QWidget*>())
    if (QLatin1String(widget->metaObject()->className()).contains(
            QLatin1String("RenderWidgetHostViewQtDelegate")))
      return widget;
  return nullptr;
}

// Where the double's editor page puts its parts (fixed in its style sheet), in page pixels.
const QPoint kSaveButton(76, 36);
const QPoint kTextArea(200, 150);

class ManualEditorPageTest : public ManualUiTest {
 protected:
  void SetUp() override {
    ManualUiTest::SetUp();
    SetHostConfig("WEB_HOST", Service().BaseUrl());
    ASSERT_TRUE(CefManager::Initialize(testenv::DataDir(), true));
    mainWindow_->show();
  }
  void TearDown() override {
    ManualUiTest::TearDown();
    CefManager::CefShutDown();
  }
};

TEST_F(ManualEditorPageTest, TextTypedIntoThePageIsSavedThroughItsSaveButton) {
  auto* editor = new ChessManualCreateFormEx(L"星位定式", ManualEditorUrl(kHoshi, true));
  ASSERT_TRUE(ShowInManualShadowForm(editor));
  QPointer<QCefView> view = editor->view();
  ASSERT_TRUE(view);
  std::vector<QString> states;
  QObject::connect(view, &QCefView::SignalOnJsCallback, [&](const QString& name, const QString& arg) {
    if (name == QLatin1String("postChessSave")) states.push_back(arg);
  });

  // Read: the page says the manual is saved as it stands.
  ASSERT_TRUE(testenv::SpinUntil([&] { return !states.empty() && PageInput(view); },
                                 std::chrono::seconds(90)));
  EXPECT_EQ(states.front(), "1");
  EXPECT_TRUE(editor->saved());
  QWidget* input = PageInput(view);

  // Typed: unsaved, so the close would ask.
  QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, kTextArea);
  QTest::keyClicks(input, "hoshi 3-3");
  ASSERT_TRUE(WaitUntil([&] { return !editor->saved(); }));

  // Saved through the page: the double holds the text and the editor is saved again.
  QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, kSaveButton);
  ASSERT_TRUE(WaitUntil([&] { return editor->saved(); }));
  EXPECT_EQ(states.back(), "1");
  const Json::Value stored = FetchJson("/accessory/courseware/manual?id=" + std::to_string(kHoshi));
  EXPECT_EQ(stored["data"]["text"].asString(), "hoshi 3-3") << stored.toStyledString();
  int saves = 0;
  for (const Json::Value& request : Service().Requests("/accessory/courseware/manual"))
    if (request["method"].asString() == "POST") ++saves;
  EXPECT_EQ(saves, 1);

  QTest::mouseClick(editor->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(OpenMsgBoxes().empty());
  EXPECT_EQ(hides_, 1);
  EXPECT_TRUE(WaitUntil([&] { return Deleted(view); }));
}

// The page's data refuses what it does not hold, and a text over its bound.
TEST_F(ManualEditorPageTest, ThePagesDataRefusesFoldersUnknownIdsAndOversizedTexts) {
  struct Case {
    const char* name;
    const char* method;
    std::string path;
    std::string body;
    int code;
  };
  const Case cases[] = {
      {"a manual", "GET", "/accessory/courseware/manual?id=1008", "", 0},
      {"a folder", "GET", "/accessory/courseware/manual?id=1001", "", 40001},
      {"unknown", "GET", "/accessory/courseware/manual?id=99999", "", 40001},
      {"save to a folder", "POST", "/accessory/courseware/manual?id=1001", "x", 40001},
      {"save over the bound", "POST", "/accessory/courseware/manual?id=1008",
       std::string(64 * 1024 + 1, 'x'), 40001},
      {"save at the bound", "POST", "/accessory/courseware/manual?id=1008",
       std::string(64 * 1024, 'x'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // As the page sends it: plain text.
    const auto reply =
        Service().Fetch(c.method, c.path, c.body, {"Content-Type: text/plain; charset=utf-8"});
    Json::Value value;
    ASSERT_TRUE(Json::Reader().parse(reply.body, value))
        << reply.status << " " << reply.error << " " << reply.body.substr(0, 200);
    EXPECT_EQ(value["code"].asInt(), c.code) << reply.body;
  }
}

}  // namespace
}  // namespace manualtest
