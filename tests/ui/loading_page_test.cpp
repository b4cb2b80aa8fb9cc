/*
 * Drives the loading page and its spinner, the adapter that asks for the main loading display, and
 * the network outage page, on real widgets. The fixture installs a handler that records the
 * adapter's show and hide requests in a vector, so a test compares their order and number instead
 * of looking at a window. Timers follow a clock the test advances by hand, while painting still
 * needs the event loop to run.
 */
#include "ui/loading_page.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <vector>

#include "ui_loading_page.h"
#include "ui_net_outage_form.h"
#include "widget_test_util.h"

namespace {

class LoadingPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::SetUpUi();
    LoadingPageAdapter::SetMainLoadingHandler([this](bool show) { main_loading.push_back(show); });
  }
  // The handler captures the fixture, so it is taken out before the fixture dies; a later request
  // would otherwise write into a destroyed vector.
  void TearDown() override { LoadingPageAdapter::SetMainLoadingHandler(nullptr); }
  uitest::ManualClock clock_;
  std::vector<bool> main_loading;
};

TEST_F(LoadingPageTest, PageShowsSpinnerAndText) {
  QWidget host;
  host.resize(600, 400);
  LoadingPage page(&host);
  // The host is never shown, so isVisible() would be false throughout; isVisibleTo() tells whether
  // the page itself is hidden.
  EXPECT_FALSE(page.isVisibleTo(&host));
  EXPECT_EQ(page.form()->lb_text->text(), QString("加载中"));
  EXPECT_EQ(page.form()->widget->objectName(), QString("wid_9"));
  EXPECT_EQ(page.spinner()->size(), QSize(33, 33));
  const QSize before = page.size();
  page.ShowLoading(true, 0, 600);  // both sizes are needed to resize
  EXPECT_EQ(page.size(), before);
  EXPECT_TRUE(page.isVisibleTo(&host));
  EXPECT_TRUE(page.spinner()->IsRunning());
  page.ShowLoading(false);
  EXPECT_FALSE(page.isVisibleTo(&host));
  EXPECT_FALSE(page.spinner()->IsRunning());
  page.ShowLoading(true, 416, 395);
  EXPECT_EQ(page.size(), QSize(416, 395));
}

TEST_F(LoadingPageTest, SpinnerTurnsAtEveryPaintAndResumes) {
  RotatingFlower flower;
  flower.resize(33, 33);
  QImage canvas(33, 33, QImage::Format_ARGB32);
  // Painting itself moves the angle, 15 degrees at a time: 5 paints give 75, and 19 more reach
  // 360, which reads as 0.
  for (int i = 0; i < 5; ++i) flower.render(&canvas);
  EXPECT_EQ(flower.angle(), 75);
  for (int i = 0; i < 19; ++i) flower.render(&canvas);
  EXPECT_EQ(flower.angle(), 0);  // a full turn in 24 paints
  flower.Start();
  flower.Stop();
  flower.render(&canvas);
  EXPECT_EQ(flower.angle(), 15);  // resumes where it stopped
}

TEST_F(LoadingPageTest, SpinnerRepaintsEveryHundredMillisecondsWhileStarted) {
  RotatingFlower flower;
  flower.resize(33, 33);
  flower.show();
  ASSERT_TRUE(uitest::WaitUntil([&] { return flower.angle() != 0; }));  // first paint
  const int first = flower.angle();
  flower.Start();
  clock_.Advance(99);
  // The angle moves with the paint, not with the clock, so pending events are processed before it
  // is read.
  QApplication::processEvents();
  EXPECT_EQ(flower.angle(), first);
  clock_.Advance(1);
  QApplication::processEvents();
  EXPECT_EQ(flower.angle(), first + 15);
  flower.Stop();
  clock_.Advance(1000);
  QApplication::processEvents();
  EXPECT_EQ(flower.angle(), first + 15);
}

TEST_F(LoadingPageTest, AdapterCountsOneStopForManyStarts) {
  LoadingPageAdapter adapter;
  EXPECT_TRUE(adapter.IsStopped());
  adapter.StartLoading();
  adapter.StartLoading();
  EXPECT_FALSE(adapter.IsStopped());
  adapter.StopLoading();
  EXPECT_TRUE(adapter.IsStopped());
  adapter.StopLoading();
  // Two starts and two stops make one show and one hide; the repeated calls are silent.
  EXPECT_EQ(main_loading, (std::vector<bool>{true, false}));
}

TEST_F(LoadingPageTest, AdapterTimesOutAndHidesOnDestruction) {
  {
    LoadingPageAdapter adapter;
    adapter.StartLoading();
    clock_.Advance(LoadingPageAdapter::kTimeoutMs - 1);
    adapter.StartLoading();  // neither restarts the time-out nor counts
    EXPECT_FALSE(adapter.IsStopped());
    clock_.Advance(1);
    EXPECT_TRUE(adapter.IsStopped());
    adapter.StopLoading();  // nothing left to stop
  }
  EXPECT_EQ(main_loading, (std::vector<bool>{true, false}));
  main_loading.clear();
  {
    // Destroyed while still loading, the adapter has to send the hide itself, or the main display
    // would stay up.
    LoadingPageAdapter adapter;
    adapter.StartLoading();
  }
  EXPECT_EQ(main_loading, (std::vector<bool>{true, false}));
}

TEST_F(LoadingPageTest, NetOutagePageShowsPictureOverText) {
  QWidget host;
  NetOutageFormEx page(&host, L"网络连接已断开");
  page.show();
  QApplication::processEvents();
  EXPECT_EQ(page.size(), QSize(830, 610));
  EXPECT_EQ(page.objectName(), QString("wid_3"));
  EXPECT_EQ(page.form()->lb_text->text(), QString("网络连接已断开"));
  EXPECT_EQ(page.form()->lb_pic->size(), QSize(188, 134));
  EXPECT_LT(page.form()->lb_pic->geometry().bottom(), page.form()->lb_text->geometry().top());
  EXPECT_FALSE(page.isWindow());
}

}  // namespace
