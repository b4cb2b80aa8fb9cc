#include "courseware/whiteboard/paint_image.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/picture_file.h"
#include "support/hostile_pictures.h"
#include "support/jpeg_segments.h"
#include "support/test_env.h"
#include "support/inflate_count.h"
#include "support/resident_peak.h"
#include "support/wait_for.h"

namespace {

struct FetchCall {
  std::string url, folder, name;
  std::function<void(std::string)> done;
};

// Every download goes to a recorder that the test completes by hand.
class PaintImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testenv::MakeTempDir(QStringLiteral("page"));
    PaintImageProxy::SetFetchForTesting(
        [this](const std::string& url, const std::string& folder, const std::string& name,
               std::function<void(std::string)> done) {
          fetches_.push_back({url, folder, name, std::move(done)});
        });
  }
  void TearDown() override { PaintImageProxy::SetFetchForTesting(nullptr); }

  std::wstring Picture(const QString& name, int w, int h, const QColor& colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder_ + name;
    EXPECT_TRUE(image.save(path, "PNG"));
    return path.toStdWString();
  }

  // Loads the picture and waits for its decode, which runs off the UI thread.
  static void Load(PaintImage& page, const std::wstring& path) {
    page.LoadPicture(path);
    ASSERT_TRUE(testenv::SpinUntil([&] { return !page.IsDecoding(); }));
  }

  QString folder_;
  std::vector<FetchCall> fetches_;
};

TEST_F(PaintImageTest, PictureIsFittedAndOptionallyCentred) {
  struct Case {
    int w, h;
    bool centred;
    int first_red_row, last_red_row;
  };
  const Case cases[] = {
      {1600, 1200, true, 0, 299},
      {1600, 800, true, 50, 249},
      {1600, 800, false, 0, 199},
  };
  for (const Case& c : cases) {
    PaintImage page(400, 300, 0, false, 0, 0, 0, false);
    page.SetCentred(c.centred);
    page.ShowPage(true);
    Load(page, Picture("red.png", c.w, c.h, Qt::red));
    const QImage image = page.TakePageImage();
    ASSERT_EQ(image.size(), QSize(400, 300));
    for (int y = 0; y < 300; ++y) {
      const bool red = y >= c.first_red_row && y <= c.last_red_row;
      ASSERT_EQ(QColor(image.pixel(200, y)), red ? QColor(Qt::red) : QColor(Qt::white))
          << c.w << "x" << c.h << " centred " << c.centred << " row " << y;
    }
  }
}

TEST_F(PaintImageTest, LargePicturesAreReducedOnceBesideThePage) {
  PaintImage page(400, 300, 0, false, 0, 0, 0, false);
  page.SetFolder(folder_.toStdWString());
  page.ShowPage(true);
  Load(page, Picture("big.png", 3840, 2160, Qt::blue));
  const QString reduced = folder_ + "big_new.jpeg";
  EXPECT_EQ(QString::fromStdWString(page.GetLocalPath()), reduced);
  EXPECT_EQ(QImageReader(reduced).size(), QSize(1920, 1080));
  EXPECT_EQ(QImageReader(reduced).format(), QByteArray("jpeg"));

  // Wide but not tall enough: kept as it is.
  const std::wstring wide = Picture("wide.png", 3000, 1000, Qt::blue);
  Load(page, wide);
  EXPECT_EQ(page.GetLocalPath(), wide);
  EXPECT_FALSE(QFileInfo::exists(folder_ + "wide_new.jpeg"));
}

TEST_F(PaintImageTest, MissingFolderIsNotTaken) {
  PaintImage page(400, 300, 0, false, 0, 0, 0, false);
  page.SetFolder(folder_.toStdWString());
  page.SetFolder(L"/no/such/folder/");
  EXPECT_EQ(QString::fromStdWString(page.GetFolder()), folder_);
}

