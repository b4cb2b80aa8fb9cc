#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <cmath>
#include <string>
#include <vector>

#include "base/time.h"
#include "courseware/image_tools/image_view_form.h"
#include "courseware/image_tools/image_view_manager.h"
#include "courseware/image_tools/image_view_tool_box.h"
#include "ui/screen_work_area.h"
#include "common/picture_decode_pool.h"
#include "common/walk_jpeg_segments.h"
#include "support/declared_png.h"
#include "support/decode_gate.h"
#include "support/hostile_pictures.h"
#include "support/inflate_count.h"
#include "support/jpeg_segments.h"
#include "support/test_env.h"
#include "support/wait_for.h"
#include "ui/window_registry.h"

namespace {

ImageViewForm* Viewer() {
  return dynamic_cast<ImageViewForm*>(
      WindowRegistry::GetInstance()->GetWindow(L"ImageViewForm", L"ImageViewForm"));
}

std::vector<float> Steps(ImageViewForm* viewer, bool magnify, int count) {
  std::vector<float> scales;
  for (int i = 0; i < count; ++i) {
    viewer->StepScale(magnify);
    scales.push_back(std::round(viewer->ZoomScale() * 100) / 100);
  }
  return scales;
}

class ImageViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    SetScreenAreaForTesting(QRect(0, 0, 1920, 1040));
    folder_ = testenv::MakeTempDir(QStringLiteral("view"));
  }
  void TearDown() override {
    if (ImageViewForm* viewer = Viewer()) viewer->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ImageViewForm::SetSaveDialogForTesting(nullptr);
    SetScreenAreaForTesting(QRect());
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }

  // A picture whose top half is red and bottom half blue.
  std::wstring Picture(const QString& name, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    EXPECT_TRUE(image.save(folder_ + name, "PNG"));
    return (folder_ + name).toStdWString();
  }
  void Advance(int ms) {
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms));
    QCoreApplication::sendPostedEvents();
  }

  nbase::ManualTickClock clock_{1000};
  QString folder_;
};

TEST_F(ImageViewerTest, SmallImageOpensAtFullSizeInTheSmallestWindow) {
  ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(Picture("a.png", 200, 100), 1));
  ImageViewForm* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->windowTitle(), QString("图片预览"));
  EXPECT_EQ(viewer->size(), QSize(700, 500));
  EXPECT_EQ(viewer->ImageLabel()->geometry(), QRect(250, 200, 200, 100));
  EXPECT_FLOAT_EQ(viewer->ZoomScale(), 1.0f);
  EXPECT_FALSE(viewer->ToolBar()->Button("btn_normal")->isEnabled());
  EXPECT_TRUE(viewer->ToolBar()->Button("btn_save")->isEnabled());
  EXPECT_TRUE(viewer->findChild<QToolButton*>("btn_pre")->isHidden());
  EXPECT_TRUE(viewer->NumberLabel()->isHidden());
}

TEST_F(ImageViewerTest, ZoomSteps) {
  ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(Picture("a.png", 200, 100)));
  ImageViewForm* viewer = Viewer();
  ASSERT_WAIT_TRUE(!viewer->SourceImage().isNull(), 10000);
  EXPECT_EQ(Steps(viewer, true, 14), (std::vector<float>{1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.5f, 3.0f,
                                                         3.5f, 4.0f, 4.5f, 5.0f, 5.0f, 5.0f, 5.0f}));
  EXPECT_EQ(viewer->ImageLabel()->size(), QSize(1000, 500)) << "the label stretches";
  viewer->SetScale(1.0f);
  EXPECT_EQ(Steps(viewer, false, 11), (std::vector<float>{0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f,
                                                          0.2f, 0.1f, 0.1f, 0.1f}));
  EXPECT_TRUE(viewer->NumberLabel()->isVisible()) << "the smallest scale still shows its hint";
  EXPECT_EQ(viewer->NumberLabel()->text(), QString("10%"));
  EXPECT_TRUE(viewer->ToolBar()->Button("btn_normal")->isEnabled());
}

