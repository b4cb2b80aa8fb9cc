/*
 * Opens the crop window on pictures written to a temporary folder, drags its handles with
 * synthetic mouse events or rotates the picture, and checks the file that an upload produces. The
 * path of that file arrives through a callback, which the fixture collects in a list. A test opens
 * a window, changes the selection, uploads, and then reads the crop back. Only one such window
 * exists at a time and closing it merely schedules its deletion, so pending deletes are delivered
 * before another is opened.
 */
#include "courseware/image_tools/image_clip_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>

#include <string>
#include <vector>

#include "ui/screen_work_area.h"
#include "support/hostile_pictures.h"
#include "support/jpeg_segments.h"
#include "support/test_env.h"
#include "common/picture_file.h"
#include "ui/window_registry.h"

namespace {

BaseWindow* OpenClipWindow() {
  return WindowRegistry::GetInstance()->GetWindow(L"ImageClipWindow", L"ImageClipWindow");
}

// Delivers the event synchronously to the target, with the position in the target's own
// coordinates. For a move, the button is NoButton and the held one goes in the buttons argument,
// as Qt does itself.
void Send(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
  QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

class ImageClipWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Window size and picture scale depend on the screen area, so a fixed one gives the same
    // numbers on every machine.
    SetScreenAreaForTesting(QRect(0, 0, 1920, 1040));
    folder_ = testenv::MakeTempDir(QStringLiteral("clip"));
  }
  void TearDown() override {
    // A window left open would be handed to the next test still showing its old picture.
    if (BaseWindow* open = OpenClipWindow()) open->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetScreenAreaForTesting(QRect());
  }

  // A picture whose left half is red and right half blue.
  std::wstring Picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    // The folder is joined without a separator, so it must end in a slash. PNG is lossless, which
    // the exact colour checks rely on.
    const QString path = folder_ + QString("pic_%1x%2.png").arg(w).arg(h);
    EXPECT_TRUE(image.save(path));
    return path.toStdWString();
  }

  // Returns the window that is open afterwards, or null. If one was open before, that is the one
  // returned and the new path has no effect.
  ImageClipWindow* Open(const std::wstring& path) {
    ShowImageClipWindow(path, folder_.toStdWString(),
                        [this](std::wstring clipped) { clipped_.push_back(clipped); });
    auto* window = dynamic_cast<ImageClipWindow*>(OpenClipWindow());
    // Qt postpones layout work to the event loop; doing it now lets the tests read final geometry.
    if (window) window->layout()->activate();
    return window;
  }

  // Expects exactly one upload since the list was last empty. ASSERT cannot be used in a function
  // that returns a value, so a missing path gives a null image instead.
  QImage Clipped() {
    EXPECT_EQ(clipped_.size(), 1u);
    return clipped_.empty() ? QImage() : QImage(QString::fromStdWString(clipped_.back()));
  }

  QString folder_;
  std::vector<std::wstring> clipped_;
};

TEST_F(ImageClipWindowTest, SmallPictureOpensAtFullSizeAndUploadsWhole) {
  ImageClipWindow* window = Open(Picture(400, 300));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QString("截取图片"));
  EXPECT_EQ(window->size(), QSize(700, 500));
  EXPECT_EQ(window->ImageLabel()->geometry(), QRect(150, 76, 400, 300));
  EXPECT_EQ(window->findChild<QLabel*>("lab_top")->height(), 51);
  EXPECT_EQ(window->findChild<QLabel*>("lab_left")->width(), 125);
  // The selection overhangs the picture by 13 px left, top and right and by 14 below: 400 + 26 =
  // 426 and 300 + 27 = 327. The upload trims that overhang, so the crop is 400x300 again.
  EXPECT_EQ(window->SelectionGeometry(), QRect(137, 63, 426, 327));

  // The upload closes the window, and the raw pointer dangles once the deferred deletes have run.
  QPointer<ImageClipWindow> alive(window);
  window->OnUploadImage();
  const QImage crop = Clipped();
  EXPECT_EQ(crop.size(), QSize(400, 300));
  const QString name = QFileInfo(QString::fromStdWString(clipped_[0])).fileName();
  EXPECT_TRUE(name.startsWith("image_tea_") && name.endsWith(".png")) << name.toStdString();
  EXPECT_EQ(QImageReader(QString::fromStdWString(clipped_[0])).format(), QByteArray("png"));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull()) << "the window closes after the upload";
  EXPECT_EQ(OpenClipWindow(), nullptr);
}

