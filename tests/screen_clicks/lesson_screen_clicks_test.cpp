// The one-to-one lesson window on an X server, clicked as a person clicks it: through the
// server at the controls' screen points. It holds the two video views (the student's and
// the teacher's own camera), native windows of their own that the lesson's chat channel
// draws into: every button and input of the window still takes a press there, and the
// start button starts the lesson at the service.
#include <gtest/gtest.h>

#include <QFrame>
#include <QPushButton>
#include <QTest>

#include "lesson/forms/custom_camera_form_ex.h"
#include "lesson/lesson_window_fixture.h"
#include "screen_clicks/screen_probe.h"
#include "testing/app/x_input.h"

namespace {

class LessonScreenClicksTest : public LessonWindowFixture {};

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
  EXPECT_EQ(screen_probe::Lines(screen_probe::Unreachable(window, 6)), "");

  auto* start = window->findChild<QPushButton*>("btn_start");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(x_input::ClickWidget(start));
  EXPECT_TRUE(WaitFor([] { return RequestsTo("/course/external/online/start").size() == 1u; }))
      << "the start button's click never reached the service";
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
