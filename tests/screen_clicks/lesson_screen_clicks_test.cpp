// The one-to-one lesson window on an X server, clicked as a person clicks it: through the
// server at the controls' screen points. It holds the two video views (the student's and
// the teacher's own camera), native windows of their own that the lesson's chat channel
// draws into: every button and input of the window still takes a press there, and the
// start button starts the lesson at the service.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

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

}  // namespace