TEST_F(ImageViewerTest, StepsFromAFitScaleAndTheHint) {
  // 2971 px high on a 1040 px work area: fitted at (1040 - 30) / 2971, about 0.34.
  ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(Picture("tall.png", 1000, 2971)));
  ImageViewForm* viewer = Viewer();
  // The picture arrives from its decode off the UI thread before the teacher zooms.
  ASSERT_WAIT_TRUE(!viewer->SourceImage().isNull(), 10000);
  EXPECT_NEAR(viewer->ZoomScale(), 0.34f, 0.001f);
  viewer->StepScale(true);
  EXPECT_FLOAT_EQ(viewer->ZoomScale(), 0.4f);
  EXPECT_EQ(viewer->NumberLabel()->text(), QString("40%"));
  viewer->StepScale(false);
  viewer->StepScale(false);
  EXPECT_FLOAT_EQ(viewer->ZoomScale(), 0.2f);

  // Too tall for 120 % (more than twice the screen): nothing happens.
  viewer->SetScale(1.2f);
  EXPECT_FLOAT_EQ(viewer->ZoomScale(), 0.2f);

  ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(Picture("small.png", 200, 100)));
  ASSERT_WAIT_EQ(viewer->SourceImage().size(), QSize(200, 100), 10000);
  viewer->SetScale(1.2f);
  EXPECT_EQ(viewer->NumberLabel()->text(), QString("120%"));
  EXPECT_TRUE(viewer->NumberLabel()->isVisible());
  Advance(1999);
  EXPECT_TRUE(viewer->NumberLabel()->isVisible());
  Advance(1);
  EXPECT_FALSE(viewer->NumberLabel()->isVisible());
}

TEST_F(ImageViewerTest, HundredPercentNeedsRoomForTwiceTheScreen) {
  ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(Picture("wide.png", 4000, 100)));
  ImageViewForm* viewer = Viewer();
  EXPECT_FALSE(viewer->CanScaleTo(1.0f));
  EXPECT_FALSE(viewer->ToolBar()->Button("btn_normal")->isEnabled());
  const float before = viewer->ZoomScale();
  viewer->SetScale(1.0f);
  EXPECT_FLOAT_EQ(viewer->ZoomScale(), before);
  EXPECT_FALSE(viewer->CanScaleTo(0.0f));
}

TEST_F(ImageViewerTest, ListsNavigateAndCount) {
  const std::vector<ImageViewItem> images = {
      {Picture("1.png", 200, 100)}, {Picture("2.png", 300, 100)}, {Picture("3.png", 400, 100)}};
  ImageViewManager* manager = ImageViewManager::GetInstance();
  EXPECT_FALSE(manager->ShowImages({}, 0));
  EXPECT_EQ(Viewer(), nullptr);

  ASSERT_TRUE(manager->ShowImages(images, 7));
  EXPECT_EQ(manager->GetPosition(), std::make_pair(3, 3));
  ASSERT_WAIT_EQ(Viewer()->SourceImage().width(), 400, 10000);
  ASSERT_TRUE(manager->ShowImages(images, -1));
  EXPECT_EQ(manager->GetPosition(), std::make_pair(3, 3));

  ASSERT_TRUE(manager->ShowImages(images, 0));
  ImageViewForm* viewer = Viewer();
  auto* previous = viewer->findChild<QToolButton*>("btn_pre");
  auto* next = viewer->findChild<QToolButton*>("btn_next");
  EXPECT_FALSE(previous->isHidden());
  EXPECT_FALSE(previous->isEnabled());
  EXPECT_EQ(previous->toolTip(), QString("最早一张"));
  EXPECT_TRUE(next->isEnabled());
  EXPECT_EQ(viewer->NumberLabel()->text(), QString("1 / 3"));
  next->click();
  next->click();
  next->click();  // stays at the last and loads it again
  ASSERT_WAIT_EQ(viewer->SourceImage().width(), 400, 10000);
  EXPECT_FALSE(next->isEnabled());
  EXPECT_EQ(next->toolTip(), QString("最后一张"));
  EXPECT_EQ(viewer->NumberLabel()->text(), QString("3 / 3"));
  EXPECT_EQ(Viewer(), viewer) << "one window serves every request";

  // A single image again: no counter and no navigation.
  ASSERT_TRUE(manager->ShowImage(images[0].path));
  EXPECT_TRUE(previous->isHidden());
  EXPECT_TRUE(viewer->NumberLabel()->isHidden());
}

