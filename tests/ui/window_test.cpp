/*
 * Tests how BaseWindow registers, closes, uses the tray, drags and carries a shadow, through a
 * small subclass that records what the base class calls. Most windows are made with new and delete
 * themselves after close(). That deletion arrives later through the event queue, so a QPointer
 * watches the window while WaitUntil runs the queue. The window registry is a single instance
 * shared by the tests, so a test either uses names of its own or waits until its window is gone
 * before the name is used again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>

#include "support/test_env.h"
#include "ui/base_window.h"
#include "ui/shadow_box.h"
#include "ui/window_registry.h"
#include "widget_test_util.h"

namespace {

// A window whose class name and id are the same string, so the tests look it up with that string
// twice. The tray's availability is passed in, which makes the tray tests independent of the
// desktop they run on.
class TestWindow : public BaseWindow {
 public:
  explicit TestWindow(std::wstring name, bool tray_available = true)
      : name_(std::move(name)), tray_available_(tray_available) {}
  std::wstring GetWindowClassName() const override { return name_; }
  std::wstring GetWindowId() const override { return name_; }
  // The size set here is the one the shadow test relies on. The flag starts as false, so it also
  // stays false if this hook is not called.
  void OnInitWindow() override {
    // Registered before the subclass builds its contents.
    registered_at_init = WindowRegistry::GetInstance()->GetWindow(name_, name_) == this;
    resize(400, 300);
  }
  void CreateTrayMenu() override { ++tray_menu_calls; }
  bool registered_at_init = false;
  int tray_menu_calls = 0;

 protected:
  bool IsTrayAvailable() const override { return tray_available_; }

 private:
  std::wstring name_;
  bool tray_available_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { uitest::SetUpUi(); }
};

// Delivers the event synchronously, so the caller can check its effect on the next line. `button`
// is the button that changed and `buttons` those held afterwards: a press has both, a move has no
// changed button, and a release has none held. The global position is worked out from where the
// window is at the time of the call.
void SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

TEST_F(WindowTest, RegistryReplacesUnregistersAndKeepsKeysCaseSensitive) {
  WindowRegistry* registry = WindowRegistry::GetInstance();
  // InitWindow() is not called on these two, so the registry holds them only under the keys added
  // by hand below.
  auto* w1 = new TestWindow(L"RegA");
  auto* w2 = new TestWindow(L"RegA");
  registry->RegisterWindow(L"RegA", L"x", w1);
  registry->RegisterWindow(L"RegA", L"x", w2);
  EXPECT_EQ(registry->GetWindow(L"RegA", L"x"), w2);

  registry->RegisterWindow(L"RegA", L"y", w1);
  // Removes w2's entry only; w1 stays under the same class with its other id.
  registry->UnregisterWindow(L"RegA", L"x");
  EXPECT_EQ(registry->GetWindow(L"RegA", L"x"), nullptr);
  EXPECT_EQ(registry->GetWindow(L"RegA", L"y"), w1);
  // Removing an unknown id or an unknown class must leave the existing entries alone.
  registry->UnregisterWindow(L"RegA", L"never");
  registry->UnregisterWindow(L"NoSuchClass", L"x");
  EXPECT_EQ(registry->GetWindow(L"RegA", L"y"), w1);
  EXPECT_EQ(registry->GetWindow(L"rega", L"y"), nullptr);

  // Emptied class: registering again works as for a new class.
  registry->UnregisterWindow(L"RegA", L"y");
  registry->RegisterWindow(L"RegA", L"z", w1);
  EXPECT_EQ(registry->GetWindow(L"RegA", L"z"), w1);
  delete w1;
  delete w2;
}

TEST_F(WindowTest, DeletedWindowIsNeverReturned) {
  WindowRegistry* registry = WindowRegistry::GetInstance();
  auto* w = new TestWindow(L"DeletedKind");
  w->InitWindow();
  ASSERT_EQ(registry->GetWindow(L"DeletedKind", L"DeletedKind"), w);
  EXPECT_TRUE(w->registered_at_init);
  delete w;  // deleted without closing
  EXPECT_EQ(registry->GetWindow(L"DeletedKind", L"DeletedKind"), nullptr);

  // An entry put in by hand and not removed is still reported absent once deleted.
  auto* v = new TestWindow(L"Other");
  registry->RegisterWindow(L"Manual", L"m", v);
  delete v;
  EXPECT_EQ(registry->GetWindow(L"Manual", L"m"), nullptr);
}

// Fixes the name in a constructor without arguments; it must equal the string the test passes to
// ShowSingleWindow.
class LessonWindow : public TestWindow {
 public:
  LessonWindow() : TestWindow(L"LessonWindowKind") {}
};

TEST_F(WindowTest, OpenWindowIsRaisedInsteadOfASecondOne) {
  LessonWindow* first = ShowSingleWindow<LessonWindow>(L"LessonWindowKind");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  // Hiding, unlike closing, keeps the window registered, so the next call finds this one and shows
  // it again.
  first->hide();
  LessonWindow* again = ShowSingleWindow<LessonWindow>(L"LessonWindowKind");
  EXPECT_EQ(again, first);
  EXPECT_TRUE(first->isVisible());
  // After close() the raw pointer may dangle at any turn of the event loop; only the guard may be
  // asked from here on.
  QPointer<LessonWindow> guard(first);
  first->close();
  ASSERT_TRUE(uitest::WaitUntil([&] { return guard.isNull(); }));
  // Not compared with `first`: the allocator may hand out the same address again. The registry
  // lookup shows that the new window took over the entry.
  LessonWindow* fresh = ShowSingleWindow<LessonWindow>(L"LessonWindowKind");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(WindowRegistry::GetInstance()->GetWindow(L"LessonWindowKind", L"LessonWindowKind"),
            fresh);
  fresh->close();
}

TEST_F(WindowTest, ClosingUnregistersAndDeletes) {
  auto* w = new TestWindow(L"CloseKind");
  QPointer<TestWindow> guard(w);
  w->InitWindow();
  w->show();
  EXPECT_FALSE(w->tray_icon()->isVisible());
  EXPECT_EQ(w->tray_menu_calls, 0);
  w->close();
  // Checked before the event loop runs: the entry goes during close() itself, not with the later
  // deletion.
  EXPECT_EQ(WindowRegistry::GetInstance()->GetWindow(L"CloseKind", L"CloseKind"), nullptr);
  ASSERT_TRUE(uitest::WaitUntil([&] { return guard.isNull(); }));
}

// Only the main window has a tray icon: no other window makes one, since making one asks
// the desktop for its tray.
TEST_F(WindowTest, OnlyTheMainWindowMakesATrayIcon) {
  struct Case {
    const wchar_t* kind;
    int trayIcons;
  };
  for (const Case& c : {Case{L"LoginWindow", 0}, Case{L"mainwindow", 0}, Case{L"MainWindow", 1}}) {
    SCOPED_TRACE(QString::fromWCharArray(c.kind).toStdString());
    auto* w = new TestWindow(c.kind);
    QPointer<TestWindow> guard(w);
    w->InitWindow();
    w->show();
    // Counts the icons among the window's children before tray_icon() is called, so that call
    // cannot influence the result.
    EXPECT_EQ(w->findChildren<QSystemTrayIcon*>().size(), c.trayIcons);
    // With its icon showing, the main window would only hide on close(), and the wait below would
    // run out.
    if (c.trayIcons) w->tray_icon()->setVisible(false);
    w->close();
    ASSERT_TRUE(uitest::WaitUntil([&] { return guard.isNull(); }));
  }
}

TEST_F(WindowTest, MainWindowHidesIntoTheTray) {
  auto* main = new TestWindow(L"MainWindow");
  QPointer<TestWindow> guard(main);
  main->InitWindow();
  EXPECT_TRUE(main->tray_icon()->isVisible());
  EXPECT_EQ(main->tray_menu_calls, 1);
  main->show();
  // With the tray icon visible, close() only hides the window: it must stay alive and registered.
  main->close();
  EXPECT_FALSE(main->isVisible());
  QApplication::processEvents();
  ASSERT_FALSE(guard.isNull());
  EXPECT_EQ(WindowRegistry::GetInstance()->GetWindow(L"MainWindow", L"MainWindow"), main);

  // With the tray icon hidden it closes like any other window.
  main->tray_icon()->setVisible(false);
  main->show();
  main->close();
  EXPECT_EQ(WindowRegistry::GetInstance()->GetWindow(L"MainWindow", L"MainWindow"), nullptr);
  ASSERT_TRUE(uitest::WaitUntil([&] { return guard.isNull(); }));
}

TEST_F(WindowTest, MainWindowWithoutSystemTrayClosesNormally) {
  // The name is the main window's, so only the missing tray makes the difference: the window
  // closes at once, without its icon being hidden first.
  auto* main = new TestWindow(L"MainWindow", /*tray_available=*/false);
  QPointer<TestWindow> guard(main);
  main->InitWindow();
  main->show();
  main->close();
  ASSERT_TRUE(uitest::WaitUntil([&] { return guard.isNull(); }));
}

