#include "ui/custom_head_form_ex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/meta_types.h"
#include "common/picture_file.h"
#include "common/walk_jpeg_segments.h"
#include "support/declared_png.h"
#include "support/hostile_pictures.h"
#include "support/inflate_count.h"
#include "support/jpeg_segments.h"
#include "support/test_env.h"
#include "widget_test_util.h"

namespace {

// Stands in for the download service: records each request and completes it on a
// thread of its own, as the real one does.
class FetchDouble {
 public:
  struct Request {
    std::string url;
    std::string folder;
    bool image;
    std::function<void(std::string)> completion;
  };
  FetchDouble() {
    CustomHeadFormEx::SetFetchFunction([this](const std::string& url, const std::string& folder,
                                              std::function<void(std::string)> completion,
                                              bool image) {
      requests.push_back({url, folder, image, std::move(completion)});
      return 7;
    });
  }
  ~FetchDouble() {
    for (std::thread& t : threads) t.join();
    CustomHeadFormEx::SetFetchFunction(nullptr);
  }
  void Complete(size_t index, const std::string& path) {
    auto completion = requests.at(index).completion;
    threads.emplace_back([completion, path] { completion(path); });
    threads.back().join();
    threads.pop_back();
  }
  std::vector<Request> requests;
  std::vector<std::thread> threads;
};

class HeadImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::SetUpUi();
    static bool registered = (RegisterMetaTypes(), RegisterUiMetaTypes(), true);
    (void)registered;
  }
  // Paints the widget once and returns the composed head picture.
  static QImage Composed(CustomHeadFormEx& head) {
    head.grab();
    return head.head_label()->pixmap(Qt::ReturnByValue).toImage();
  }
  static QString SolidPng(const QColor& color, int size = 80) {
    const QString path = testenv::MakeTempDir("head") + "head.png";
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    image.save(path);
    return path;
  }
};

bool IsReddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 120 && qBlue(c) < 120; }

TEST_F(HeadImageTest, NewWidgetShowsTheDefaultAvatarOfItsKind) {
  for (bool teacher : {true, false}) {
    CustomHeadFormEx head(52, 52, teacher);
    EXPECT_EQ(head.size(), QSize(52, 52));
    const QImage composed = Composed(head);
    ASSERT_EQ(composed.size(), QSize(52, 52));
    QImage expected = QImage(QString::fromWCharArray(teacher ? CustomHeadFormEx::kDefaultTeacherHead
                                                             : CustomHeadFormEx::kDefaultStudentHead))
                          .scaled(52, 52, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The picture is drawn at the head's size, not scaled from its own: close, not equal.
    const QColor got = composed.pixelColor(26, 10);
    const QColor want = expected.pixelColor(26, 10);
    EXPECT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                  std::abs(got.blue() - want.blue()),
              24)
        << std::hex << got.rgb() << " " << want.rgb();
    // No mask: the corner is painted; no ring, no badge.
    EXPECT_EQ(qAlpha(composed.pixel(0, 0)), 255);
    EXPECT_FALSE(IsReddish(composed.pixel(45, 42)));
  }
}

TEST_F(HeadImageTest, MaskCutsAndRingAndMissingFilesFallBack) {
  CustomHeadFormEx head(52, 52, true);
  head.SetHeadImagePath(SolidPng(Qt::blue).toStdWString());
  head.SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  QImage composed = Composed(head);
  EXPECT_EQ(qAlpha(composed.pixel(0, 0)), 0);
  EXPECT_EQ(composed.pixelColor(26, 26), QColor(Qt::blue));

  head.SetBorder(2, Qt::green);
  composed = Composed(head);
  EXPECT_EQ(composed.pixelColor(1, 26).green(), 255);
  EXPECT_EQ(composed.pixelColor(26, 26), QColor(Qt::blue));

  head.SetBorder(0, Qt::green);
  head.SetMaskImage(L"/no/such/mask.png");  // left out
  head.SetHeadImagePath(L"/no/such/head.png");
  composed = Composed(head);
  EXPECT_EQ(head.head_path(), std::wstring(CustomHeadFormEx::kDefaultTeacherHead));
  EXPECT_EQ(qAlpha(composed.pixel(0, 0)), 255);
  EXPECT_NE(composed.pixelColor(1, 26).green(), 255);
}

