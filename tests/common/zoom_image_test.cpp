/*
 * Tests picture scaling, from the size arithmetic to the files on disk. The helpers draw a picture
 * with Qt and save it in a temporary folder, the code under test reads that file and writes
 * another, and Qt's readers then measure the result. A ZoomImage gets an output path and one size
 * setter before Zoom; where Zoom returns false the tests expect no file, and SaveUnscaled can then
 * write one from the same object. Computed sizes are cut to whole pixels, not rounded.
 */
#include "common/zoom_image.h"

#include "base/file_util.h"
#include "common/log_writer.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {

std::wstring TempDir() { return testenv::MakeTempDir("zoom").toStdWString(); }

// Only the top left quarter is red and the rest is blue, so a turned copy shows by where the red
// ends up.
QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  QPainter painter(&image);
  painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 30, 30));
  return image;
}

void Write(const QImage& image, const std::wstring& path, const char* format) {
  ASSERT_TRUE(image.save(QString::fromStdWString(path), format)) << format;
}

// A JPEG with an EXIF block whose orientation tag (274) holds the given value.
void WriteJpegWithOrientation(const QImage& image, const std::wstring& path, int orientation) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "jpeg"));
  // The segment length 0x0022 is 34: 2 for the length itself, 6 for the Exif signature and 26 for
  // the TIFF part (8 header, 2 entry count, 12 entry, 4 next-directory offset). The two marker
  // bytes are not counted. MM makes numbers big-endian, so the orientation sits in the second byte
  // of its two-byte value and the rest of that field is padding.
  const char exif[] = {
      '\xFF', '\xE1', 0x00, 0x22, 'E', 'x', 'i', 'f', 0x00, 0x00,
      'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,                    // TIFF header
      0x00, 0x01,                                                      // one entry
      0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,                  // 274, SHORT, 1
      0x00, static_cast<char>(orientation), 0x00, 0x00,                // value
      0x00, 0x00, 0x00, 0x00};                                         // no next IFD
  jpeg.insert(2, exif, sizeof(exif));  // right behind the start-of-image marker
  QFile file(QString::fromStdWString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(jpeg);
}

// Gives the size as stored: QImageReader does not swap the sides for an EXIF orientation, so
// really turned pixels can be told from a mere tag.
QSize SizeOf(const std::wstring& path) {
  return QImageReader(QString::fromStdWString(path)).size();
}

QByteArray FormatOf(const std::wstring& path) {
  return QImageReader(QString::fromStdWString(path)).format();
}

TEST(ZoomImageSizeTest, TargetSizes) {
  struct Case {
    const char* what;
    int mode;  // 0 target, 1 scale, 2 box, 3 area
    float scale;
    int w, h;
    bool need;
    int tw, th;
  } cases[] = {
      {"area 4000x3000", 3, 0, 4000, 3000, true, 1478, 1108},
      {"area 1000x800 fits", 3, 0, 1000, 800, false, 0, 0},
      {"area tall", 3, 0, 1000, 4000, true, 640, 2560},
      {"box 3000x1000", 2, 0, 3000, 1000, true, 1280, 426},
      {"box smaller is never enlarged", 2, 0, 1280, 700, false, 0, 0},
      {"box one side over", 2, 0, 1000, 2000, true, 640, 1280},
      {"scale half", 1, 0.5f, 1001, 501, true, 500, 250},
      {"scale one", 1, 1.0f, 10, 10, false, 0, 0},
      {"target differs", 0, 0, 10, 10, true, 64, 48},
      {"target equal", 0, 0, 64, 48, false, 0, 0},
  };
  for (const Case& c : cases) {
    ZoomImage zoom;
    switch (c.mode) {
      case 0: zoom.SetTargetSize(64, 48); break;
      case 1: zoom.SetScale(c.scale); break;
      // Box mode limits each side: 3000 x 1000 takes the factor 1280 / 3000 and gives 1280 x
      // 426.67, cut to 426. A side equal to the limit still fits.
      case 2: zoom.SetSize(false, 1280, 1280); break;
      // Area mode limits the pixel count to 1280 x 1280 = 1638400, not the sides. 4000 x 3000 is
      // 12000000 pixels, so both sides are divided by the square root of the quotient, about
      // 2.706. 1000 x 4000 becomes 640 x 2560, taller than 1280 yet allowed.
      default: zoom.SetSize(true, 1280, 1280); break;
    }
    EXPECT_EQ(zoom.NeedZoom(c.w, c.h), c.need) << c.what;
    if (!c.need) continue;
    EXPECT_TRUE(zoom.CalcTargetSize(c.w, c.h));
    EXPECT_EQ(zoom.target_width(), c.tw) << c.what;
    EXPECT_EQ(zoom.target_height(), c.th) << c.what;
  }
  ZoomImage unset;
  EXPECT_EQ(unset.mode(), ZoomImage::kNotSet);
  EXPECT_FALSE(unset.NeedZoom(5000, 5000));
}