TEST_F(ImageViewerTest, RotationIsKeptForTheNextImage) {
  ImageViewManager* manager = ImageViewManager::GetInstance();
  ASSERT_TRUE(manager->ShowImage(Picture("a.png", 200, 100)));
  ImageViewForm* viewer = Viewer();
  ASSERT_WAIT_TRUE(!viewer->SourceImage().isNull(), 10000);
  viewer->RotateImage();
  EXPECT_EQ(viewer->RotationAngle(), 270);
  EXPECT_EQ(viewer->ImageLabel()->size(), QSize(100, 200));
  EXPECT_EQ(viewer->size(), QSize(700, 500)) << "a turn does not resize the window";
  viewer->RotateImage();
  ASSERT_TRUE(manager->ShowImage(Picture("b.png", 300, 120)));
  EXPECT_EQ(viewer->RotationAngle(), 180);
  ASSERT_WAIT_EQ(viewer->DisplayImage().size(), QSize(300, 120), 10000);
  const QImage shown = viewer->DisplayImage();
  ASSERT_EQ(shown.size(), QSize(300, 120));
  // Turned by 180: the red top half is now at the bottom.
  EXPECT_EQ(QColor(shown.pixel(150, 10)), QColor(Qt::blue));
  EXPECT_EQ(QColor(shown.pixel(150, 110)), QColor(Qt::red));
}

TEST_F(ImageViewerTest, MaximiseAndEscape) {
  ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(Picture("a.png", 200, 100)));
  ImageViewForm* viewer = Viewer();
  ASSERT_WAIT_TRUE(!viewer->SourceImage().isNull(), 10000);
  viewer->ToolBar()->Button("btn_max")->click();
  EXPECT_TRUE(viewer->IsMaximized());
  EXPECT_EQ(viewer->size(), QSize(1920, 1040));
  EXPECT_EQ(viewer->ImageLabel()->geometry(), QRect(860, 470, 200, 100));
  EXPECT_TRUE(viewer->ToolBar()->Button("btn_max")->isHidden());
  EXPECT_FALSE(viewer->ToolBar()->Button("btn_restore")->isHidden());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(viewer, &escape);
  EXPECT_FALSE(viewer->IsMaximized());
  EXPECT_EQ(viewer->size(), QSize(700, 500));
  QApplication::sendEvent(viewer, &escape);
  EXPECT_EQ(viewer->size(), QSize(700, 500));
}

TEST_F(ImageViewerTest, SavesTheLoadedImageAndReportsFailures) {
  ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(Picture("a.png", 200, 100)));
  ImageViewForm* viewer = Viewer();
  ASSERT_WAIT_TRUE(!viewer->SourceImage().isNull(), 10000);
  viewer->RotateImage();
  viewer->StepScale(true);
  const QString target = testenv::MakeTempDir(QStringLiteral("saved"));
  QString chosen = target + "copy";
  QString start;
  ImageViewForm::SetSaveDialogForTesting([&](const QString& from, QString* file, QString* dir) {
    start = from;
    *file = chosen;
    *dir = QFileInfo(chosen).path();
    return true;
  });
  viewer->ToolBar()->Button("btn_save")->click();
  EXPECT_EQ(QImageReader(target + "copy.png").format(), QByteArray("png"));
  EXPECT_EQ(QImage(target + "copy.png").size(), QSize(200, 100)) << "unturned, unzoomed";
  EXPECT_EQ(viewer->SaveFolder() + "/", target);

  chosen = "/no/such/folder/copy.png";
  viewer->SaveImage();
  EXPECT_FALSE(QFileInfo::exists(chosen));
  bool notice = false;
  for (QWidget* widget : QApplication::topLevelWidgets())
    notice = notice || (widget->isVisible() &&
                        QString(widget->metaObject()->className()) == QString("MsgBox"));
  EXPECT_TRUE(notice);

  // A cancelled dialog changes nothing.
  ImageViewForm::SetSaveDialogForTesting([](const QString&, QString*, QString*) { return false; });
  viewer->SaveImage();
  EXPECT_EQ(viewer->SaveFolder(), QString("/no/such/folder"));
}