// Decoded pictures are kept for the next composition, but a picture written anew under
// the same name (a fresh download of the head) is read anew.
TEST_F(HeadImageTest, APictureWrittenAnewUnderItsNameIsShownAnew) {
  const QString path = SolidPng(Qt::blue);
  CustomHeadFormEx first(52, 52, true), second(52, 52, false);
  for (CustomHeadFormEx* head : {&first, &second}) {
    head->SetHeadImagePath(path.toStdWString());
    EXPECT_EQ(Composed(*head).pixelColor(26, 26), QColor(Qt::blue));
  }
  QImage red(90, 90, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(path));
  first.SetHeadImagePath(path.toStdWString());
  EXPECT_EQ(Composed(first).pixelColor(26, 26), QColor(Qt::red));
}

TEST_F(HeadImageTest, UnreadBadgeByCount) {
  struct Case {
    int count;
    bool circle;    // the 14 x 14 circle at (38, 35)
    bool ellipse;   // the 18 x 14 ellipse at (34, 35), from 100 on 22 x 14 at (30, 35)
  } cases[] = {{0, false, false}, {-3, false, false}, {9, true, false},
               {10, false, true}, {99, false, true},  {100, false, true}};
  for (const Case& c : cases) {
    CustomHeadFormEx head(52, 52, false);
    head.SetHeadImagePath(SolidPng(Qt::white).toStdWString());
    head.SetUnreadCount(c.count);
    const QImage composed = Composed(head);
    // (39, 38) lies inside the circle's left edge only; (35, 42) only in the ellipse;
    // (31, 42) only in the wider ellipse of "99+", whose text covers the other two.
    const bool wide = c.count >= 100;
    if (!wide) {
      EXPECT_EQ(IsReddish(composed.pixel(39, 38)), c.circle || c.ellipse) << c.count;
      EXPECT_EQ(IsReddish(composed.pixel(35, 42)), c.ellipse) << c.count;
    }
    EXPECT_EQ(IsReddish(composed.pixel(31, 42)), wide) << c.count;
    if (c.circle || c.ellipse) {
      // White text lies on the badge.
      bool white = false;
      for (int y = 36; y < 49; ++y)
        for (int x = 36; x < 52; ++x) white |= composed.pixelColor(x, y) == QColor(Qt::white) &&
                                              IsReddish(composed.pixel(c.circle ? 45 : 36, 42));
      EXPECT_TRUE(white) << c.count;
    }
  }
}

// The box around the badge's white text.
QRect WhiteTextBox(const QImage& composed) {
  QRect box;
  for (int y = 30; y < composed.height(); ++y)
    for (int x = 26; x < composed.width(); ++x) {
      const QColor c = composed.pixelColor(x, y);
      if (c.red() > 230 && c.green() > 230 && c.blue() > 230) box |= QRect(x, y, 1, 1);
    }
  return box;
}

TEST_F(HeadImageTest, HundredAndMoreUnreadReadsAsNinetyNinePlus) {
  CustomHeadFormEx many(52, 52, false);
  many.SetHeadImagePath(SolidPng(Qt::black).toStdWString());
  many.SetUnreadCount(100);
  CustomHeadFormEx two_digits(52, 52, false);
  two_digits.SetHeadImagePath(SolidPng(Qt::black).toStdWString());
  two_digits.SetUnreadCount(99);
  const QRect text = WhiteTextBox(Composed(many));
  const QRect reference = WhiteTextBox(Composed(two_digits));
  // As tall as the digits of "99", and wider: three glyphs, not a dash of dots.
  EXPECT_GE(text.height(), reference.height() - 1) << text.height();
  EXPECT_GT(text.width(), reference.width()) << text.width();
  EXPECT_LE(text.right(), 51);  // inside the head
}