TEST_F(PaintImageTest, ShownPageDownloadsItsPictureOnce) {
  PaintImage page(400, 300, 0, false, 0, 0, 0, false);
  page.SetFolder(folder_.toStdWString());
  page.SetUrl("https://cdn.example/p/1.png");
  page.ShowPage(true);
  page.ShowPage(false);
  page.ShowPage(true);
  ASSERT_EQ(fetches_.size(), 1u);
  EXPECT_EQ(fetches_[0].url, "https://cdn.example/p/1.png");
  EXPECT_EQ(QString::fromStdString(fetches_[0].folder), folder_);
  EXPECT_EQ(fetches_[0].name.rfind("pic_", 0), 0u);
  EXPECT_FALSE(page.IsReady()) << "the page waits for its picture";

  // A failed download changes nothing and is not tried again by this page.
  fetches_[0].done("");
  QCoreApplication::processEvents();
  EXPECT_TRUE(page.GetLocalPath().empty());
  page.ShowPage(false);
  page.ShowPage(true);
  EXPECT_EQ(fetches_.size(), 1u);
}

TEST_F(PaintImageTest, DownloadedPictureIsShownWhenItArrives) {
  PaintImage page(400, 300, 0, false, 0, 0, 0, false);
  page.SetFolder(folder_.toStdWString());
  page.SetUrl("http://cdn.example/p/2.png");
  page.ShowPage(true);
  ASSERT_EQ(fetches_.size(), 1u);
  const std::wstring file = Picture("pic_2", 40, 30, Qt::green);
  // The fetcher completes on another thread: the page hears of it through a queued signal.
  std::thread([&] { fetches_[0].done(QString::fromStdWString(file).toStdString()); }).join();
  ASSERT_TRUE(testenv::SpinUntil([&] { return page.IsReady(); }));
  EXPECT_EQ(page.GetLocalPath(), file);
  EXPECT_EQ(QColor(page.TakePageImage().pixel(10, 10)), QColor(Qt::green));
}

TEST_F(PaintImageTest, DownloadEndingAfterThePageIsGoneDoesNothing) {
  auto page = std::make_unique<PaintImage>(400, 300, 0, false, 0, 0, 0, false);
  page->SetFolder(folder_.toStdWString());
  page->SetUrl("https://cdn.example/p/3.png");
  page->ShowPage(true);
  ASSERT_EQ(fetches_.size(), 1u);
  page.reset();
  fetches_[0].done(QString(folder_ + "late.png").toStdString());
  QCoreApplication::processEvents();
}

TEST_F(PaintImageTest, OnlyWebUrlsAreDownloaded) {
  for (const char* url : {"file:///etc/passwd", "ftp://cdn.example/1.png", "javascript:x",
                          "https://", "/local/1.png", "http//cdn/1.png"}) {
    PaintImage page(400, 300, 0, false, 0, 0, 0, false);
    page.SetFolder(folder_.toStdWString());
    page.SetUrl(url);
    EXPECT_TRUE(page.GetUrl().empty()) << url;
    page.ShowPage(true);
  }
  EXPECT_TRUE(fetches_.empty());
}

TEST_F(PaintImageTest, PageWithoutPictureShowsTextAndCaptionOnWhite) {
  PaintImage page(400, 300, 0, false, 0, 0, 0, false);
  page.ShowPage(true);
  page.SetText(L"点击添加图片");
  page.SetCaption(L"老师上传");
  ASSERT_TRUE(page.IsReady());
  const QImage image = page.TakePageImage();
  EXPECT_FALSE(page.IsPageModified());
  EXPECT_EQ(QColor(image.pixel(5, 290)), QColor(Qt::white));
  auto inked = [&](const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (QColor(image.pixel(x, y)) != QColor(Qt::white)) return true;
    return false;
  };
  EXPECT_TRUE(inked(QRect(100, 130, 200, 40))) << "text in the middle";
  EXPECT_TRUE(inked(QRect(300, 5, 94, 25))) << "caption at the top right";
  EXPECT_FALSE(inked(QRect(0, 5, 150, 25)));
}

TEST_F(PaintImageTest, HidingReleasesTheImage) {
  PaintImage page(400, 300, 0, false, 0, 0, 0, false);
  page.ShowPage(true);
  ASSERT_TRUE(page.IsPageModified());
  page.ShowPage(false);
  EXPECT_TRUE(page.TakePageImage().isNull());
  EXPECT_TRUE(page.IsPageModified()) << "nothing was taken";
}

