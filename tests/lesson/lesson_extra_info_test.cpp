/*
 * Tests the panel beside a lesson: its regular and audition layouts, the countdown, the money
 * texts, and the start, finish and price actions. The panel finds the lesson window by name, so
 * the fixture registers a fake one before any panel is built and counts the calls that arrive.
 * Time comes from a hand-moved clock, stepped one second per tick. The last test runs without the
 * fixture, to show that the panel works with no window present.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "base/time.h"
#include "lesson/forms/class_online_extra_info_form_ex.h"
#include "ui/base_window.h"

namespace {

// Stands in for the lesson window: registered under its name, with the slots and the
// signal the panel reaches by name.
class FakeLessonWindow : public BaseWindow {
  Q_OBJECT
 public:
  // The panel looks the window up by this text; with another one the counters would stay at 0.
  std::wstring GetWindowClassName() const override { return L"ClassOnlineWindow"; }
  std::wstring GetWindowId() const override { return L"ClassOnlineWindow"; }
  void OnInitWindow() override {}
  int starts = 0;
  int ends = 0;
  int price_requests = 0;
 signals:
  // This signal and the slots below are connected by name at run time. Renaming one still compiles
  // but cuts the connection. The names are found through the meta object, which is why a class in
  // a source file needs the moc include at the end.
  void SignalResetStartBtn();
 public slots:
  void OnReceivePostStartCourse() { ++starts; }
  void OnReceivePostEndCourse() { ++ends; }
  void OnModifyPrice() { ++price_requests; }
};

// Gives the first label whose text starts with the prefix, or null if there is none, so a test
// must use a prefix no other label shares.
QLabel* LabelWithText(QWidget* panel, const QString& prefix) {
  for (QLabel* label : panel->findChildren<QLabel*>())
    if (label->text().startsWith(prefix)) return label;
  return nullptr;
}

class ExtraInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the window and the panels, so their timers start on the manual clock.
    nbase::TimeTicks::SetClockForTesting(&clock_);
    window_ = new FakeLessonWindow();
    window_->InitWindow();
  }
  void TearDown() override {
    // The window goes while the manual clock is still installed. The clock is a fixture member and
    // must be uninstalled before the fixture is destroyed.
    delete window_;
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }
  // One second of the program's clock, then the timers' events.
  void Tick(ClassOnlineExtraInfoFormEx* panel) {
    clock_.Advance(nbase::TimeDelta::FromSeconds(1));
    QCoreApplication::processEvents();
    // The second pass delivers events that were queued while the first was handled.
    QCoreApplication::processEvents();
    (void)panel;
  }
  static QString LeftTime(ClassOnlineExtraInfoFormEx* panel) {
    // lb_left_time follows lb_shiting; both carry "lb_text_3".
    return panel->findChildren<QLabel*>(QStringLiteral("lb_text_3")).at(1)->text();
  }
  nbase::ManualTickClock clock_;
  FakeLessonWindow* window_ = nullptr;
};

TEST_F(ExtraInfoTest, ModesPickTheirFrameAndSize) {
  ClassOnlineExtraInfoFormEx regular(false, 30);
  ClassOnlineExtraInfoFormEx audition(true, 30);
  regular.show();
  audition.show();
  EXPECT_EQ(regular.size(), QSize(160, 169));
  EXPECT_EQ(audition.size(), QSize(160, 119));
  EXPECT_TRUE(regular.findChild<QFrame*>(QStringLiteral("fr_extra_info"))->isVisible());
  EXPECT_FALSE(regular.findChild<QFrame*>(QStringLiteral("fr_audition_extra_info"))->isVisible());
  EXPECT_TRUE(audition.findChild<QFrame*>(QStringLiteral("fr_audition_extra_info"))->isVisible());
  EXPECT_FALSE(audition.findChild<QFrame*>(QStringLiteral("fr_extra_info"))->isVisible());
}

// Each tick writes the count and then lowers it. With 30 minutes, the first tick shows 1800
// seconds as 00:30:00 and leaves 1799, which the second shows as 00:29:59.
TEST_F(ExtraInfoTest, CountdownShowsTheValueBeforeEachDecrement) {
  struct Case {
    int minutes;
    const char* before;
    const char* first;
    const char* second;
  };
  // With 60 minutes the text before the start is 00:00:00; the hour appears only with the first
  // tick, from 3600 seconds.
  const Case cases[] = {{30, "00:30:00", "00:30:00", "00:29:59"},
                        {60, "00:00:00", "01:00:00", "00:59:59"}};
  for (const Case& c : cases) {
    ClassOnlineExtraInfoFormEx panel(true, c.minutes);
    EXPECT_EQ(LeftTime(&panel), QString::fromLatin1(c.before));
    panel.StartLessonClock();
    Tick(&panel);
    EXPECT_EQ(LeftTime(&panel), QString::fromLatin1(c.first));
    Tick(&panel);
    EXPECT_EQ(LeftTime(&panel), QString::fromLatin1(c.second));
  }
}

TEST_F(ExtraInfoTest, RemainTimeReplacesTheCountAndZeroStopsForGood) {
  ClassOnlineExtraInfoFormEx panel(true, 30);
  panel.StartLessonClock();
  panel.StartLessonClock();  // one timer all the same
  Tick(&panel);
  // 125 seconds are 2 minutes and 5 seconds. The new count is shown in full by the next tick,
  // since the text is written before the count drops.
  panel.SetRemainTime(125);
  Tick(&panel);
  EXPECT_EQ(LeftTime(&panel), QStringLiteral("00:02:05"));
  Tick(&panel);
  EXPECT_EQ(LeftTime(&panel), QStringLiteral("00:02:04"));
  // The label is one second behind the count: it shows 124 while 123 remain. A second timer from
  // the repeated start would have taken off more.
  EXPECT_EQ(panel.remaining_seconds(), 123);

  // 90000 seconds are 25 hours, and 25 modulo 24 leaves 01:00:00.
  panel.SetRemainTime(90000);  // hours are shown modulo 24
  Tick(&panel);
  EXPECT_EQ(LeftTime(&panel), QStringLiteral("01:00:00"));

  panel.SetRemainTime(0);
  Tick(&panel);
  EXPECT_EQ(LeftTime(&panel), QStringLiteral("00:00:00"));
  EXPECT_FALSE(panel.IsClockRunning());
  // The tick at zero stopped the timer, and a new count does not start it again, so the text stays
  // at zero.
  panel.SetRemainTime(50);
  Tick(&panel);
  EXPECT_EQ(LeftTime(&panel), QStringLiteral("00:00:00"));
}

TEST_F(ExtraInfoTest, BalanceAndPriceTexts) {
  ClassOnlineExtraInfoFormEx regular(false, 0);
  // The first value is shown as the balance and the third as the price per minute.
  regular.SetBalanceInfo({"12.50", "3.00", "2.0"});
  EXPECT_NE(LabelWithText(&regular, QStringLiteral("12.50元")), nullptr);
  EXPECT_NE(LabelWithText(&regular, QStringLiteral("2.0元/分钟")), nullptr);
  // Replaces only the balance.
  regular.SetStudentBalance("9.5");
  EXPECT_NE(LabelWithText(&regular, QStringLiteral("9.5元")), nullptr);
  regular.SetOnlineTime(QStringLiteral("00:12:03"));
  EXPECT_NE(LabelWithText(&regular, QStringLiteral("00:12:03")), nullptr);

  ClassOnlineExtraInfoFormEx audition(true, 30);
  audition.SetBalanceInfo({"12.50", "3.00", "2.0"});
  audition.SetStudentBalance("9.5");
  // The audition layout keeps its placeholder, because it ignores both balance calls; the price
  // can still be set on its own.
  EXPECT_NE(LabelWithText(&audition, QStringLiteral("-元")), nullptr) << "balances dropped";
  audition.SetPriceText(QStringLiteral("3.5"));
  EXPECT_NE(LabelWithText(&audition, QStringLiteral("3.5元/分钟")), nullptr);
}

TEST_F(ExtraInfoTest, StartFinishAndResetReachTheLessonWindow) {
  ClassOnlineExtraInfoFormEx panel(false, 0);
  panel.show();
  auto* start = panel.findChild<QPushButton*>(QStringLiteral("btn_start"));
  auto* finish = panel.findChild<QPushButton*>(QStringLiteral("btn_finish"));
  EXPECT_FALSE(finish->isVisible());
  QTest::mouseClick(start, Qt::LeftButton);
  EXPECT_EQ(window_->starts, 1);
  EXPECT_TRUE(finish->isVisible());
  EXPECT_FALSE(start->isVisible());
  // The window answers by asking for the start button back, which must undo the swap made by the
  // click.
  emit window_->SignalResetStartBtn();
  EXPECT_TRUE(start->isVisible());
  EXPECT_FALSE(finish->isVisible());
  QTest::mouseClick(start, Qt::LeftButton);
  // After the reset the start button works again, giving a second call.
  EXPECT_EQ(window_->starts, 2);
  QTest::mouseClick(finish, Qt::LeftButton);
  EXPECT_EQ(window_->ends, 1);
  // Despite its name, this button asks the window to change the price.
  QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("btn_recharge")), Qt::LeftButton);
  EXPECT_EQ(window_->price_requests, 1);
}

TEST_F(ExtraInfoTest, AuditionButtonsAndRefusedPriceChange) {
  ClassOnlineExtraInfoFormEx panel(true, 30);
  panel.show();
  auto* start = panel.findChild<QPushButton*>(QStringLiteral("btn_start_course_type_401"));
  auto* finish = panel.findChild<QPushButton*>(QStringLiteral("btn_finish_course"));
  ASSERT_NE(start, nullptr);
  ASSERT_NE(finish, nullptr);
  QTest::mouseClick(start, Qt::LeftButton);
  EXPECT_EQ(window_->starts, 1);
  EXPECT_FALSE(start->isVisible());
  EXPECT_TRUE(finish->isVisible());
  emit window_->SignalResetStartBtn();  // the audition buttons stay
  EXPECT_TRUE(finish->isVisible());
  QTest::mouseClick(finish, Qt::LeftButton);
  EXPECT_EQ(window_->ends, 1);
  panel.SlotModifyPrice();
  // The same slot reaches the window in the regular layout; in an audition the request is dropped.
  EXPECT_EQ(window_->price_requests, 0);
}

TEST(ExtraInfoWithoutWindowTest, WorksAloneWithoutConnections) {
  ClassOnlineExtraInfoFormEx panel(false, 0);
  QSignalSpy starts(&panel, &ClassOnlineExtraInfoFormEx::OnNotifyStartCourse);
  panel.OnClickStartCourse();
  panel.SlotModifyPrice();  // no window: nothing
  // The panel's own signal goes out whether or not a window is there to receive it.
  EXPECT_EQ(starts.count(), 1);
}

}  // namespace

#include "lesson_extra_info_test.moc"