QByteArray TruncatedPng() {
  QImage image(80, 80, QImage::Format_ARGB32);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) image.setPixel(x, y, qRgb(x * 3, y * 3, (x * y) % 256));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.left(bytes.size() / 2);
}

TEST_F(HeadImageTest, AFileThatIsNoPictureShowsTheDefaultAndLeavesTheCache) {
  CustomHeadFormEx reference(52, 52, true);
  reference.SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  const QImage expected = Composed(reference);
  const QString cache = QString::fromStdString(CustomHeadFormEx::HeadImageFolder());
  ASSERT_FALSE(cache.isEmpty());
  ASSERT_TRUE(QDir().mkpath(cache));
  const QString elsewhere = testenv::MakeTempDir("own");
  const struct {
    const char* name;
    QByteArray bytes;
  } files[] = {{"error_page.png", "<html><body>502 Bad Gateway</body></html>"},
               {"truncated.png", TruncatedPng()},
               {"empty.png", QByteArray()},
               // More kept segments than any camera writes, which the decoder would take a
               // time of their number squared over.
               {"segment_flood.jpg",
                jpegtest::AfterStart(jpegtest::Encoded(60, 60),
                                     jpegtest::EmptySegments(0xFE, 4 * kMaxJpegKeptSegments))}};
  for (const auto& f : files) {
    for (const QString& folder : {cache, elsewhere}) {
      const QString path = folder + f.name;
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(f.bytes);
      file.close();
      CustomHeadFormEx head(52, 52, true);
      head.SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
      head.SetHeadImagePath(path.toStdWString());
      const QImage composed = Composed(head);
      EXPECT_EQ(head.head_path(), std::wstring(CustomHeadFormEx::kDefaultTeacherHead)) << f.name;
      // The default avatar, not the bare mask (a black disc).
      EXPECT_EQ(composed.pixel(26, 26), expected.pixel(26, 26)) << f.name;
      EXPECT_EQ(composed.pixel(26, 10), expected.pixel(26, 10)) << f.name;
      // Dropped from the cache, so the next fetch downloads it again; a file of the
      // caller's own stays.
      EXPECT_EQ(QFile::exists(path), folder == elsewhere) << f.name << " in " << folder.toStdString();
    }
  }
}

TEST_F(HeadImageTest, ADeliveredFileThatIsNoPictureIsAFailure) {
  FetchDouble fetch;
  CustomHeadFormEx head(52, 52, false);
  const QString good = SolidPng(Qt::red);
  head.SetHeadImagePath(good.toStdWString());
  std::vector<std::wstring> reported;
  head.LoadHeadImage("https://img.example.com/u/f6.png",
                     [&](std::wstring path) { reported.push_back(path); });
  const QString cache = QString::fromStdString(CustomHeadFormEx::HeadImageFolder());
  ASSERT_TRUE(QDir().mkpath(cache));
  const QString bad = cache + "f6.png";
  QFile file(bad);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<html>404</html>");
  file.close();
  fetch.Complete(0, bad.toStdString());
  ASSERT_TRUE(uitest::WaitUntil([&] { return !reported.empty(); }));
  EXPECT_EQ(reported[0], std::wstring());
  EXPECT_EQ(head.head_path(), good.toStdWString());
  EXPECT_FALSE(QFile::exists(bad));
}