TEST_F(ImageViewerTest, UnreadableFileShowsThePlaceholder) {
  ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage((folder_ + "missing.png").toStdWString()));
  EXPECT_FALSE(Viewer()->SourceImage().isNull());
  EXPECT_EQ(Viewer()->SourceImage().size(), QSize(240, 180));
}

// A peer's JPEG of more kept segments than any camera writes, before its scan (the header
// read refuses it) or after it (the decode does): the placeholder, never the decoder's
// time of their number squared.
TEST_F(ImageViewerTest, ASegmentFloodShowsThePlaceholder) {
  const QByteArray picture = jpegtest::Encoded(64, 48);
  const QByteArray flood = jpegtest::EmptySegments(0xFE, 4 * kMaxJpegKeptSegments);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {{"before_scan.jpg", jpegtest::AfterStart(picture, flood)},
               {"after_scan.jpg", jpegtest::BeforeEnd(picture, flood)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(folder_ + c.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(c.bytes), c.bytes.size());
    file.close();
    ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage((folder_ + c.name).toStdWString()));
    ASSERT_NE(Viewer(), nullptr);
    ASSERT_WAIT_TRUE(!Viewer()->SourceImage().isNull(), 10000);
    EXPECT_EQ(Viewer()->SourceImage().size(), QSize(240, 180));
    Viewer()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A peer's picture opened in the viewer: what the intake refuses shows the placeholder,
// what it passes (its compressed text never inflated, its 16-bit pixels decoded at 8)
// shows at its own size, each decoded off the UI thread.
TEST_F(ImageViewerTest, HostilePicturesShowThePlaceholderAndHonestOnesShow) {
  const QByteArray progressive = jpegtest::Encoded(320, 240, true);
  const struct {
    const char* name;
    QByteArray bytes;
    QSize source;  // the placeholder's 240 x 180 when refused
  } cases[] = {
      {"progressive.jpg", progressive, QSize(320, 240)},
      {"repeated_scans.jpg", hostile::RepeatLastScan(progressive, 1000), QSize(240, 180)},
      {"compressed_text.png", hostile::RedPng(300, 200, hostile::CompressedText(50, 8 << 20)),
       QSize(300, 200)},
      {"gif_screen.gif", hostile::Gif(16000, 16000, 1), QSize(240, 180)},
      {"icon.ico", hostile::Icon(16, hostile::BlackPng(16000, 16000)), QSize(240, 180)},
      {"drawing.svgz", hostile::Svg(16000, true), QSize(240, 180)},
      {"deep.png", hostile::Png(8192, 8192, 16, 6, QByteArray("\x00\x00\x00\x00\xFF\x00\xFF\xFF", 8)),
       QSize(8192, 8192)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = hostile::Write(folder_ + c.name, c.bytes);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(path.toStdWString()));
    ImageViewForm* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_WAIT_TRUE(!viewer->SourceImage().isNull(), 60000);
    EXPECT_EQ(viewer->SourceSize(), c.source);
    if (c.source != QSize(240, 180)) {
      EXPECT_FALSE(viewer->DisplayImage().isNull());
      EXPECT_LE(viewer->SourceImage().width(), c.source.width());
    } else {
      EXPECT_EQ(viewer->SourceImage().size(), QSize(240, 180));
    }
    viewer->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A peer's picture whose pixel data goes on past its rows with 64 MiB more, opened in the
// viewer: it shows at its own size, its check and decodes inflating the picture's rows and
// nothing past them (without the bound, 64 MiB each).
TEST_F(ImageViewerTest, APictureWhoseDataGoesOnPastItsRowsCostsOnlyItsRows) {
  const QString path = hostile::Write(
      folder_ + "bomb.png", hostile::PngBomb(320, 240, 8, 2, QByteArray("\xFF\x00\x00", 3), 64 << 20));
  ASSERT_FALSE(path.isEmpty());
  const int64_t before = testenv::InflatedBytes();
  ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(path.toStdWString()));
  ImageViewForm* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  ASSERT_WAIT_TRUE(!viewer->SourceImage().isNull(), 60000);
  EXPECT_EQ(viewer->SourceSize(), QSize(320, 240));
  const QImage& shown = viewer->SourceImage();
  EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::red));
  // 320 x 240 rows are 225 KiB a decode.
  EXPECT_LT(testenv::InflatedBytes() - before, 1 << 20);
}

TEST_F(ImageViewerTest, ToolBarDoesNothingWithoutAViewer) {
  ImageViewToolBox box;
  box.OnImageMagnify();
  box.OnImageSave();
  EXPECT_EQ(Viewer(), nullptr);
}

// A large received picture: the window is laid out from the file's header at once, the
// picture is decoded off the UI thread at no more than the screen can show it, and a
// saved copy is still the whole picture.
TEST_F(ImageViewerTest, ALargePictureIsDecodedAwayFromTheUiThreadAtTheSizeShown) {
  const QString big = folder_ + "big.png";
  ASSERT_TRUE(testenv::WriteBlackPng(big, 4000, 3000));
  ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(big.toStdWString(), 1));
  ImageViewForm* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->SourceImage().isNull()) << "decoded on the UI thread";
  EXPECT_EQ(viewer->SourceSize(), QSize(4000, 3000));
  // Fitted to the 1920 x 1040 work area less the margin: about 1346 x 1010.
  const QSize window = viewer->size();
  const QSize label = viewer->ImageLabel()->size();
  EXPECT_NEAR(label.width(), 1346, 1);
  EXPECT_NEAR(label.height(), 1010, 1);
  EXPECT_EQ(window, label + QSize(30, 30));
  ASSERT_WAIT_TRUE(!viewer->SourceImage().isNull(), 10000);
  EXPECT_LE(viewer->SourceImage().width(), 1920);
  EXPECT_LE(viewer->SourceImage().height(), 1040);
  EXPECT_EQ(viewer->size(), window);
  EXPECT_EQ(viewer->ImageLabel()->size(), viewer->DisplayImage().size());
  EXPECT_NEAR(viewer->DisplayImage().width(), label.width(), 1);
  EXPECT_FALSE(viewer->ImageLabel()->pixmap(Qt::ReturnByValue).isNull());
  // 100 % is the file's own size: more than twice the screen's height.
  EXPECT_FALSE(viewer->CanScaleTo(1.0f));

  const QString copy = folder_ + "copy.png";
  ImageViewForm::SetSaveDialogForTesting([&](const QString&, QString* file, QString* dir) {
    *file = copy;
    *dir = folder_;
    return true;
  });
  viewer->ToolBar()->Button("btn_save")->click();
  EXPECT_EQ(QImageReader(copy).size(), QSize(4000, 3000)) << "the whole picture";
}

