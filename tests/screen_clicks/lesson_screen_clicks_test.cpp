// The one-to-one lesson window on an X server, clicked as a person clicks it: through the
// server at the controls' screen points. It holds the two video views (the student's and
// the teacher's own camera), native windows of their own that the lesson's chat channel
// draws into: every button and input of the window still takes a press there, and the
// start button starts the lesson at the service. The device check opened from the lesson's
// top bar leaves the window's native windows as they were.
//
// Built with KMV_SCREEN_CLICKS_PLAIN_COVER_SETTING (the second lesson target of this
// folder), the test first lays a plain widget, no native window of its own, over the top
// bar's gear: the click check must then fail, naming that button.
#include <gtest/gtest.h>

#include <QFrame>
#include <QPushButton>
#include <QTest>

#include "lesson/forms/custom_camera_form_ex.h"
#include "lesson/lesson_window_fixture.h"
#include "screen_clicks/device_check_clicks.h"
#include "screen_clicks/screen_probe.h"
#include "testing/app/x_input.h"

namespace {

class LessonScreenClicksTest : public LessonWindowFixture {};

#ifdef KMV_SCREEN_CLICKS_PLAIN_COVER_SETTING
// A plain widget laid over the top bar's gear, as a stray widget of the program's own
// would lie there: the X server still finds the window's own window at the gear, but Qt
// hands a person's press there to the cover, and the gear's click opens nothing.
void CoverSettingButton(QWidget* window) {
  auto* gear = window->findChild<QPushButton*>(QStringLiteral("btn_setting"));
  ASSERT_TRUE(gear && gear->isVisible()) << "no shown gear to cover";
  auto* cover = new QWidget(window);
  cover->setObjectName(QStringLiteral("cover"));
  cover->setGeometry(QRect(gear->mapTo(window, QPoint(0, 0)), gear->size()));
  cover->show();
  cover->raise();
  ASSERT_EQ(cover->internalWinId(), 0u) << "the cover is to be a plain widget";
}
#endif

TEST_F(LessonScreenClicksTest, TheLessonTakesAPersonsClicksAndItsStartButtonStartsIt) {
  ASSERT_TRUE(x_input::Available()) << "no X server with XTest: run under xvfb-run";
  OpenWindow(kGo);
  ClassOnlineWindow* window = window_.data();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(x_input::WaitPlaced(window, 10000));
  // The views' native windows, asked for by the lesson's media as the window was built.
  for (const char* name : {"lb_headback", "lb_headfront"}) {
    auto* view = window->findChild<QWidget*>(name);
    ASSERT_NE(view, nullptr) << name;
    ASSERT_NE(view->internalWinId(), 0u) << name;
    EXPECT_EQ(screen_probe::NativeAncestors(view), "") << name;
  }
  EXPECT_EQ(screen_probe::MisplacedNativeWindows(window), "");
#ifdef KMV_SCREEN_CLICKS_PLAIN_COVER_SETTING
  CoverSettingButton(window);
#endif
  EXPECT_EQ(screen_probe::Lines(screen_probe::Unreachable(window, 6)), "");

  auto* start = window->findChild<QPushButton*>("btn_start");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(x_input::ClickWidget(start));
  EXPECT_TRUE(WaitFor([] { return RequestsTo("/course/external/online/start").size() == 1u; }))
      << "the start button's click never reached the service";
}

// The device check opened by the top bar's button, its camera page shown and the check
// closed by its own button, all by a person's clicks: the lesson window keeps the native
// windows it had, and every control still takes its click.
TEST_F(LessonScreenClicksTest, TheDeviceCheckLeavesTheLessonsWindowsAsTheyWere) {
  ASSERT_TRUE(x_input::Available()) << "no X server with XTest: run under xvfb-run";
  OpenWindow(kGo);
  ClassOnlineWindow* window = window_.data();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(x_input::WaitPlaced(window, 10000));
  const std::string native_before = screen_probe::NativeWidgets(window);
  ASSERT_NE(native_before, "") << "the lesson's video views have no native windows";

  DeviceDetectPopFormEx* popup = nullptr;
  ASSERT_TRUE(device_check_clicks::OpenCameraPage(window, &popup));
  EXPECT_EQ(screen_probe::NativeWidgets(window), native_before)
      << "the check made the lesson's widgets native";
  // The own view, whose picture the check has taken, says so.
  auto* own = window->findChild<QWidget*>("lb_headfront");
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen_probe::NearWhiteShare(own) < 0.5; }, 5000))
      << "the own camera view is an empty white box";
  EXPECT_EQ(screen_probe::Lines(screen_probe::Unreachable(popup, 4)), "");

  ASSERT_TRUE(device_check_clicks::Close(popup));
  EXPECT_EQ(screen_probe::NativeWidgets(window), native_before)
      << "the check left the lesson's widgets native";
  for (const char* name : {"lb_headback", "lb_headfront"})
    EXPECT_EQ(screen_probe::NativeAncestors(window->findChild<QWidget*>(name)), "") << name;
  EXPECT_EQ(screen_probe::MisplacedNativeWindows(window), "");
  EXPECT_EQ(screen_probe::Lines(screen_probe::Unreachable(window, 6)), "");
}

// A camera form inside painted-only parents: its views' native windows stay where the
// views are when a parent moves after they were made, and when the form moves too.
TEST(CameraFormScreenPlaceTest, TheViewsNativeWindowsFollowTheirParentsMoves) {
  ASSERT_TRUE(x_input::Available()) << "no X server with XTest: run under xvfb-run";
  QWidget window;
  window.resize(400, 300);
  auto* bar = new QFrame(&window);
  bar->setGeometry(0, 0, 200, 200);
  auto* form = new CustomCameraFormEx(160, 126, 60, 40, bar);
  form->setFixedSize(160, 126);
  window.show();
  ASSERT_TRUE(x_input::WaitPlaced(&window, 10000));
  ASSERT_NE(form->GetVideoWinId(), 0u);
  ASSERT_NE(form->GetOtherVideoWinId(), 0u);
  EXPECT_EQ(screen_probe::MisplacedNativeWindows(&window), "");
  bar->move(210, 90);
  EXPECT_EQ(screen_probe::MisplacedNativeWindows(&window), "");
  form->move(20, 30);
  EXPECT_EQ(screen_probe::MisplacedNativeWindows(&window), "");
  EXPECT_EQ(screen_probe::PixelsUnlikeOwnPaint(&window, QRect(0, 0, 200, 160)), 0);
}

}  // namespace