TEST_F(HeadImageTest, BadgeImageEnlargesTheWidgetAndMovesTheHead) {
  CustomHeadFormEx head(40, 40, true);
  head.SetBadgeImage(L":/res/images/image_message/circle.svg", 5, 5, 5, 5);
  EXPECT_EQ(head.size(), QSize(50, 50));
  EXPECT_EQ(head.badge_label()->size(), QSize(50, 50));
  Composed(head);
  EXPECT_EQ(head.head_label()->pos(), QPoint(5, 5));
  EXPECT_EQ(head.click_button()->geometry(), QRect(0, 0, 40, 40));
  QSignalSpy clicked(&head, &CustomHeadFormEx::SignalHeadIsClicked);
  head.click_button()->click();
  EXPECT_EQ(clicked.count(), 1);
}

TEST_F(HeadImageTest, FetchesTheSizedPictureIntoTheFilesFolder) {
  FetchDouble fetch;
  CustomHeadFormEx head(52, 52, false);
  head.SetHeadImageUrl("");
  EXPECT_TRUE(fetch.requests.empty());
  head.SetHeadImageUrl("https://img.example.com/u/a1.png");
  head.LoadHeadImage("https://img.example.com/u/b2.png", [](std::wstring) {});
  ASSERT_EQ(fetch.requests.size(), 2u);
  EXPECT_EQ(fetch.requests[0].url, "https://img.example.com/u/a1.png?imageView2/2/w/300");
  // Only a complete picture will do: a head is a peer's picture either way.
  EXPECT_TRUE(fetch.requests[0].image);
  EXPECT_TRUE(fetch.requests[1].image);
  const std::string folder = fetch.requests[0].folder;
  EXPECT_EQ(folder, CustomHeadFormEx::HeadImageFolder());
  EXPECT_NE(folder.find("/Kalmorvend_tea/files/"), std::string::npos) << folder;
  EXPECT_EQ(folder.back(), '/');
}

TEST_F(HeadImageTest, DeliveredFileIsShownAndReported) {
  FetchDouble fetch;
  CustomHeadFormEx head(52, 52, false);
  std::vector<std::wstring> reported;
  head.LoadHeadImage("https://img.example.com/u/c3.png",
                     [&](std::wstring path) { reported.push_back(path); });
  const QString file = SolidPng(Qt::red);
  fetch.Complete(0, file.toStdString());
  ASSERT_TRUE(uitest::WaitUntil([&] { return !reported.empty(); }));
  EXPECT_EQ(reported[0], file.toStdWString());
  EXPECT_EQ(head.head_path(), file.toStdWString());
  EXPECT_EQ(Composed(head).pixelColor(26, 26), QColor(Qt::red));

  // A failed download keeps the picture and reports "".
  head.LoadHeadImage("https://img.example.com/u/d4.png",
                     [&](std::wstring path) { reported.push_back(path); });
  fetch.Complete(1, "");
  ASSERT_TRUE(uitest::WaitUntil([&] { return reported.size() == 2; }));
  EXPECT_EQ(reported[1], std::wstring());
  EXPECT_EQ(head.head_path(), file.toStdWString());
}

// A head picture of 25 million pixels is decoded at the head's size off the UI thread
// (the download's own thread here), so the UI thread only shows it.
TEST_F(HeadImageTest, AVastPictureReachesTheUiThreadDecoded) {
  FetchDouble fetch;
  CustomHeadFormEx head(52, 52, false);
  std::vector<std::wstring> reported;
  head.LoadHeadImage("https://img.example.com/u/vast.png",
                     [&](std::wstring path) { reported.push_back(path); });
  const QString vast = testenv::MakeTempDir("vast") + "vast.png";
  ASSERT_TRUE(testenv::WriteBlackPng(vast, 5000, 5000));
  fetch.Complete(0, vast.toStdString());
  // The UI thread's own processor time, which a loaded machine does not stretch: a whole
  // decode and scaling of the picture takes seconds of it.
  const auto uiCpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
  };
  const double before = uiCpuMs();
  ASSERT_TRUE(uitest::WaitUntil([&] { return !reported.empty(); }));
  const QImage shown = Composed(head);
  EXPECT_LT(uiCpuMs() - before, 500) << "the UI thread decoded the picture";
  EXPECT_EQ(reported[0], vast.toStdWString());
  EXPECT_EQ(shown.pixelColor(26, 26), QColor(Qt::black));
}