// A picture whose smallest zoom (a tenth) is still wider than the screen is shown at that
// tenth, cropped by the window: it is decoded at no less, never stretched up to it.
TEST_F(ImageViewerTest, APictureLargerThanTheScreenAtItsSmallestZoomIsDecodedAtThatZoom) {
  const QString wide = folder_ + "wide.png";
  ASSERT_TRUE(testenv::WriteBlackPng(wide, 32000, 1500));
  ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(wide.toStdWString(), 1));
  ImageViewForm* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  ASSERT_WAIT_TRUE(!viewer->SourceImage().isNull(), 10000);
  EXPECT_EQ(viewer->DisplayImage().size(), QSize(3200, 150));
  EXPECT_GE(viewer->SourceImage().width(), 3200);
  EXPECT_GE(viewer->SourceImage().height(), 150);
}


// A peer's JPEG opened in the viewer: the window is laid out from the header, and the
// scan, up to the download's 32 MiB (here of stuffed bytes, which the check once walked
// for a quarter of a second on the UI thread), is walked by the decode on its own thread.
TEST_F(ImageViewerTest, AJpegsScanIsWalkedOffTheUiThread) {
  const QByteArray small = jpegtest::Encoded(64, 48);
  const int sos = small.lastIndexOf(QByteArray("\xFF\xDA", 2));
  const int data = sos + 2 + ((uchar(small[sos + 2]) << 8) | uchar(small[sos + 3]));
  const struct {
    const char* name;
    QByteArray bytes;
    QSize size;
  } cases[] = {
      {"stuffed.jpg",
       small.left(data) + QByteArray("\xFF\x00", 2).repeated(16 << 20) + QByteArray("\xFF\xD9", 2),
       QSize(64, 48)},
      {"honest.jpg", jpegtest::Encoded(1600, 1200), QSize(1600, 1200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = hostile::Write(folder_ + c.name, c.bytes);
    ASSERT_FALSE(path.isEmpty());
    const int64_t walked = JpegScanBytesWalkedOnThisThread();
    ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(path.toStdWString(), 1));
    ImageViewForm* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->SourceSize(), c.size) << "laid out from the header";
    ASSERT_WAIT_TRUE(!viewer->SourceImage().isNull(), 30000);
    EXPECT_EQ(viewer->SourceSize(), c.size);
    EXPECT_EQ(JpegScanBytesWalkedOnThisThread(), walked) << "the UI thread walked the scan";
    viewer->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A phone's photo taken on its side, upside down or mirrored opens upright, the window
// laid out for its upright size.
TEST_F(ImageViewerTest, PhotosOpenUpright) {
  for (const int orientation : {3, 6, 8, 2, 5, 7}) {
    SCOPED_TRACE(orientation);
    const QString path = hostile::Write(folder_ + QString("o%1.jpg").arg(orientation),
                                        jpegtest::OrientedQuarters(orientation, 300, 200));
    ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(path.toStdWString(), 1));
    ImageViewForm* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->SourceSize(), QSize(300, 200));
    ASSERT_WAIT_TRUE(!viewer->SourceImage().isNull(), 30000);
    EXPECT_EQ(viewer->SourceImage().size(), QSize(300, 200));
    EXPECT_TRUE(jpegtest::ShowsQuartersUpright(viewer->DisplayImage()));
    EXPECT_EQ(viewer->ImageLabel()->size(), QSize(300, 200));
  }
}

// The viewer closed before its picture's turn: the picture is not decoded.
TEST_F(ImageViewerTest, APictureOfAClosedViewerIsNotDecoded) {
  {
    decodetest::DecodeGate gate(decodetest::NothingButEmpty());
    decodetest::HoldEveryThread(gate);
    ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(Picture("closed.png", 200, 100), 1));
    ImageViewForm* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    viewer->findChild<QToolButton*>("btn_close")->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Viewer(), nullptr);
    gate.Open();
    WaitForIdlePictureDecodesForTesting();
    EXPECT_EQ(gate.BeganOf("closed.png"), 0);
  }
  // Opened again, it is.
  ASSERT_TRUE(ImageViewManager::GetInstance()->ShowImage(Picture("closed.png", 200, 100), 1));
  ASSERT_WAIT_TRUE(!Viewer()->SourceImage().isNull(), 30000);
}

}  // namespace