TEST(ZoomImageSizeTest, OrientationTable) {
  // The index is the EXIF orientation. 0 and 9 lie outside the valid range 1 to 8 and give the
  // same 0 as the upright orientation 1.
  const int expected[] = {0, 0, 4, 2, 6, 5, 1, 7, 3, 0};
  for (int orientation = 0; orientation <= 9; ++orientation)
    EXPECT_EQ(OrientationToRotateFlip(orientation), expected[orientation]) << orientation;
}

TEST(ZoomImageFileTest, ScaledCopiesKeepTheirSizeAndEncoder) {
  struct Case {
    const char* format;  // of the source
    int w, h;
    bool area;
    const wchar_t* mime;
    QSize size;
    const char* written;
  } cases[] = {
      {"jpeg", 4000, 3000, true, L"image/jpeg", QSize(1478, 1108), "jpeg"},
      {"png", 3000, 1000, false, L"image/png", QSize(1280, 426), "png"},
  };
  const std::wstring dir = TempDir();
  for (const Case& c : cases) {
    const std::wstring source = dir + L"source." + QString(c.format).toStdWString();
    const std::wstring output = dir + L"out." + QString(c.written).toStdWString();
    Write(Picture(c.w, c.h), source, c.format);
    ZoomImage zoom;
    zoom.SetOutputPath(output);
    zoom.SetSize(c.area, 1280, 1280);
    ASSERT_TRUE(zoom.Zoom(source, c.mime)) << c.format;
    EXPECT_EQ(SizeOf(output), c.size) << c.format;
    EXPECT_EQ(FormatOf(output), c.written) << c.format;
  }
}

TEST(ZoomImageFileTest, NoScalingNeededFallsBackToTheUnscaledCopy) {
  const std::wstring dir = TempDir();
  Write(Picture(1000, 800), dir + L"small.bmp", "bmp");
  EXPECT_EQ(GetImageMimeType(dir + L"small.bmp"), L"image/bmp");
  ZoomImage small;
  small.SetOutputPath(dir + L"small_out.jpg");
  small.SetSize(true, 1280, 1280);
  // 1000 x 800 is 800000 pixels, under the 1638400 allowed, so false here means nothing to scale,
  // not a failure, and SaveUnscaled can still deliver the file.
  EXPECT_FALSE(small.Zoom(dir + L"small.bmp", L"image/jpeg"));
  EXPECT_FALSE(PathExists(dir + L"small_out.jpg"));
  // A BMP source is written as JPEG.
  EXPECT_TRUE(small.SaveUnscaled(dir + L"small.bmp", L"image/jpeg"));
  EXPECT_EQ(SizeOf(dir + L"small_out.jpg"), QSize(1000, 800));
  EXPECT_EQ(FormatOf(dir + L"small_out.jpg"), "jpeg");
}

TEST(ZoomImageFileTest, ExifOrientationTurnsBeforeMeasuring) {
  const std::wstring dir = TempDir();
  const std::wstring source = dir + L"sensor.jpg";
  WriteJpegWithOrientation(Picture(400, 300), source, 6);
  EXPECT_EQ(GetImageOrientationRotation(source), 1);  // rotate 90
  // Every orientation a file can carry reads as its rotate/flip step.
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const std::wstring file = dir + L"o" + std::to_wstring(orientation) + L".jpg";
    WriteJpegWithOrientation(Picture(8, 4), file, orientation);
    EXPECT_EQ(GetImageOrientationRotation(file), OrientationToRotateFlip(orientation))
        << orientation;
  }
  ZoomImage zoom;
  zoom.SetOutputPath(dir + L"upright.jpg");
  zoom.SetSize(false, 200, 200);
  ASSERT_TRUE(zoom.Zoom(source, L"image/jpeg"));
  // The limit acts on the turned picture: the factor is 200 / 400, so 300 becomes 150. Measured
  // before turning, the result would be 200 x 150.
  EXPECT_EQ(SizeOf(dir + L"upright.jpg"), QSize(150, 200));  // treated as 300 x 400

  int size[2] = {0, 0};
  EXPECT_TRUE(CalcFitSize(source, size, 150, 150));
  EXPECT_EQ(size[0], 112);
  EXPECT_EQ(size[1], 150);

  // The unscaled copy is turned too: it is written without the orientation, and would
  // reach the student lying on its side. Its top left is the picture's bottom left.
  ZoomImage unscaled;
  unscaled.SetOutputPath(dir + L"stored.jpg");
  EXPECT_TRUE(unscaled.SaveUnscaled(source, L"image/jpeg"));
  QImageReader copy(QString::fromStdWString(dir + L"stored.jpg"));
  EXPECT_EQ(copy.transformation(), QImageIOHandler::TransformationNone);
  const QImage turned = copy.read();
  ASSERT_EQ(turned.size(), QSize(300, 400));
  // After the quarter turn, pixel (x, y) comes from (y, 299 - x) of the stored picture: (20, 20)
  // from (20, 279), blue with a red part of 40, and (280, 20) from (20, 19), red with 220. The
  // bounds leave room for JPEG losses.
  EXPECT_LT(QColor(turned.pixel(20, 20)).red(), 100);
  EXPECT_GT(QColor(turned.pixel(280, 20)).red(), 180);
}

