#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "ui/after_first_paint.h"
#include "widget_test_util.h"

namespace {

// Delivers what is posted now, and what that posts in turn (the work is posted once its
// paint has ended).
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// A window with one child, which the work waits for.
struct Window {
  Window() {
    auto* layout = new QVBoxLayout(&top);
    child = new QLabel(QStringLiteral("页面"));
    layout->addWidget(child);
    top.resize(200, 100);
  }
  QWidget top;
  QLabel* child;
};

TEST(RunAfterFirstPaintTest, TheWorkRunsOnceAfterTheWidgetsFirstPaintAndNeverBefore) {
  uitest::SetUpUi();
  Window window;
  // Another window painting first does not count.
  QWidget other;
  other.resize(100, 100);
  other.show();
  int runs = 0;
  bool childPaintedFirst = false;
  RunAfterFirstPaint(window.child, [&] {
    ++runs;
    childPaintedFirst = window.child->isVisible();
  });
  ASSERT_TRUE(uitest::WaitUntil([&] { return other.isVisible(); }));
  other.repaint();
  Settle();
  EXPECT_EQ(runs, 0) << "ran before the widget was shown";

  window.top.show();
  ASSERT_TRUE(uitest::WaitUntil([&] { return runs == 1; }));
  EXPECT_TRUE(childPaintedFirst);
  // Later paints do not run it again.
  window.child->repaint();
  window.top.hide();
  window.top.show();
  window.child->repaint();
  Settle();
  EXPECT_EQ(runs, 1);
}

TEST(RunAfterFirstPaintTest, AWidgetGoneBeforeItsFirstPaintNeverRunsTheWork) {
  uitest::SetUpUi();
  int runs = 0;
  {
    Window window;
    RunAfterFirstPaint(window.child, [&] { ++runs; });
  }
  // A paint of another window after the first one died reaches no freed waiter.
  Window next;
  int nextRuns = 0;
  RunAfterFirstPaint(&next.top, [&] { ++nextRuns; });
  next.top.show();
  ASSERT_TRUE(uitest::WaitUntil([&] { return nextRuns == 1; }));
  EXPECT_EQ(runs, 0);
}

}  // namespace