TEST_F(PaintImageTest, UnreadablePictureIsNotTaken) {
  const QString path = folder_ + "broken.png";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\x89PNG\r\n\x1a\n not really");
  file.close();
  PaintImage page(400, 300, 0, false, 0, 0, 0, false);
  page.ShowPage(true);
  Load(page, path.toStdWString());
  EXPECT_TRUE(page.GetLocalPath().empty());
}

// A page's picture from outside is decoded off the UI thread at the size the page shows it,
// when shown and at every resize; the UI thread only composes the decoded result. A file
// the intake refuses leaves the page white (its placeholder) and is not taken.
TEST_F(PaintImageTest, PagePicturesAreDecodedOffTheUiThreadAtTheSizeShown) {
  const QByteArray progressive = hostile::SlideJpeg(1920, 1080);
  const struct {
    const char* name;
    QByteArray bytes;
    bool shown;
  } cases[] = {
      {"progressive.jpg", progressive, true},
      {"repeated_scans.jpg", hostile::RepeatLastScan(progressive, 1000), false},
      {"compressed_text.png", hostile::RedPng(1920, 1080, hostile::CompressedText(50, 8 << 20)),
       true},
      {"deep.png", hostile::Png(8192, 8192, 16, 6, QByteArray("\x00\x00\x00\x00\xFF\x00\xFF\xFF", 8)),
       true},
      {"gif_screen.gif", hostile::Gif(16000, 16000, 1), false},
      {"svgz.svgz", hostile::Svg(16000, true), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = hostile::Write(folder_ + c.name, c.bytes);
    ASSERT_FALSE(path.isEmpty());
    PaintImage page(480, 270, 0, false, 0, 0, 0, false);
    page.SetFolder(folder_.toStdWString());
    page.ShowPage(true);
    const int64_t decodes = LargePictureDecodesOnThisThread();
    for (const QSize size : {QSize(480, 270), QSize(960, 540)}) {
      if (size != page.GetPageSize()) page.Resize(size.width(), size.height());
      else page.LoadPicture(path.toStdWString());
      // A refused picture is not taken: a resize has nothing to decode again.
      if (c.shown || size == QSize(480, 270)) {
        EXPECT_TRUE(page.IsDecoding());
      }
      ASSERT_TRUE(testenv::SpinUntil([&] { return !page.IsDecoding(); }, std::chrono::seconds(60)));
      ASSERT_TRUE(page.IsReady());
      const QImage image = page.TakePageImage();
      ASSERT_EQ(image.size(), size);
      const QColor middle(image.pixel(size.width() / 2, size.height() / 2));
      if (c.shown) {
        EXPECT_NE(middle, QColor(Qt::white));
        EXPECT_FALSE(page.GetLocalPath().empty());
      } else {
        EXPECT_EQ(middle, QColor(Qt::white));
        EXPECT_TRUE(page.GetLocalPath().empty());
      }
    }
    EXPECT_EQ(LargePictureDecodesOnThisThread(), decodes) << "decoded on the UI thread";
  }
}


// A photo taken on its side or upside down shows upright on its page; whether it is
// reduced is judged by its upright size, and the reduced copy is upright (it carries no
// orientation).
TEST_F(PaintImageTest, PhotosShowUprightAndAreReducedByTheirUprightSize) {
  for (const int orientation : {3, 6, 8, 7}) {
    SCOPED_TRACE(orientation);
    PaintImage page(400, 300, 0, false, 0, 0, 0, false);
    page.SetFolder(folder_.toStdWString());
    page.ShowPage(true);
    const QString path = hostile::Write(folder_ + QString("o%1.jpg").arg(orientation),
                                        jpegtest::OrientedQuarters(orientation, 300, 200));
    Load(page, path.toStdWString());
    // 300 x 200 fitted into 400 x 300: 400 x 266 at the top left.
    EXPECT_TRUE(jpegtest::ShowsQuartersUpright(page.TakePageImage().copy(0, 0, 400, 266)));
  }
  const struct {
    int orientation, width, height;  // upright
    bool reduced;
  } cases[] = {
      {1, 2400, 1200, true},
      {8, 2400, 1200, true},   // stored 1200 x 2400
      {6, 1200, 2400, false},  // stored 2400 x 1200, but 1200 wide upright
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    PaintImage page(400, 300, 0, false, 0, 0, 0, false);
    page.SetFolder(folder_.toStdWString());
    page.ShowPage(true);
    const QString name = QString("large%1").arg(c.orientation);
    const QString path = hostile::Write(folder_ + name + ".jpg",
                                        jpegtest::OrientedQuarters(c.orientation, c.width, c.height));
    Load(page, path.toStdWString());
    const QString reduced = folder_ + name + "_new.jpeg";
    EXPECT_EQ(QFileInfo::exists(reduced), c.reduced);
    if (c.reduced) {
      EXPECT_EQ(QString::fromStdWString(page.GetLocalPath()), reduced);
      EXPECT_EQ(QImageReader(reduced).size(), QSize(1920, 960));
      EXPECT_TRUE(jpegtest::ShowsQuartersUpright(QImage(reduced)));
    } else {
      EXPECT_EQ(QString::fromStdWString(page.GetLocalPath()), path);
    }
  }
}

// A page's picture whose pixel data goes on past its rows with 64 MiB more shows at the
// page's size and after a resize, its decodes inflating the picture's rows and nothing
// past them (without the bound, 64 MiB at every decode).
TEST_F(PaintImageTest, APictureWhoseDataGoesOnPastItsRowsCostsOnlyItsRows) {
  const QString path = hostile::Write(
      folder_ + "bomb.png", hostile::PngBomb(160, 90, 8, 2, QByteArray("\xFF\x00\x00", 3), 64 << 20));
  ASSERT_FALSE(path.isEmpty());
  PaintImage page(480, 270, 0, false, 0, 0, 0, false);
  page.SetFolder(folder_.toStdWString());
  page.ShowPage(true);
  const int64_t before = testenv::InflatedBytes();
  for (const QSize size : {QSize(480, 270), QSize(960, 540)}) {
    if (size != page.GetPageSize()) page.Resize(size.width(), size.height());
    else page.LoadPicture(path.toStdWString());
    ASSERT_WAIT_TRUE(!page.IsDecoding(), 60000);
    ASSERT_TRUE(page.IsReady());
    const QImage image = page.TakePageImage();
    ASSERT_EQ(image.size(), size);
    EXPECT_EQ(QColor(image.pixel(size.width() / 2, size.height() / 2)), QColor(Qt::red));
  }
  // 160 x 90 rows are 42 KiB a decode.
  EXPECT_LT(testenv::InflatedBytes() - before, 1 << 20);
}

// An 8192 x 8192 picture on a 1920 x 1080 page is decoded into the size it is shown at, a
// row at a time: the page's peak is the picture shown, its reduced copy and the page, not
// the 256 MiB of the whole picture.
TEST_F(PaintImageTest, ALargePictureTakesTheMemoryOfThePictureShown) {
  const QString path =
      hostile::Write(folder_ + "large.png", hostile::Png(8192, 8192, 8, 6, QByteArray("\x10\x80\xF0\xFF", 4)));
  ASSERT_FALSE(path.isEmpty());
  PaintImage page(1920, 1080, 0, false, 0, 0, 0, false);
  page.SetFolder(folder_.toStdWString());
  page.ShowPage(true);
  ASSERT_WAIT_TRUE(!page.IsDecoding(), 60000);
  if (!testenv::ResetResidentPeak()) GTEST_SKIP() << "no resident high-water mark";
  const int64_t before = testenv::ResidentBytes();
  page.LoadPicture(path.toStdWString());
  ASSERT_WAIT_TRUE(!page.IsDecoding(), 60000);
  ASSERT_TRUE(page.IsReady());
  const QImage image = page.TakePageImage();
  const int64_t peak = testenv::ResidentPeakBytes() - before;
  ASSERT_EQ(image.size(), QSize(1920, 1080));
  EXPECT_EQ(QColor(image.pixel(540, 540)), QColor(0x10, 0x80, 0xF0));
  EXPECT_NE(page.GetLocalPath().find(L"_new.jpeg"), std::wstring::npos) << "not reduced";
  const int64_t shown = 1080LL * 1080 * 4;
  EXPECT_LE(peak, shown + (64LL << 20)) << "peak " << (peak >> 20) << " MiB";
}

}  // namespace
