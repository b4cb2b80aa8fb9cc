// The head image against the local service double: real downloads through the
// API client's file fetcher, completed on task thread 3.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QImage>
#include <QLabel>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <future>
#include <vector>

#include "base/base_thread_manager.h"
#include "api/file_fetcher.h"
#include "common/gzip_file.h"
#include "common/meta_types.h"
#include "support/jpeg_segments.h"
#include "support/test_env.h"
#include "support/service_suite.h"
#include "ui/custom_head_form_ex.h"
#include "widget_test_util.h"

namespace {

// What the double serves: an honest head picture, and files a peer may name as his head
// that are no picture a head shows.
QString* served_folder = nullptr;

QByteArray Encoded(const QImage& picture, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, format);
  return bytes;
}

QByteArray Png(int width, int height, const QColor& color) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

// 43 bytes: one pixel drawn on a logical screen of 16000 x 16000.
QByteArray ScreenGif() {
  return QByteArray("GIF89a\x80\x3e\x80\x3e\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01"
                    "\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                    43);
}

// A compressed SVG of a modest declared size: what it draws, not its size, makes its cost.
std::string DrawingSvg() {
  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60'>";
  for (int i = 0; i < 200; ++i)
    svg += "<circle cx='30' cy='30' r='" + std::to_string(1 + i % 29) + "' fill='red'/>";
  return svg + "</svg>";
}

class HeadImageServiceTest : public testenv::ServiceDoubleThreadsSuite {
 protected:
  static void SetUpTestSuite() {
    served_folder = new QString(testenv::MakeTempDir("served_heads"));
    const auto write = [](const QString& name, const QByteArray& bytes) {
      QFile file(*served_folder + name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    };
    write("portrait.png", Png(60, 60, Qt::darkGreen));
    // Honest pictures of the formats a head by address does not take (the download check
    // knows PNG, BMP and JPEG), and a phone's photo taken on its side.
    QImage gif(60, 60, QImage::Format_Indexed8);
    gif.setColorTable({qRgb(0, 128, 0)});
    gif.fill(0);
    write("honest.gif", Encoded(gif, "GIF"));
    write("honest.ico", Encoded(QImage::fromData(Png(32, 32, Qt::darkGreen)), "ICO"));
    write("turned.jpg", jpegtest::OrientedQuarters(6, 300, 200));
    write("screen.gif", ScreenGif());
    const std::string svg = DrawingSvg();
    ASSERT_TRUE(WriteGzipFile((*served_folder + "drawing.svgz").toStdWString(), svg));
    StartServiceAndThreads({"--files", served_folder->toStdString()});
  }
  static void TearDownTestSuite() {
    ServiceDoubleThreadsSuite::TearDownTestSuite();
    delete served_folder;
    served_folder = nullptr;
  }
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    uitest::SetUpUi();
    static bool registered = (RegisterMetaTypes(), RegisterUiMetaTypes(), true);
    (void)registered;
    // Each test starts with no picture downloaded, also when the binary repeats them.
    const QString folder = QString::fromStdString(CustomHeadFormEx::HeadImageFolder());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
  }
  // Loads the URL into the widget and waits for the callback's path.
  static std::wstring Load(CustomHeadFormEx& head, const std::string& url) {
    auto result = std::make_shared<std::vector<std::wstring>>();
    head.LoadHeadImage(url, [result](std::wstring path) { result->push_back(path); });
    EXPECT_TRUE(uitest::WaitUntil([&] { return !result->empty(); }, std::chrono::seconds(15)));
    return result->empty() ? L"<no answer>" : result->front();
  }
};

TEST_F(HeadImageServiceTest, DownloadsTheSizedPictureOnceAndShowsIt) {
  CustomHeadFormEx head(52, 52, false);
  const std::wstring path = Load(head, Service().FileUrl("portrait.png"));
  ASSERT_FALSE(path.empty());
  const QFileInfo file(QString::fromStdWString(path));
  EXPECT_TRUE(file.isFile());
  EXPECT_EQ(file.fileName(), QString("portrait.png"));
  EXPECT_EQ(file.absolutePath() + "/",
            QString::fromStdString(CustomHeadFormEx::HeadImageFolder()));
  EXPECT_EQ(head.head_path(), path);
  const Json::Value requests = Service().Requests("/files/portrait.png");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["query"].asString(), "imageView2/2/w/300");

  // The same URL again: the complete file is used, without a request.
  CustomHeadFormEx other(52, 52, false);
  EXPECT_EQ(Load(other, Service().FileUrl("portrait.png")), path);
  EXPECT_EQ(Service().Requests("/files/portrait.png").size(), 1u);
}

