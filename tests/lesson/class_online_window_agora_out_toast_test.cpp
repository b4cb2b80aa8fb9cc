/*
 * Checks the panel that shows a lost connection and counts down the seconds until the wait is
 * over. Each test builds the panel inside a plain window and moves a hand-driven clock, so no real
 * second passes. The count and its tick are separate: StartCountDown sets the number and stops a
 * running tick, and StartTicking makes it fall.
 */
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "base/time.h"
#include "lesson/class_online_agora_out_toast.h"
#include "lesson_clock_fixture.h"

namespace {

class AgoraOutToastTest : public LessonClockFixture {
 protected:
  // The base sets up the clock first, since the panel's ticks depend on it.
  void SetUp() override {
    LessonClockFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->resize(800, 600);
    // The window owns the panel; the QPointer only watches it and turns null when either the
    // window or a test deletes it.
    toast_ = new ClassOnlineAgoraOutToast(window_.get());
  }
  void TearDown() override {
    // The window goes first, taking the panel with it, while the clock of the base is still in
    // place.
    window_.reset();
    LessonClockFixture::TearDown();
  }
  // Advances second by second instead of in one jump, so that each tick falls due, runs and can
  // arrange the next.
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) Advance(nbase::TimeDelta::FromSeconds(1));
  }
  QString Count() const { return toast_->CountDownText(); }

  std::unique_ptr<QWidget> window_;
  QPointer<ClassOnlineAgoraOutToast> toast_;
};

TEST_F(AgoraOutToastTest, IsAHiddenFramelessChildWithItsStyleNames) {
  EXPECT_FALSE(toast_->isVisible());
  EXPECT_FALSE(toast_->isWindow());
  EXPECT_EQ(toast_->size(), QSize(321, 89));
  EXPECT_EQ(toast_->TipText(), QStringLiteral("已断线，正在尝试重新连接"));
  EXPECT_EQ(Count(), QStringLiteral("60s"));
  for (const char* name : {"lb_text_3", "lb_text_301", "fr_class_agora_out", "lb_class_net_out"})
    EXPECT_NE(toast_->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  EXPECT_EQ(toast_->findChild<QLabel*>(QStringLiteral("lb_class_net_out"))->size(), QSize(35, 23));

  toast_->InitLoadingIcon();
  // After the loading icon is set up, the old label name is no longer found and an icon of another
  // size answers to lb_class_load. Code or style rules that look up the old name stop matching
  // from here on.
  EXPECT_EQ(toast_->findChild<QLabel*>(QStringLiteral("lb_class_net_out")), nullptr);
  QLabel* icon = toast_->findChild<QLabel*>(QStringLiteral("lb_class_load"));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->size(), QSize(29, 26));
}

// The order of the cases matters. Side 2 follows 0 and side -1 follows 1, so a value that changes
// nothing shows the text of the step before it.
TEST_F(AgoraOutToastTest, DisconnectedTextFollowsTheSideAndIgnoresOthers) {
  struct Case {
    int side;
    QString expected;
  };
  const Case cases[] = {
      {0, QStringLiteral("已断线，正在尝试重新连接...")},
      {2, QStringLiteral("已断线，正在尝试重新连接...")},
      {1, QStringLiteral("学生已断线，正在尝试重新连接...")},
      {-1, QStringLiteral("学生已断线，正在尝试重新连接...")},
  };
  for (const Case& c : cases) {
    toast_->SetDisconnectedText(c.side);
    EXPECT_EQ(toast_->TipText(), c.expected) << c.side;
  }
}