TEST(ZoomImageFileTest, GifIsNeverScaledAndFormatsAreNamed) {
  const std::wstring dir = TempDir();
  // The smallest GIF: one white pixel.
  const char gif[] =
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00"
      "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;";
  // The length is passed because the data holds zero bytes, at which a string built from the
  // pointer alone would end; the - 1 drops the literal's own final zero. The literal is split
  // before D because a hex escape swallows every hex digit after it.
  ASSERT_EQ(WriteStringToFile(dir + L"a.gif", std::string(gif, sizeof(gif) - 1)),
            static_cast<int>(sizeof(gif) - 1));
  EXPECT_EQ(GetImageMimeType(dir + L"a.gif"), L"image/gif");
  ZoomImage zoom;
  zoom.SetOutputPath(dir + L"gif_out.jpg");
  zoom.SetScale(0.5f);
  EXPECT_FALSE(zoom.Zoom(dir + L"a.gif", L"image/jpeg"));
  EXPECT_FALSE(PathExists(dir + L"gif_out.jpg"));

  Write(Picture(8, 8), dir + L"b.bmp", "bmp");
  std::wstring mime, text = L"name";
  // The type replaces what mime held, but the extension is appended to text, which is why the
  // second call below ends in name.bmp.jpg.
  MimeTypeToExtension(dir + L"b.bmp", mime, text);
  EXPECT_EQ(mime, L"image/bmp");
  EXPECT_EQ(text, L"name.bmp");
  Write(Picture(8, 8), dir + L"c.jpeg", "jpeg");
  MimeTypeToExtension(dir + L"c.jpeg", mime, text);
  EXPECT_EQ(mime, L"image/jpeg");
  EXPECT_EQ(text, L"name.bmp.jpg");

  EXPECT_EQ(GetImageMimeType(L""), L"");
  EXPECT_EQ(GetImageMimeType(dir + L"missing.png"), L"");
  ASSERT_EQ(WriteStringToFile(dir + L"text.png", "not a picture"), 13);
  EXPECT_EQ(GetImageMimeType(dir + L"text.png"), L"");
  EXPECT_EQ(ImageFormatToMimeType("tiff"), L"");
}

TEST(ZoomImageFileTest, RefusalsWriteNothing) {
  const std::wstring dir = TempDir();
  Write(Picture(100, 100), dir + L"p.png", "png");
  // One object runs through all the refusals: each setter replaces the previous mode while the
  // output path stays, so one look for never.jpg covers every Zoom call.
  ZoomImage zoom;
  zoom.SetOutputPath(dir + L"never.jpg");
  EXPECT_FALSE(zoom.Zoom(dir + L"p.png", L"image/jpeg"));  // mode not set
  zoom.SetTargetSize(0, 10);
  EXPECT_FALSE(zoom.Zoom(dir + L"p.png", L"image/jpeg"));
  zoom.SetScale(0);
  EXPECT_FALSE(zoom.Zoom(dir + L"p.png", L"image/jpeg"));
  zoom.SetScale(0.5f);
  EXPECT_FALSE(zoom.Zoom(dir + L"missing.png", L"image/jpeg"));
  // An encoder nobody has fails silently.
  EXPECT_FALSE(zoom.Zoom(dir + L"p.png", L"image/x-none"));
  EXPECT_FALSE(PathExists(dir + L"never.jpg"));
  EXPECT_FALSE(SaveImage(Picture(4, 4), dir + L"never.jpg", L"image/x-none", 95));
  EXPECT_FALSE(zoom.SaveUnscaled(dir + L"missing.png", L"image/jpeg"));
}

