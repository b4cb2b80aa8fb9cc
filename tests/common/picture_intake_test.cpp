#include "common/picture_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include "base/file_util.h"
#include "common/log_writer.h"
#include "common/walk_picture.h"
#include "common/zoom_image.h"
#include "support/hostile_pictures.h"
#include "support/jpeg_segments.h"
#include "support/test_env.h"

namespace {

class PictureIntakeTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testenv::MakeTempDir(QStringLiteral("intake")); }
  QString Write(const QString& name, const QByteArray& bytes) {
    return hostile::Write(folder_ + name, bytes);
  }

  QString folder_;
};

QByteArray IconPng(int side) { return hostile::BlackPng(side, side); }

QByteArray IconBmp(int side) {
  // A BITMAPINFOHEADER of 32 bits a pixel: the colours, then the mask (height doubled).
  QByteArray bmp;
  hostile::Le32(&bmp, 40);
  hostile::Le32(&bmp, uint32_t(side));
  hostile::Le32(&bmp, uint32_t(2 * side));
  hostile::Le16(&bmp, 1);
  hostile::Le16(&bmp, 32);
  bmp += QByteArray(24, '\0');
  bmp += QByteArray("\x00\x00\xFF\xFF", 4).repeated(side * side);
  bmp += QByteArray(((side + 31) / 32) * 4 * side, '\0');
  return bmp;
}