// From 3 the ticks give 2, 1 and 0; zero is still shown for a second, and only the fourth tick
// clears the text and ends the ticking.
TEST_F(AgoraOutToastTest, TicksDownToZeroThenClearsAndStops) {
  toast_->StartCountDown(3);
  toast_->StartTicking();
  EXPECT_EQ(Count(), QStringLiteral("3s"));
  Seconds(1);
  EXPECT_EQ(Count(), QStringLiteral("2s"));
  Seconds(2);
  EXPECT_EQ(Count(), QStringLiteral("0s"));
  Seconds(1);
  EXPECT_EQ(Count(), QString());
  // The tick ended: no further ticks arrive.
  QSignalSpy ticks(toast_.data(), &ClassOnlineAgoraOutToast::SignalUpdateCountDown);
  Seconds(3);
  EXPECT_EQ(ticks.count(), 0);
  EXPECT_EQ(Count(), QString());
}

// The start value is shown as it is, even "-3s", until a tick finds nothing left to count and
// clears it.
TEST_F(AgoraOutToastTest, ZeroOrNegativeCountIsClearedByTheFirstTick) {
  for (int start : {0, -3}) {
    toast_->StartCountDown(start);
    EXPECT_EQ(Count(), QString::number(start) + QStringLiteral("s"));
    toast_->StartTicking();
    Seconds(1);
    EXPECT_EQ(Count(), QString()) << start;
  }
}

// The new value 45 stands still for three seconds because setting it stopped the tick. Ticking
// then goes on from 45, and stopping keeps the number reached.
TEST_F(AgoraOutToastTest, StartCountDownStopsTheTickAndKeepsItsValue) {
  toast_->StartCountDown(60);
  toast_->StartTicking();
  Seconds(2);
  EXPECT_EQ(Count(), QStringLiteral("58s"));
  toast_->StartCountDown(45);
  Seconds(3);
  EXPECT_EQ(Count(), QStringLiteral("45s"));
  toast_->StopTicking();
  toast_->StartTicking();
  Seconds(1);
  EXPECT_EQ(Count(), QStringLiteral("44s"));
  toast_->StopTicking();
  Seconds(2);
  EXPECT_EQ(Count(), QStringLiteral("44s"));
}

// The first tick would have been due at 1000 ms. The restart at 600 ms moves it to 1600 ms, so at
// 1200 ms the count is still 10 and at 1600 ms it is 9.
TEST_F(AgoraOutToastTest, RestartedTickRunsOneSecondAfterTheRestart) {
  toast_->StartCountDown(10);
  toast_->StartTicking();
  Advance(nbase::TimeDelta::FromMilliseconds(600));
  toast_->StartTicking();
  Advance(nbase::TimeDelta::FromMilliseconds(600));
  EXPECT_EQ(Count(), QStringLiteral("10s"));  // the first tick was cancelled
  Advance(nbase::TimeDelta::FromMilliseconds(400));
  EXPECT_EQ(Count(), QStringLiteral("9s"));
}

// Hiding clears the texts but not the number behind them: 5 falls to 4, the panel is hidden, and
// the next tick writes "3s" again.
TEST_F(AgoraOutToastTest, HideAndClearLeavesTheTickRunning) {
  toast_->show();
  toast_->StartCountDown(5);
  toast_->StartTicking();
  Seconds(1);
  toast_->HideAndClear();
  EXPECT_FALSE(toast_->isVisible());
  EXPECT_EQ(toast_->TipText(), QString());
  EXPECT_EQ(Count(), QString());
  Seconds(1);
  EXPECT_EQ(Count(), QStringLiteral("3s"));
}

TEST_F(AgoraOutToastTest, TicksDueAfterThePanelIsGoneDoNothing) {
  toast_->StartCountDown(5);
  toast_->StartTicking();
  Seconds(1);
  // Deleting a child also takes it off its parent's list, so the window does not delete it again
  // in TearDown.
  delete toast_.data();
  EXPECT_TRUE(toast_.isNull());
  Seconds(3);  // the repeated tick finds its owner gone; nothing crashes
  EXPECT_TRUE(window_->findChildren<ClassOnlineAgoraOutToast*>().isEmpty());
}

}  // namespace
