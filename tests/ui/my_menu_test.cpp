/*
 * Drives a popup menu through synthetic mouse and focus events and checks its size, what it
 * reports and when it closes. The fixture shows and activates a parent window first, since the
 * menus close on focus loss and so must be able to gain focus. Callbacks append id and user data
 * to a shared result list, and its length shows whether a click was reported once, twice or not at
 * all.
 */
#include "ui/my_menu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <utility>
#include <vector>

#include "ui/custom_menu_item.h"
#include "widget_test_util.h"

namespace {

class MyMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::SetUpUi();
    window_.resize(400, 300);
    window_.show();
    QApplication::setActiveWindow(&window_);
  }
  std::vector<CustomMenuItem*> Items(MyMenu* menu) {
    // findChildren follows the order in which children were added, so index 0 is the first item
    // added.
    const QList<CustomMenuItem*> items = menu->findChildren<CustomMenuItem*>();
    return std::vector<CustomMenuItem*>(items.begin(), items.end());
  }
  QWidget window_;
  std::vector<std::pair<int, int64_t>> results_;
};

TEST_F(MyMenuTest, SizeGrowsWithItems) {
  MyMenu menu(nullptr, &window_);
  menu.AddMenuItem(1, L"复制");
  EXPECT_EQ(menu.size(), QSize(100, 60));
  menu.AddMenuItem(2, L"转发");
  menu.AddMenuItem(3, L"删除");
  // Each item adds 30 px to a fixed 30 px: 30 + 1 * 30 = 60, 30 + 3 * 30 = 120.
  EXPECT_EQ(menu.size(), QSize(100, 120));
  EXPECT_EQ(menu.item_count(), 3);
}

TEST_F(MyMenuTest, ItemClickReportsOnceAndCloses) {
  MyMenu menu([this](int id, int64_t data) { results_.emplace_back(id, data); }, &window_);
  menu.AddMenuItem(10, L"加载棋谱");
  menu.AddMenuItem(11, L"删除棋谱");
  // 2^53 + 1 has no exact double, so a detour through floating point would change the value.
  menu.SetUserData(9007199254740993LL);
  menu.move(20, 20);
  menu.show();
  ASSERT_TRUE(uitest::WaitUntil([&] { return menu.hasFocus(); }));
  QApplication::processEvents();
  auto items = Items(&menu);
  ASSERT_EQ(items.size(), 2u);
  QTest::mouseClick(items[1], Qt::LeftButton);
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].first, 11);
  EXPECT_EQ(results_[0].second, 9007199254740993LL);
  EXPECT_FALSE(menu.isVisible());

  // Shown again with a new context value: the last value is reported.
  menu.SetUserData(5);
  menu.show();
  QTest::mouseClick(items[0], Qt::LeftButton);
  ASSERT_EQ(results_.size(), 2u);
  EXPECT_EQ(results_[1], std::make_pair(10, int64_t{5}));
}

TEST_F(MyMenuTest, LosingFocusClosesWithoutReport) {
  MyMenu menu([this](int id, int64_t data) { results_.emplace_back(id, data); }, &window_);
  menu.AddMenuItem(1, L"复制");
  auto* other = new QWidget(&window_);
  other->setFocusPolicy(Qt::StrongFocus);
  other->setGeometry(200, 200, 50, 50);
  other->show();
  menu.show();
  ASSERT_TRUE(uitest::WaitUntil([&] { return menu.hasFocus(); }));
  // The menu must hold focus before this line, or there would be no focus loss to react to.
  other->setFocus(Qt::MouseFocusReason);
  EXPECT_FALSE(menu.isVisible());
  EXPECT_TRUE(results_.empty());
}

TEST_F(MyMenuTest, EmptyCallbackAndDeletedMenu) {
  MyMenu silent(nullptr, &window_);
  silent.AddMenuItem(1, L"复制");
  silent.show();
  QTest::mouseClick(Items(&silent)[0], Qt::LeftButton);
  EXPECT_FALSE(silent.isVisible());

  // The owner lets go of the menu from its callback.
  QPointer<MyMenu> menu;
  // The lambda captures the QPointer by reference, so it sees the menu assigned here. deleteLater
  // keeps the object alive until the event loop runs, which lets the item's handler finish first.
  menu = new MyMenu(
      [&](int id, int64_t) {
        results_.emplace_back(id, 0);
        menu->deleteLater();
      },
      &window_);
  menu->AddMenuItem(4, L"移除");
  menu->show();
  QTest::mousePress(Items(menu.data())[0], Qt::LeftButton);
  EXPECT_TRUE(uitest::WaitUntil([&] { return menu.isNull(); }));
  ASSERT_EQ(results_.size(), 1u);
}

}  // namespace