// The name is compared with its case: "mainwindow" is an ordinary window even where a tray is
// available.
TEST_F(WindowTest, OnlyTheExactMainWindowNameGetsATray) {
  auto* w = new TestWindow(L"mainwindow");
  QPointer<TestWindow> guard(w);
  w->InitWindow();
  EXPECT_FALSE(w->tray_icon()->isVisible());
  w->show();
  w->close();
  ASSERT_TRUE(uitest::WaitUntil([&] { return guard.isNull(); }));
}

TEST_F(WindowTest, DragsByTheTopBandOnly) {
  auto* w = new TestWindow(L"DragKind");
  w->InitWindow();
  w->move(100, 100);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  // Read back rather than taken as (100, 100), since a window manager may place the window
  // elsewhere.
  const QPoint start = w->pos();

  // y = 66 is below the band: nothing moves.
  SendMouse(w, QEvent::MouseButtonPress, {50, 66}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(w->IsDragging());
  // Had the press started a drag, this move would have shifted the window by (40, 30).
  SendMouse(w, QEvent::MouseMove, {90, 96}, Qt::NoButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, {90, 96}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(w->pos(), start);

  // A right press anywhere does nothing.
  SendMouse(w, QEvent::MouseButtonPress, {50, 10}, Qt::RightButton, Qt::RightButton);
  EXPECT_FALSE(w->IsDragging());
  SendMouse(w, QEvent::MouseButtonRelease, {50, 10}, Qt::RightButton, Qt::NoButton);

  // y = 65 is inside: the window follows the mouse (system move, or the manual one
  // where the platform offers none) until the release.
  SendMouse(w, QEvent::MouseButtonPress, {50, 65}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(w->IsDragging());
  // The distance is taken from the press: (80, 75) - (50, 65) = (30, 10). From a start at (100,
  // 100) the window goes to (130, 110).
  SendMouse(w, QEvent::MouseMove, {80, 75}, Qt::NoButton, Qt::LeftButton);
  // The window has moved by now, so the same local point lies further on in global coordinates.
  // The release must only end the drag and not add that difference.
  SendMouse(w, QEvent::MouseButtonRelease, {80, 75}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(w->IsDragging());
  EXPECT_EQ(w->pos(), start + QPoint(30, 10));
  w->close();
}

TEST_F(WindowTest, ShadowIsCreatedOnceAndFollowsTheWindow) {
  auto* w = new TestWindow(L"ShadowKind");
  QPointer<TestWindow> guard(w);
  w->InitWindow();
  w->move(200, 150);
  EXPECT_EQ(w->shadow(), nullptr);
  w->ShowShadow();
  ShadowBox* shadow = w->shadow();
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(shadow->isVisible());
  // The shadow reaches 15 pixels beyond each side, so a 400 x 300 window gets one of 430 x 330,
  // placed 15 pixels up and to the left.
  EXPECT_EQ(shadow->size(), w->size() + QSize(30, 30));
  EXPECT_EQ(shadow->pos(), w->pos() - QPoint(15, 15));
  EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));

  // A second call must keep the existing shadow, not stack another one.
  w->ShowShadow();
  EXPECT_EQ(w->shadow(), shadow);

  w->move(260, 170);
  // 260 - 15 = 245 and 170 - 15 = 155.
  EXPECT_EQ(shadow->pos(), QPoint(245, 155));
  w->hide();
  EXPECT_FALSE(shadow->isVisible());
  w->show();
  EXPECT_TRUE(shadow->isVisible());
  QPointer<ShadowBox> shadow_guard(shadow);
  w->close();
  ASSERT_TRUE(uitest::WaitUntil([&] { return guard.isNull(); }));
  // There is no wait of its own here: the shadow must be gone by the time its window is.
  EXPECT_TRUE(shadow_guard.isNull());
}

TEST_F(WindowTest, WindowWithoutShadowIgnoresMovesAndResizes) {
  TestWindow w(L"NoShadow");
  // This window is on the stack, so it must not delete itself.
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.move(10, 10);
  w.resize(300, 200);
  w.show();
  w.hide();
  EXPECT_EQ(w.shadow(), nullptr);
  // The frameless flag and the icon are there although InitWindow() was never called.
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w.testAttribute(Qt::WA_DeleteOnClose) == false);
  EXPECT_FALSE(w.windowIcon().isNull());
}

}  // namespace
