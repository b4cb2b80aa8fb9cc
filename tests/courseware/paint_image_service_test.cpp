// The page picture downloaded for real: the API client's file fetcher against the
// local service double, completed on task thread 3 and handed to the page through
// its queued signal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "courseware/whiteboard/paint_image.h"
#include "support/service_suite.h"
#include "support/test_env.h"

namespace {

// Runs a page's download end to end, once for a picture the service has and once for one it lacks.
// Each test gives the page its folder and URL before showing it, then waits with a 20 second
// limit, because the result arrives asynchronously.
class PaintImageServiceTest : public testenv::ServiceDoubleThreadsSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtService();
    folder_ = testenv::MakeTempDir(QStringLiteral("pages"));
  }

  QString folder_;
};

TEST_F(PaintImageServiceTest, ShownPageDownloadsAndShowsItsPicture) {
  PaintImage page(400, 300, 0, false, 0, 0, 0, false);
  page.SetFolder(folder_.toStdWString());
  page.SetUrl(Service().FileUrl("portrait.png"));
  page.ShowPage(true);
  ASSERT_TRUE(testenv::SpinUntil([&] { return page.IsReady(); }, std::chrono::seconds(20)));
  const QFileInfo file(QString::fromStdWString(page.GetLocalPath()));
  EXPECT_TRUE(file.isFile());
  // absolutePath() has no trailing slash while folder_ ends in one, so the slash is added before
  // comparing.
  EXPECT_EQ(file.absolutePath() + "/", folder_);
  EXPECT_TRUE(file.fileName().startsWith("pic_")) << file.fileName().toStdString();
  EXPECT_FALSE(page.TakePageImage().isNull());
  EXPECT_EQ(Service().Requests("/files/portrait.png").size(), 1u);
}

TEST_F(PaintImageServiceTest, MissingPictureLeavesThePageWaitingWithoutAFile) {
  PaintImage page(400, 300, 0, false, 0, 0, 0, false);
  page.SetFolder(folder_.toStdWString());
  page.SetUrl(Service().FileUrl("no-such-picture.png"));
  page.ShowPage(true);
  // IsReady() stays false when the picture is missing, so the wait is on the service's request
  // count instead.
  ASSERT_TRUE(testenv::SpinUntil(
      [&] { return Service().Requests("/files/no-such-picture.png").size() == 1u; },
      std::chrono::seconds(20)));
  EXPECT_FALSE(page.IsReady());
  EXPECT_TRUE(page.GetLocalPath().empty());
  // Hiding and showing again would be the occasion for a retry; the count staying at 1 shows the
  // page made none.
  page.ShowPage(false);
  page.ShowPage(true);
  EXPECT_EQ(Service().Requests("/files/no-such-picture.png").size(), 1u) << "no second try";
}

}  // namespace
