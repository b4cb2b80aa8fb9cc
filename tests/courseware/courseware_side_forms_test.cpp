// The courseware page item of the panel and the upload progress window.

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <limits>

#include "courseware/class_online_wb_item_form_ex.h"
#include "courseware/upload_progress_window.h"

namespace {
// A sized QImage starts with undefined pixels, so the fill gives it known content.
QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  return image;
}

TEST(CoursewarePageItemTest, NumberIsTheIndexPlusOne) {
  for (int index : {0, 9}) {
    ClassOnlineWBItemFormEx item(index, 1, "");
    EXPECT_EQ(item.number_label()->text(), QString::number(index + 1));
    EXPECT_EQ(item.number_label()->objectName(), "lb_text_64");
  }
}

TEST(CoursewarePageItemTest, ThumbnailsOver100PixelsAreStretchedTo100By75) {
  // One side over 100 is enough to trigger the stretch, and the proportions are not kept: 101x40
  // and 40x101 both become 100x75. Exactly 100x100 is still within the limit and stays as it is.
  const struct {
    QSize in;
    QSize shown;
  } cases[] = {{{400, 300}, {100, 75}}, {{101, 40}, {100, 75}}, {{40, 101}, {100, 75}},
               {{100, 100}, {100, 100}}, {{80, 60}, {80, 60}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.width() << "x" << c.in.height());
    ClassOnlineWBItemFormEx item(0, 1, "page_key");
    item.SetThumbnail(Picture(c.in.width(), c.in.height()));
    ASSERT_FALSE(item.thumbnail_label()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(item.thumbnail_label()->pixmap(Qt::ReturnByValue).size(), c.shown);
  }
}

TEST(CoursewarePageItemTest, EmptyPicturesKeepTheThumbnailShown) {
  ClassOnlineWBItemFormEx item(3, 1, "");
  item.SetThumbnail(QImage());
  EXPECT_TRUE(item.thumbnail_label()->pixmap(Qt::ReturnByValue).isNull());
  item.SetThumbnail(Picture(80, 60));
  item.SetThumbnail(QImage());
  // A QImage with zero width is null too, so this takes the same path as the default one and must
  // leave the 80x60 picture in place.
  item.SetThumbnail(QImage(0, 10, QImage::Format_RGB32));
  EXPECT_EQ(item.thumbnail_label()->pixmap(Qt::ReturnByValue).size(), QSize(80, 60));
}

// The window under test is shared by the whole process, so the destructor closes it after each
// test. Otherwise the next test would start with a window already open and an old value on its
// bar.
class UploadProgressWindowTest : public ::testing::Test {
 protected:
  ~UploadProgressWindowTest() override {
    CloseUploadProgressWindow();
    // No event loop runs between tests, so deferred deletions have to be delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

TEST_F(UploadProgressWindowTest, OneWindowAtATimeKeepsItsValue) {
  EXPECT_EQ(GetUploadProgressWindow(), nullptr);
  CloseUploadProgressWindow();  // nothing open: nothing happens
  ShowUploadProgressWindow();
  UploadProgressWindow* window = GetUploadProgressWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("上传进度"));
  EXPECT_EQ(window->progress_bar()->value(), 0);
  // The bar holds whole numbers and the fraction is cut off, not rounded: 42.9 shows as 42.
  window->SetProgress(42.9);
  ShowUploadProgressWindow();
  EXPECT_EQ(GetUploadProgressWindow(), window);
  EXPECT_EQ(window->progress_bar()->value(), 42);
}

// 99.9999998 is 2e-7 short of 100 and stays open; 99.99999995 is 5e-8 short and closes, although
// the truncated bar still reads 99.
TEST_F(UploadProgressWindowTest, ClosesWithin1e7Of100) {
  const struct {
    double percent;
    int shown;
    bool closes;
  } cases[] = {{42.9, 42, false}, {99.9999998, 99, false}, {99.99999995, 99, true}, {100.0, 100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    ShowUploadProgressWindow();
    // The guarded pointer turns null on deletion. Closing only schedules that, so the bar can
    // still be read below until the deferred deletes are delivered.
    QPointer<UploadProgressWindow> window = GetUploadProgressWindow();
    ASSERT_FALSE(window.isNull());
    window->SetProgress(c.percent);
    EXPECT_EQ(window->progress_bar()->value(), c.shown);
    EXPECT_EQ(GetUploadProgressWindow() == nullptr, c.closes);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.isNull(), c.closes);
  }
  // A new window after a close starts again at 0.
  CloseUploadProgressWindow();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ShowUploadProgressWindow();
  EXPECT_EQ(GetUploadProgressWindow()->progress_bar()->value(), 0);
}

TEST_F(UploadProgressWindowTest, OutOfRangeProgressStaysOnTheBar) {
  ShowUploadProgressWindow();
  UploadProgressWindow* window = GetUploadProgressWindow();
  // Converting NaN to an integer is undefined, so it has to be caught before the value reaches the
  // bar.
  window->SetProgress(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(window->progress_bar()->value(), 0);
  window->SetProgress(-5);
  EXPECT_EQ(window->progress_bar()->value(), 0);
  window->SetProgress(250);
  EXPECT_EQ(window->progress_bar()->value(), 100);
  // 250 fills the bar but does not close the window: closing depends on being close to 100, not on
  // reaching or passing it.
  EXPECT_NE(GetUploadProgressWindow(), nullptr);
}

}  // namespace
