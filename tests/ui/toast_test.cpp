#include "ui/s_toast.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "support/test_env.h"
#include "widget_test_util.h"

namespace {

class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::SetUpUi();
    toast_ = SToast::Instance();
    // Let an earlier message end.
    ASSERT_TRUE(uitest::WaitUntil([&] { return !toast_->isVisible(); }, std::chrono::seconds(5)));
    toast_->SetFadeDuration(kFade);
  }
  static constexpr int kFade = 60;
  SToast* toast_ = nullptr;
};

TEST_F(ToastTest, FadesInStaysFadesOutAndHides) {
  EXPECT_EQ(SToast::Instance(), toast_);
  EXPECT_EQ(toast_->size(), QSize(500, 90));
  QElapsedTimer clock;
  clock.start();
  toast_->setMessageVDuration("已保存", 200, nullptr);
  EXPECT_TRUE(toast_->isVisible());
  EXPECT_EQ(toast_->message(), QString("已保存"));
  EXPECT_LT(toast_->windowOpacity(), 0.1);
  ASSERT_TRUE(uitest::WaitUntil([&] { return !toast_->IsFading(); }));
  EXPECT_NEAR(toast_->windowOpacity(), SToast::kShownOpacity, 0.01);
  EXPECT_TRUE(toast_->isVisible());
  ASSERT_TRUE(uitest::WaitUntil([&] { return !toast_->isVisible(); }));
  // Stay time counts from the start of the fade-in; the fade-out comes after it.
  EXPECT_GE(clock.elapsed(), 200 + kFade - 20);  // animation ticks are coarse
  EXPECT_LT(toast_->windowOpacity(), 0.01);
  EXPECT_EQ(toast_->anchor(), nullptr);
}

TEST_F(ToastTest, FollowsItsAnchorWhileVisible) {
  QWidget anchor(nullptr, Qt::FramelessWindowHint);
  anchor.setGeometry(100, 100, 800, 600);
  anchor.show();
  toast_->setMessageVDuration("网络不稳定", 300, &anchor);
  // Centred on the anchor.
  EXPECT_EQ(toast_->geometry().center(), anchor.geometry().center());
  const QPoint before = toast_->pos();
  anchor.move(140, 110);
  EXPECT_EQ(toast_->pos(), before + QPoint(40, 10));
  ASSERT_TRUE(uitest::WaitUntil([&] { return !toast_->isVisible(); }));
  const QPoint hidden_pos = toast_->pos();
  anchor.move(300, 300);
  EXPECT_EQ(toast_->pos(), hidden_pos);
}

TEST_F(ToastTest, AnchorDestroyedWhileShownIsDropped) {
  auto* anchor = new QWidget;
  anchor->setGeometry(50, 50, 400, 300);
  anchor->show();
  toast_->setMessageVDuration("提示", 150, anchor);
  delete anchor;
  EXPECT_EQ(toast_->anchor(), nullptr);
  ASSERT_TRUE(uitest::WaitUntil([&] { return !toast_->isVisible(); }));
}

TEST_F(ToastTest, SecondMessageReplacesTheFirst) {
  toast_->setMessageVDuration("第一条", 150, nullptr);
  ASSERT_TRUE(uitest::WaitUntil([&] { return !toast_->IsFading(); }));
  toast_->setMessageVDuration("第二条", 400, nullptr);
  EXPECT_EQ(toast_->message(), QString("第二条"));
  EXPECT_EQ(toast_->stay_time(), 400);
  EXPECT_LT(toast_->windowOpacity(), 0.1);  // fades in again from 0
  ASSERT_TRUE(uitest::WaitUntil([&] { return !toast_->isVisible(); }));
}

TEST_F(ToastTest, MessageDuringFadeOutStaysItsFullTime) {
  toast_->SetFadeDuration(300);
  toast_->setMessageVDuration("旧消息", 0, nullptr);
  // The fade-out starts from full opacity; wait until it is under way.
  ASSERT_TRUE(uitest::WaitUntil([&] { return toast_->windowOpacity() > 0.75; }));
  ASSERT_TRUE(uitest::WaitUntil([&] { return toast_->windowOpacity() < 0.7 && toast_->IsFading(); }));
  QElapsedTimer clock;
  clock.start();
  toast_->setMessageVDuration("新消息", 500, nullptr);
  ASSERT_TRUE(uitest::WaitUntil([&] { return !toast_->isVisible(); }));
  EXPECT_GE(clock.elapsed(), 500);
  EXPECT_EQ(toast_->message(), QString("新消息"));
}

TEST_F(ToastTest, ShowToastAnchorsOnTheFocusWindow) {
  QWidget window;
  window.setGeometry(200, 200, 600, 400);
  window.show();
  QApplication::setActiveWindow(&window);
  window.setFocus();
  ASSERT_TRUE(uitest::WaitUntil([&] { return QApplication::focusWidget() == &window; }));
  ShowToast(L"操作成功", 3);
  EXPECT_EQ(toast_->anchor(), &window);
  EXPECT_EQ(toast_->stay_time(), 3000);
  toast_->timeOver();  // no need to wait out three seconds
  ASSERT_TRUE(uitest::WaitUntil([&] { return !toast_->isVisible(); }));
}

}  // namespace