// A head picture by address whose pixel data goes on past its rows with 64 MiB more: the
// head shows it, its decodes inflating the picture's rows and nothing past them (without
// the bound, 64 MiB each).
TEST_F(HeadImageTest, AHeadWhoseDataGoesOnPastItsRowsCostsOnlyItsRows) {
  FetchDouble fetch;
  CustomHeadFormEx head(52, 52, false);
  std::vector<std::wstring> reported;
  head.LoadHeadImage("https://img.example.com/u/bomb.png",
                     [&](std::wstring path) { reported.push_back(path); });
  const QString bomb = hostile::Write(testenv::MakeTempDir("bomb") + "bomb.png",
                                      hostile::PngBomb(100, 100, 8, 2, QByteArray("\xFF\x00\x00", 3),
                                                       64 << 20));
  ASSERT_FALSE(bomb.isEmpty());
  const int64_t before = testenv::InflatedBytes();
  fetch.Complete(0, bomb.toStdString());
  ASSERT_TRUE(uitest::WaitUntil([&] { return !reported.empty(); }));
  EXPECT_EQ(Composed(head).pixelColor(26, 26), QColor(Qt::red));
  // 100 x 100 rows are 29 KiB a decode.
  EXPECT_LT(testenv::InflatedBytes() - before, 1 << 20);
}

// More heads than the pictures decoded for heads are kept, each of its own picture of a
// million pixels, delivered at once: every head is composed from the picture decoded for it
// off the UI thread (the download's own thread here), none decoded on the UI thread.
TEST_F(HeadImageTest, ManyHeadsDeliveredAtOnceAreNeverDecodedOnTheUiThread) {
  FetchDouble fetch;
  const QString folder = testenv::MakeTempDir("many_heads");
  constexpr int kHeads = 80;
  std::vector<std::unique_ptr<CustomHeadFormEx>> heads;
  std::vector<QString> files;
  size_t reported = 0;
  const auto color = [](int i) { return QColor(60 + 2 * i, 10, 200 - 2 * i); };
  for (int i = 0; i < kHeads; ++i) {
    files.push_back(folder + QString("h%1.png").arg(i));
    QImage picture(1024, 1024, QImage::Format_RGB32);
    picture.fill(color(i));
    ASSERT_TRUE(picture.save(files.back()));
    heads.push_back(std::make_unique<CustomHeadFormEx>(52, 52, false));
    heads.back()->LoadHeadImage("https://img.example.com/u/h" + std::to_string(i) + ".png",
                                [&](std::wstring) { ++reported; });
  }
  for (int i = 0; i < kHeads; ++i) fetch.Complete(i, files[i].toStdString());
  const int64_t before = LargePictureDecodesOnThisThread();
  ASSERT_TRUE(uitest::WaitUntil([&] { return reported == size_t(kHeads); }));
  for (int i = 0; i < kHeads; ++i) {
    EXPECT_EQ(heads[i]->head_path(), files[i].toStdWString()) << i;
    EXPECT_EQ(Composed(*heads[i]).pixelColor(26, 26), color(i)) << i;
  }
  EXPECT_EQ(LargePictureDecodesOnThisThread(), before) << "decoded on the UI thread";
}

TEST_F(HeadImageTest, WidgetGoneBeforeTheDownloadEnds) {
  FetchDouble fetch;
  std::atomic<int> calls{0};
  auto* head = new CustomHeadFormEx(52, 52, true);
  head->LoadHeadImage("https://img.example.com/u/e5.png", [&](std::wstring) { ++calls; });
  delete head;
  fetch.Complete(0, SolidPng(Qt::red).toStdString());
  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(calls.load(), 0);
}

}  // namespace