// A list of students sharing one picture: one download into one file, and every head
// shows it.
TEST_F(HeadImageServiceTest, HeadsAskingForOnePictureAtOnceShareOneDownload) {
  std::vector<std::unique_ptr<CustomHeadFormEx>> heads;
  auto paths = std::make_shared<std::vector<std::wstring>>();
  for (int i = 0; i < 40; ++i) {
    heads.push_back(std::make_unique<CustomHeadFormEx>(52, 52, false));
    heads.back()->LoadHeadImage(Service().FileUrl("portrait.png"),
                                [paths](std::wstring path) { paths->push_back(path); });
  }
  ASSERT_TRUE(uitest::WaitUntil([&] { return paths->size() == heads.size(); },
                                std::chrono::seconds(15)));
  for (const std::wstring& path : *paths) {
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(path, paths->front());
  }
  EXPECT_EQ(Service().Requests("/files/portrait.png").size(), 1u);
  for (const auto& head : heads) EXPECT_EQ(head->head_path(), paths->front());
}

TEST_F(HeadImageServiceTest, FailedDownloadKeepsThePicture) {
  CustomHeadFormEx head(52, 52, true);
  EXPECT_EQ(Load(head, Service().FileUrl("no-such-portrait.png")), std::wstring());
  EXPECT_EQ(head.head_path(), std::wstring(CustomHeadFormEx::kDefaultTeacherHead));
}

TEST_F(HeadImageServiceTest, NoDownloadWithoutAnApplicationDataFolder) {
  // The data folder cannot be made (its parent is a file): the fetch fails instead
  // of downloading into the working folder.
  const QString base = QDir::temp().filePath("kmv_head_nofolder_" + QString::number(getpid()));
  QDir(base).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(base + "/cwd"));
  QFile blocker(base + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QByteArray saved_home = qgetenv("XDG_DATA_HOME");
  const QString saved_cwd = QDir::currentPath();
  qputenv("XDG_DATA_HOME", (base + "/file/data").toUtf8());
  QDir::setCurrent(base + "/cwd");
  CustomHeadFormEx head(52, 52, true);
  const std::wstring path = Load(head, Service().FileUrl("portrait.png"));
  QDir::setCurrent(saved_cwd);
  qputenv("XDG_DATA_HOME", saved_home);
  EXPECT_EQ(path, std::wstring());
  EXPECT_EQ(QDir(base + "/cwd").entryList(QDir::Files), QStringList());
  EXPECT_EQ(Service().Requests("/files/portrait.png").size(), 0u);
  QDir(base).removeRecursively();
}

// Runs an empty task on task thread 3 and waits for it: whatever ran there before has
// ended, and what it posted has been queued.
void AfterThread3() {
  std::promise<void> ran;
  ASSERT_TRUE(PostTask(kThreadUiHelper, [&] { ran.set_value(); }));
  ran.get_future().wait();
}