TEST_F(ImageClipWindowTest, LargePictureIsShownReducedButCutAtFullResolution) {
  SetScreenAreaForTesting(QRect(0, 0, 1000, 700));
  ImageClipWindow* window = Open(Picture(2000, 1000));
  ASSERT_NE(window, nullptr);
  // The width decides here: 950 / 2000 = 0.475, which makes the height 1000 * 0.475 = 475.
  EXPECT_DOUBLE_EQ(window->FitScale(), 0.475);
  EXPECT_EQ(window->DisplayImage().size(), QSize(950, 475));
  EXPECT_EQ(window->size(), QSize(1000, 572));
  window->OnUploadImage();
  EXPECT_EQ(Clipped().size(), QSize(2000, 1000));
}

// The teacher's own progressive photo of 8192 x 8192: decoded whole it would take more
// memory than one decode may (its coefficients beside its pixels), so it opens at half its
// size each way and is cut from that.
TEST_F(ImageClipWindowTest, APictureTooLargeToDecodeWholeOpensAtHalfItsSize) {
  QImage photo(8192, 8192, QImage::Format_RGB32);
  photo.fill(qRgb(20, 120, 220));
  const QString path = folder_ + "photo.jpg";
  QImageWriter writer(path, "jpeg");
  // A progressive file makes the decoder hold all coefficients at once; a baseline one would need
  // far less memory and might decode whole.
  writer.setProgressiveScanWrite(true);
  ASSERT_TRUE(writer.write(photo));
  ASSERT_EQ(DecodablePictureSize(path), QSize(8192, 8192));
  // Together with the check above this proves the premise: the size is readable, but a full decode
  // is refused, so the window must have used the reduced one.
  ASSERT_TRUE(ReadPictureFile(path.toStdWString()).isNull());
  ImageClipWindow* window = Open(path.toStdWString());
  ASSERT_NE(window, nullptr);
  window->OnUploadImage();
  EXPECT_EQ(Clipped().size(), QSize(4096, 4096));
}