TEST(ZoomImageFileTest, FitFillAndExactSize) {
  const std::wstring dir = TempDir();
  Write(Picture(600, 300), dir + L"p.png", "png");
  int size[2] = {0, 0};
  EXPECT_TRUE(CalcFitSize(dir + L"p.png", size, 300, 300));
  EXPECT_EQ(size[0], 300);
  EXPECT_EQ(size[1], 150);
  // False can still come with a usable size: a picture that already fits gets its own 600 x 300. A
  // missing file returns false too.
  EXPECT_FALSE(CalcFitSize(dir + L"p.png", size, 1000, 1000));
  EXPECT_EQ(size[0], 600);
  EXPECT_EQ(size[1], 300);
  EXPECT_FALSE(CalcFitSize(dir + L"missing.png", size, 300, 300));
  EXPECT_TRUE(CalcFitSizeOf(0, 0, size, 300, 300));
  EXPECT_EQ(size[0], 300);
  EXPECT_EQ(size[1], 185);

  // Red | green | blue thirds of 100, 200 and 100 pixels: a square crop keeps the green.
  QImage bands(400, 200, QImage::Format_RGB32);
  QPainter painter(&bands);
  painter.fillRect(0, 0, 100, 200, Qt::red);
  painter.fillRect(100, 0, 200, 200, Qt::green);
  painter.fillRect(300, 0, 100, 200, Qt::blue);
  painter.end();
  Write(bands, dir + L"bands.png", "png");
  // To cover 100 x 100 the picture is halved to 200 x 100 and loses 50 pixels on either side,
  // exactly the red and the blue. PNG is lossless, so exact colours can be compared.
  ASSERT_TRUE(ZoomImageToFill(dir + L"bands.png", dir + L"fill.png", 100, 100, L"image/png"));
  const QImage fill(QString::fromStdWString(dir + L"fill.png"));
  ASSERT_EQ(fill.size(), QSize(100, 100));
  for (QPoint p : {QPoint(0, 0), QPoint(99, 99), QPoint(50, 50)})
    EXPECT_EQ(fill.pixelColor(p), QColor(Qt::green)) << p.x() << "," << p.y();
  EXPECT_FALSE(ZoomImageToFill(dir + L"bands.png", dir + L"none.png", 0, 100, L"image/png"));
  EXPECT_FALSE(ZoomImageToFill(L"", dir + L"none.png", 10, 10, L"image/png"));

  SaveJpegOfSize(dir + L"p.png", dir + L"exact.jpg", 64, 48);
  EXPECT_EQ(SizeOf(dir + L"exact.jpg"), QSize(64, 48));
}

TEST(ZoomImageFileTest, FailuresWriteTheirLogLines) {
  const std::wstring dir = TempDir();
  const std::wstring log = dir + L"log.txt";
  // The writer is shared by the whole process, so its path is set back before the log is read. The
  // checks in between are EXPECT, which do not skip that step.
  LogCommon::Instance()->GetWriter()->SetPath(log);
  EXPECT_EQ(GetImageMimeType(dir + L"missing.png"), L"");
  EXPECT_FALSE(SaveImage(Picture(4, 4), dir + L"no/such/folder/x.jpg", L"image/jpeg", 95));
  Write(Picture(100, 100), dir + L"p.png", "png");
  ZoomImage tiny;
  tiny.SetOutputPath(dir + L"tiny.png");
  // 100 times 0.000001 is 0.0001, cut to 0 on both sides.
  tiny.SetScale(1e-6f);  // scales to nothing
  EXPECT_FALSE(tiny.Zoom(dir + L"p.png", L"image/png"));
  LogCommon::Instance()->GetWriter()->SetPath(L"");
  std::string text;
  ASSERT_TRUE(ReadFileToString(log, &text));
  const std::string missing = "Image " + PathToNative(dir) + "missing.png error ";
  EXPECT_NE(text.find("LV_ERR] " + missing), std::string::npos) << text;
  EXPECT_NE(text.find("LV_MSG] SaveImage Error: "), std::string::npos) << text;
  EXPECT_NE(text.find("LV_MSG] ZoomImage Error: 0x0"), std::string::npos) << text;
}

}  // namespace