// Heads of a peer who names as his head a file that is no picture a head shows: a GIF
// whose one pixel lies on a screen of 16000 x 16000, a compressed SVG. The heads of a batch
// ask once, the file is checked as a picture (never on the UI thread) and refused before any
// decoder reads it: every head keeps its default, and the file does not stay. A head
// naming the honest picture beside them shows it.
TEST_F(HeadImageServiceTest, AHeadThatIsNoPictureKeepsTheDefaultAndAsksOnce) {
  uitest::ManualClock clock;
  const QString folder = QString::fromStdString(CustomHeadFormEx::HeadImageFolder());
  const std::wstring standard = CustomHeadFormEx::kDefaultStudentHead;
  for (const char* served : {"screen.gif", "drawing.svgz"}) {
    for (const bool in_folder : {false, true}) {
      const std::string label = std::string(served) + (in_folder ? " (in the folder)" : "");
      ASSERT_TRUE(Service().Reset());
      if (in_folder) {
        // Found there from an earlier run: looked at before it is used.
        ASSERT_TRUE(QFile::copy(*served_folder + served, folder + served)) << label;
      }
      const int64_t ui_checks = FileFetcher::ImageChecksOnThisThread();
      std::vector<std::unique_ptr<CustomHeadFormEx>> heads;
      for (int i = 0; i < 20; ++i) {
        heads.push_back(std::make_unique<CustomHeadFormEx>(52, 52, false));
        heads.back()->SetHeadImageUrl(Service().FileUrl(served));
        heads.back()->show();
      }
      CustomHeadFormEx honest(52, 52, false);
      honest.SetHeadImageUrl(Service().FileUrl("portrait.png"));
      // Downloaded (again), refused and removed; the second look 2 s later comes with the
      // clock.
      EXPECT_TRUE(uitest::WaitUntil([&] {
        clock.Advance(500);
        return Service().Requests(std::string("/files/") + served).size() == 1 &&
               !QFileInfo::exists(folder + served) &&
               honest.head_path() != standard;
      }, std::chrono::seconds(20))) << label;
      AfterThread3();
      AfterThread3();
      uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(0));
      EXPECT_EQ(FileFetcher::ImageChecksOnThisThread(), ui_checks) << label;
      for (const auto& head : heads) EXPECT_EQ(head->head_path(), standard) << label;
      // What is shown is the default's picture.
      heads.front()->grab();
      CustomHeadFormEx plain(52, 52, false);
      plain.grab();
      EXPECT_EQ(heads.front()->head_label()->pixmap(Qt::ReturnByValue).toImage(),
                plain.head_label()->pixmap(Qt::ReturnByValue).toImage())
          << label;
      EXPECT_EQ(Service().Requests(std::string("/files/") + served).size(), 1u) << label;
      EXPECT_EQ(honest.head_path(), (folder + "portrait.png").toStdWString()) << label;
    }
  }
}


// The formats a head by address takes are the download check's three: an honest GIF or
// icon of a head keeps the default head, after the one second look.
TEST_F(HeadImageServiceTest, HonestGifAndIconHeadsKeepTheDefault) {
  uitest::ManualClock clock;
  const std::wstring standard = CustomHeadFormEx::kDefaultStudentHead;
  for (const char* served : {"honest.gif", "honest.ico"}) {
    SCOPED_TRACE(served);
    CustomHeadFormEx head(52, 52, false);
    auto result = std::make_shared<std::vector<std::wstring>>();
    head.LoadHeadImage(Service().FileUrl(served),
                       [result](std::wstring path) { result->push_back(path); });
    EXPECT_TRUE(uitest::WaitUntil([&] {
      clock.Advance(500);
      return !result->empty();
    }, std::chrono::seconds(20)));
    ASSERT_EQ(result->size(), 1u);
    EXPECT_EQ(result->front(), std::wstring());
    EXPECT_EQ(head.head_path(), standard);
  }
}

// A head whose photo was taken on its side shows it upright: the head is the top left of
// the picture scaled to cover it, red at its top left, green at its top right.
TEST_F(HeadImageServiceTest, APhotoOnItsSideShowsUpright) {
  CustomHeadFormEx head(52, 52, false);
  const std::wstring path = Load(head, Service().FileUrl("turned.jpg"));
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(head.head_path(), path);
  head.grab();
  const QImage shown = head.head_label()->pixmap(Qt::ReturnByValue).toImage();
  ASSERT_FALSE(shown.isNull());
  const QSize side = shown.size();
  // 300 x 200 scaled to cover the square: 78 x 52 of it at 52 x 52, so its top half.
  const auto near = [](const QColor& seen, QRgb meant) {
    return std::abs(seen.red() - qRed(meant)) < 50 && std::abs(seen.green() - qGreen(meant)) < 50 &&
           std::abs(seen.blue() - qBlue(meant)) < 50;
  };
  EXPECT_TRUE(near(shown.pixelColor(side.width() / 4, side.height() / 4),
                   jpegtest::QuarterColour(false, false)));
  EXPECT_TRUE(near(shown.pixelColor(side.width() * 7 / 8, side.height() / 4),
                   jpegtest::QuarterColour(true, false)));
  EXPECT_TRUE(near(shown.pixelColor(side.width() / 4, side.height() * 7 / 8),
                   jpegtest::QuarterColour(false, true)));
}

}  // namespace