// Each file beside its honest control: what the check says (the size, or refused), and
// whether every reader then refuses it or shows the picture.
TEST_F(PictureIntakeTest, EveryFormatIsCheckedByWhatItsDecodeMakes) {
  const QByteArray progressive = jpegtest::Encoded(320, 240, true);
  const struct {
    const char* name;
    QByteArray bytes;
    QSize size;  // invalid: refused
  } cases[] = {
      {"progressive.jpg", progressive, QSize(320, 240)},
      {"last_scan_1000_times.jpg", hostile::RepeatLastScan(progressive, 1000), QSize()},
      {"plain.png", hostile::RedPng(64, 48), QSize(64, 48)},
      {"compressed_text.png", hostile::RedPng(64, 48, hostile::CompressedText(4, 1 << 20)),
       QSize(64, 48)},
      {"international_text.png",
       hostile::RedPng(64, 48, hostile::CompressedText(4, 1 << 20, "iTXt")), QSize(64, 48)},
      {"more_compressed_chunks_than_any_writer.png",
       hostile::RedPng(64, 48, hostile::CompressedText(kMaxPngCompressedChunks + 1, 4096)),
       QSize()},
      {"frame_on_its_screen.gif", hostile::Gif(40, 40, 40), QSize(40, 40)},
      {"small_frame_on_a_larger_screen.gif", hostile::Gif(300, 200, 1), QSize(300, 200)},
      {"one_pixel_on_a_16000_screen.gif", hostile::Gif(16000, 16000, 1), QSize()},
      {"icon_of_a_png.ico", hostile::Icon(16, IconPng(16)), QSize(16, 16)},
      {"icon_of_a_bitmap.ico", hostile::Icon(16, IconBmp(16)), QSize(16, 16)},
      {"large_icon.ico", hostile::Icon(0, IconPng(300)), QSize(300, 300)},
      {"16_entry_holding_16000.ico", hostile::Icon(16, IconPng(16000)), QSize()},
      {"16_entry_holding_32.ico", hostile::Icon(16, IconPng(32)), QSize()},
      {"picture.svg", hostile::Svg(64, false), QSize()},
      {"picture.svgz", hostile::Svg(16000, true), QSize()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Write(c.name, c.bytes);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(DecodablePictureSize(path), c.size);
    const QImage whole = ReadPictureFile(path.toStdWString());
    const QImage thumbnail = ReadPictureThumbnail(path.toStdWString(), QSize(32, 24));
    const QImage fitted = ReadPictureFitted(path.toStdWString(), 50, 50, Qt::KeepAspectRatio);
    if (!c.size.isValid()) {
      EXPECT_TRUE(whole.isNull());
      EXPECT_TRUE(thumbnail.isNull());
      EXPECT_TRUE(fitted.isNull());
      EXPECT_FALSE(WalkedPictureReader(path, PictureRead::kWhole).ok());
      continue;
    }
    EXPECT_EQ(whole.size(), c.size);
    EXPECT_EQ(thumbnail.size(), QSize(32, 24));
    EXPECT_EQ(fitted.size(), c.size.scaled(50, 50, Qt::KeepAspectRatio));
  }
}

// The compressed chunks are never given to a decoder: not by a header read (what the
// download check and the image reader's callers do), not by a decode; the picture shows.
TEST_F(PictureIntakeTest, CompressedChunksReachNoDecoder) {
  const QByteArray chunks = hostile::CompressedText(2, 1 << 16) +
                            hostile::CompressedText(1, 1 << 16, "iTXt");
  const QString path = Write("text.png", hostile::RedPng(40, 30, chunks));
  for (PictureRead extent : {PictureRead::kHeader, PictureRead::kWhole}) {
    WalkedPictureReader walked(path, extent);
    ASSERT_TRUE(walked.ok());
    EXPECT_EQ(walked.walk().dropped.size(), 3u);
    EXPECT_EQ(walked.reader().size(), QSize(40, 30));
    EXPECT_TRUE(walked.reader().textKeys().isEmpty()) << "the reader inflated the text";
    const QImage read = walked.reader().read();
    ASSERT_EQ(read.size(), QSize(40, 30)) << walked.reader().errorString().toStdString();
    EXPECT_EQ(read.pixel(3, 3), qRgb(255, 0, 0));
  }
  EXPECT_EQ(ReadPictureFile(path.toStdWString()).pixel(20, 20), qRgb(255, 0, 0));
  EXPECT_EQ(GetImageMimeType(path.toStdWString()), L"image/png");
  // The teacher's own picture goes through the same reads.
  ZoomImage zoom;
  zoom.SetTargetSize(20, 15);
  zoom.SetOutputPath((folder_ + "small.png").toStdWString());
  ASSERT_TRUE(zoom.Zoom(path.toStdWString(), L"image/png"));
  EXPECT_EQ(ReadPictureFile((folder_ + "small.png").toStdWString()).size(), QSize(20, 15));
}

// Pixels of 16 bits a channel decode at 8: a 8192 x 8192 RGBA picture (512 MiB at the
// image reader's 64-bit pixels, and a gigabyte with its copy) stays within the bound of one
// decode. The test's process measures its own high-water mark.
TEST_F(PictureIntakeTest, DeepPixelsDecodeWithinTheMemoryBound) {
  const QString deep = Write("deep.png", hostile::Png(8192, 8192, 16, 6,
                                                      QByteArray("\x12\x34\x56\x78\x9A\xBC\xFF\xFF", 8)));
  ASSERT_FALSE(deep.isEmpty());
  ASSERT_EQ(DecodablePictureSize(deep), QSize(8192, 8192));
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const QImage shown = ReadPictureFitted(deep.toStdWString(), 1920, 1080, Qt::KeepAspectRatio);
  ASSERT_EQ(shown.size(), QSize(1080, 1080));
  EXPECT_EQ(QColor(shown.pixel(500, 500)), QColor(0x12, 0x56, 0x9A));
  const QImage whole = ReadPictureFile(deep.toStdWString());
  ASSERT_EQ(whole.size(), QSize(8192, 8192));
  EXPECT_EQ(whole.depth(), 32);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is in kilobytes.
  EXPECT_LT((after.ru_maxrss - before.ru_maxrss) * 1024LL, kMaxPictureDecodeBytes);
}

// A progressive JPEG holds every coefficient of the picture through its decode: the
// bound counts them beside the pixels, by the components' sampling.
TEST_F(PictureIntakeTest, ProgressiveCoefficientsCountInTheBound) {
  const auto walk_of = [this](const char* name, const QByteArray& bytes) {
    QFile file(Write(name, bytes));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return WalkPicture(file, JpegWalkExtent::kWhole);
  };
  const PictureWalk baseline = walk_of("baseline.jpg", jpegtest::Encoded(640, 480));
  const PictureWalk progressive = walk_of("progressive.jpg", jpegtest::Encoded(640, 480, true));
  EXPECT_EQ(baseline.held_bytes, 0);
  // Qt's writer samples colour at half the size each way: 1.5 blocks for each of luma's.
  EXPECT_EQ(progressive.held_bytes, (80 * 60 + 2 * 40 * 30) * 128);
  EXPECT_EQ(PictureDecodeBytes(progressive, QSize(), true), 640 * 480 * 4 + progressive.held_bytes);
  // Reduced by the decoder to a quarter each way, then scaled to the target.
  EXPECT_EQ(PictureDecodeBytes(baseline, QSize(100, 100), true), 160 * 120 * 4 + 100 * 100 * 4);
}

// A refused file says why once, however many bubbles or reads name it; another refused
// file says so too.
TEST_F(PictureIntakeTest, ARefusalIsLoggedOncePerFile) {
  const std::wstring log = (folder_ + "log.txt").toStdWString();
  LogCommon::Instance()->GetWriter()->SetPath(log);
  const QString gif = Write("screen.gif", hostile::Gif(16000, 16000, 1));
  const QString svg = Write("drawing.svg", hostile::Svg(64, false));
  for (int i = 0; i < 50; ++i) {
    EXPECT_FALSE(DecodablePictureSize(gif).isValid());
    EXPECT_TRUE(ReadPictureThumbnail(gif.toStdWString(), QSize(20, 20)).isNull());
  }
  EXPECT_TRUE(ReadPictureFile(svg.toStdWString()).isNull());
  LogCommon::Instance()->GetWriter()->SetPath(L"");
  std::string text;
  ASSERT_TRUE(ReadFileToString(log, &text));
  const auto count = [&text](const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("picture refused: size (16000 x 16000) " + gif.toStdString()), 1) << text;
  EXPECT_EQ(count("picture refused: not a format read from outside"), 1) << text;
}


// A photo stored on its side, upside down or mirrored is read upright by every read, at
// its upright size; the teacher's own copy for sending is written upright (it carries no
// orientation). The memory bound counts the turned copy a turn makes.
TEST_F(PictureIntakeTest, PhotosAreReadUprightByTheirOrientation) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const QString path = Write(QStringLiteral("o%1.jpg").arg(orientation),
                               jpegtest::OrientedQuarters(orientation, 120, 80));
    const std::wstring wide = path.toStdWString();
    EXPECT_EQ(DecodablePictureSize(path), QSize(120, 80));
    EXPECT_EQ(PictureHeaderSize(path), QSize(120, 80));
    const QImage whole = ReadPictureFile(wide);
    EXPECT_EQ(whole.size(), QSize(120, 80));
    EXPECT_TRUE(jpegtest::ShowsQuartersUpright(whole));
    const QImage thumbnail = ReadPictureThumbnail(wide, QSize(60, 40));
    EXPECT_EQ(thumbnail.size(), QSize(60, 40));
    EXPECT_TRUE(jpegtest::ShowsQuartersUpright(thumbnail));
    const QImage fitted = ReadPictureFitted(wide, 40, 40, Qt::KeepAspectRatio);
    EXPECT_EQ(fitted.size(), QSize(40, 26));
    EXPECT_TRUE(jpegtest::ShowsQuartersUpright(fitted));
    const QImage stored = ReadPictureAsStored(wide);
    EXPECT_EQ(stored.size(), orientation >= 5 ? QSize(80, 120) : QSize(120, 80));
    EXPECT_EQ(jpegtest::ShowsQuartersUpright(stored), orientation == 1);
    ZoomImage copy;
    copy.SetOutputPath((folder_ + "copy.jpg").toStdWString());
    ASSERT_TRUE(copy.SaveUnscaled(wide, L"image/jpeg"));
    EXPECT_TRUE(jpegtest::ShowsQuartersUpright(QImage(folder_ + "copy.jpg")));
  }
  // 7500 x 7500 decoded whole takes 215 MiB; turned, twice that is more than a decode may.
  QImage grey(7500, 7500, QImage::Format_Grayscale8);
  grey.fill(128);
  const QString large = Write("large.jpg", jpegtest::AfterStart(
      hostile::EncodeJpeg(grey, 50, false), jpegtest::ExifSegment(6, jpegtest::Encoded(16, 12))));
  EXPECT_EQ(DecodablePictureSize(large), QSize(7500, 7500)) << "shown at most at 1920 x 1080";
  EXPECT_TRUE(ReadPictureFile(large.toStdWString()).isNull());
  EXPECT_EQ(ReadPictureFitted(large.toStdWString(), 1920, 1080, Qt::KeepAspectRatio).size(),
            QSize(1080, 1080));
}

}  // namespace