TEST_F(ImageClipWindowTest, DraggingACornerCutsThatSideOff) {
  ImageClipWindow* window = Open(Picture(400, 300));
  ASSERT_NE(window, nullptr);
  window->show();
  const QPoint start = window->HandleLabel(ImageClipWindow::kTopLeft)->geometry().center();
  Send(window, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  Send(window, QEvent::MouseMove, start + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
  Send(window, QEvent::MouseButtonRelease, start + QPoint(40, 30), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(window->findChild<QLabel*>("lab_top_shadow")->height(), 30);
  EXPECT_EQ(window->findChild<QLabel*>("lab_left_shadow")->width(), 40);
  window->OnUploadImage();
  const QImage crop = Clipped();
  // The crop area starts 13 px left of and above the picture.
  EXPECT_EQ(crop.size(), QSize(400 - 27, 300 - 17));
}

TEST_F(ImageClipWindowTest, OnlyTheLeftButtonDragsAHandle) {
  ImageClipWindow* window = Open(Picture(400, 300));
  ASSERT_NE(window, nullptr);
  window->show();
  const QPoint start = window->HandleLabel(ImageClipWindow::kBottomRight)->geometry().center();
  Send(window, QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
  // The move goes inward, the direction in which a real drag would widen both shadows, so zero
  // shows that it was ignored.
  Send(window, QEvent::MouseMove, start - QPoint(40, 30), Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(window->findChild<QLabel*>("lab_right_shadow")->width(), 0);
  EXPECT_EQ(window->findChild<QLabel*>("lab_bottom_shadow")->height(), 0);
}

TEST_F(ImageClipWindowTest, SelectionIsPushedBackTowardItsMinimum) {
  ImageClipWindow* window = Open(Picture(400, 300));
  ASSERT_NE(window, nullptr);
  window->show();
  QPoint at = window->HandleLabel(ImageClipWindow::kTopLeft)->geometry().center();
  Send(window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  // Twelve steps of 30 px add up to 360 each way. Unchecked, that would leave 426 - 360 = 66 px of
  // width and no height at all, well under the minimum of 120.
  for (int i = 0; i < 12; ++i) {
    at += QPoint(30, 30);
    Send(window, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    // Each move has to start from settled geometry, and no event loop runs here to update the
    // layout.
    window->layout()->activate();
  }
  const QRect box = window->SelectionGeometry();
  EXPECT_GE(box.width(), 120);
  EXPECT_GE(box.height(), 120);
}

TEST_F(ImageClipWindowTest, RotationTurnsTheCropAndResetsTheSelection) {
  ImageClipWindow* window = Open(Picture(400, 300));
  ASSERT_NE(window, nullptr);
  const QImage original = window->SourceImage();
  window->OnRotateImage();
  EXPECT_EQ(window->SourceImage().size(), QSize(300, 400));
  // Turned clockwise: the red left half is now on top.
  EXPECT_EQ(QColor(window->SourceImage().pixel(150, 50)), QColor(Qt::red));
  // Four quarter turns make a full circle, and the exact match requires that no turn resamples
  // pixels.
  for (int i = 0; i < 3; ++i) window->OnRotateImage();
  EXPECT_EQ(window->SourceImage(), original);
  window->OnRotateImage();
  window->OnUploadImage();
  // A selection still shaped for 400x300 would cut the turned picture, so the full 300x400 shows
  // that it was fitted anew.
  EXPECT_EQ(Clipped().size(), QSize(300, 400));
}

TEST_F(ImageClipWindowTest, FailedSaveHandsOverNoPath) {
  // Called directly because Open always passes the writable test folder.
  ShowImageClipWindow(Picture(400, 300), L"/no/such/folder/",
                      [this](std::wstring clipped) { clipped_.push_back(clipped); });
  auto* window = dynamic_cast<ImageClipWindow*>(OpenClipWindow());
  ASSERT_NE(window, nullptr);
  window->OnUploadImage();
  // The callback still runs once when saving fails, with an empty path, so receivers must be ready
  // for that.
  ASSERT_EQ(clipped_.size(), 1u);
  EXPECT_EQ(clipped_[0], L"");
}

TEST_F(ImageClipWindowTest, OneWindowAtATimeAndUnreadablePicturesOpenNone) {
  ImageClipWindow* window = Open(Picture(400, 300));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Open(Picture(200, 100)), window);
  EXPECT_EQ(window->SourceImage().size(), QSize(400, 300)) << "the open window keeps its picture";
  window->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  QFile broken(folder_ + "broken.png");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  // Covers a file with unreadable content, a file that does not exist and an empty path.
  for (const QString& path : {folder_ + "broken.png", folder_ + "missing.png", QString()}) {
    EXPECT_EQ(Open(path.toStdWString()), nullptr);
    // Delivered first, so that a window merely waiting for deletion cannot affect the check below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenClipWindow(), nullptr);
  }
  EXPECT_TRUE(clipped_.empty());
}


// The teacher's phone photo taken on its side or upside down opens upright, and is cut
// upright.
TEST_F(ImageClipWindowTest, APhotoOpensUpright) {
  // Orientation 3 is a half turn; 6, 8 and 5 swap width and height, and 5 mirrors as well. All
  // must end up as 400x300.
  for (const int orientation : {3, 6, 8, 5}) {
    SCOPED_TRACE(orientation);
    const QString path = folder_ + QString("o%1.jpg").arg(orientation);
    ASSERT_FALSE(hostile::Write(path, jpegtest::OrientedQuarters(orientation, 400, 300)).isEmpty());
    // Clipped expects a single path, so the one from the previous round has to go.
    clipped_.clear();
    ImageClipWindow* window = Open(path.toStdWString());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->SourceImage().size(), QSize(400, 300));
    EXPECT_TRUE(jpegtest::ShowsQuartersUpright(window->DisplayImage()));
    window->OnUploadImage();
    EXPECT_TRUE(jpegtest::ShowsQuartersUpright(Clipped()));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
