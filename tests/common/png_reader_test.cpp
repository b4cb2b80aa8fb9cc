// A PNG's decode costs the rows its header declares, however much pixel data the file
// holds after them, and its memory follows the size it is shown at; the pixels at that
// size are those of Qt's own decode and smooth scaling.
#include "common/png_reader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <functional>

#include "common/picture_file.h"
#include "common/walk_picture.h"
#include "support/hostile_pictures.h"
#include "support/inflate_count.h"
#include "support/resident_peak.h"
#include "support/test_env.h"

namespace {

class PngReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testenv::MakeTempDir(QStringLiteral("png_reader")); }
  QString Write(const QString& name, const QByteArray& bytes) {
    return hostile::Write(folder_ + name, bytes);
  }
  static PictureWalk WalkOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return WalkPicture(file, JpegWalkExtent::kWhole);
  }

  QString folder_;
};

// Each picture whose pixel data goes on, after its rows, with 64 MiB of more data in the
// same stream, beside the honest file of the same pixels: every read the readers make
// (the check, the whole picture, a thumbnail, the size a page shows) inflates at most the
// rows the header declares and one row more, as the walk reports, and gives the honest
// file's pixels. Without the bound each read inflated the 64 MiB.
TEST_F(PngReaderTest, DataPastTheLastRowIsNeverInflated) {
  constexpr int64_t kBomb = 64 << 20;
  const QByteArray red("\xFF\x00\x00", 3);
  const struct {
    const char* name;
    int width, height, depth, colour;
    QByteArray pixel;
    bool interlaced;
    int chunk;  // bytes of pixel data in each IDAT chunk
    int bits;   // of a pixel
    bool in_icon = false;  // the PNG is an icon's entry
  } cases[] = {
      {"one_pixel", 1, 1, 8, 2, red, false, 1 << 16, 24},
      {"one_pixel_in_8k_chunks", 1, 1, 8, 2, red, false, 8 << 10, 24},
      {"one_pixel_in_one_chunk", 1, 1, 8, 2, red, false, 1 << 30, 24},
      {"one_pixel_interlaced", 1, 1, 8, 2, red, true, 1 << 16, 24},
      {"deep_one_pixel", 1, 1, 16, 6, QByteArray("\x12\x34\x56\x78\x9A\xBC\xFF\xFF", 8), false,
       1 << 16, 64},
      {"palette", 16, 16, 8, 3, QByteArray("\x01", 1), false, 1 << 16, 8},
      {"after_a_million_pixels", 1024, 1024, 8, 6, QByteArray("\x10\x80\xF0\xC0", 4), false,
       1 << 16, 32},
      {"after_interlaced_rows", 1000, 700, 8, 2, red, true, 1 << 16, 24},
      {"in_an_icon", 32, 32, 8, 6, QByteArray("\x10\x80\xF0\xC0", 4), false, 1 << 16, 32, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = [&c](int64_t extra) {
      const QByteArray png = hostile::PngBomb(c.width, c.height, c.depth, c.colour, c.pixel,
                                              extra, c.interlaced, c.chunk);
      return c.in_icon ? hostile::Icon(c.width, png) : png;
    };
    const QString honest = Write(QString(c.name) + "_honest.png", file(0));
    const QString bomb = Write(QString(c.name) + ".png", file(kBomb));
    ASSERT_FALSE(bomb.isEmpty());
    const PictureWalk walk = WalkOf(bomb);
    ASSERT_FALSE(walk.refused);
    // The decode's work as the walk reports it: the rows and one full row more.
    const qint64 rows = hostile::PngRows(c.width, c.height, c.pixel, c.interlaced).size();
    EXPECT_EQ(walk.inflated_bytes, rows + 1 + (qint64(c.width) * c.bits + 7) / 8);
    EXPECT_EQ(walk.png_interlaced, c.interlaced);
    const QSize size(c.width, c.height);
    const QSize fitted = size.scaled(50, 50, Qt::KeepAspectRatio);
    const struct {
      const char* read;
      std::function<QImage(const QString&)> of;
    } reads[] = {
        {"whole", [](const QString& p) { return ReadPictureFile(p.toStdWString()); }},
        {"thumbnail",
         [](const QString& p) { return ReadPictureThumbnail(p.toStdWString(), QSize(32, 24)); }},
        {"fitted",
         [](const QString& p) {
           return ReadPictureFitted(p.toStdWString(), 50, 50, Qt::KeepAspectRatio);
         }},
    };
    int64_t before = testenv::InflatedBytes();
    EXPECT_EQ(DecodablePictureSize(bomb), size);
    EXPECT_EQ(testenv::InflatedBytes() - before, 0) << "the check inflated";
    for (const auto& read : reads) {
      SCOPED_TRACE(read.read);
      const QImage expected = read.of(honest);
      ASSERT_FALSE(expected.isNull());
      before = testenv::InflatedBytes();
      const QImage image = read.of(bomb);
      EXPECT_LE(testenv::InflatedBytes() - before, walk.inflated_bytes);
      ASSERT_EQ(image.size(), expected.size());
      EXPECT_TRUE(image == expected) << "not the honest file's pixels";
    }
    EXPECT_EQ(ReadPictureFitted(bomb.toStdWString(), 50, 50, Qt::KeepAspectRatio).size(), fitted);
  }
}

// Pixel data that ends before the last row, or is cut short in the file, shows nothing.
TEST_F(PngReaderTest, PicturesWhoseRowsDoNotAllComeAreNotShown) {
  const QByteArray red("\xFF\x00\x00", 3);
  const QByteArray whole = hostile::PngBomb(40, 30, 8, 2, red, 0);
  // One row short: the header says 31.
  QByteArray short_rows = whole;
  short_rows[8 + 8 + 7] = char(31);
  // Header checks must hold for the file to reach the decoder.
  const QByteArray ihdr = short_rows.mid(12, 17);
  const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), 17));
  for (int i = 0; i < 4; ++i) short_rows[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
  // Interlaced, its stream ending before the last pass (the odd rows, full width).
  const QByteArray passes = hostile::PngRows(40, 30, red, true);
  QByteArray interlaced_short = hostile::PngBomb(40, 30, 8, 2, red, 0, true);
  const int idat = interlaced_short.indexOf("IDAT") - 4;
  interlaced_short = interlaced_short.left(idat) +
                     hostile::PngChunk("IDAT", hostile::DeflateRepeated(
                                                   passes.left(passes.size() - 15 * 121), 1)) +
                     hostile::PngChunk("IEND", QByteArray());
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"one_row_short.png", short_rows},
      {"cut_in_its_data.png", whole.left(whole.indexOf("IDAT") + 20)},
      {"interlaced_without_its_last_pass.png", interlaced_short},
  };
  ASSERT_FALSE(ReadPictureFile(Write("whole.png", whole).toStdWString()).isNull());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Write(c.name, c.bytes);
    EXPECT_TRUE(ReadPictureFile(path.toStdWString()).isNull());
    EXPECT_TRUE(ReadPictureThumbnail(path.toStdWString(), QSize(20, 15)).isNull());
  }
}

QByteArray Saved(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Honest PNGs of each kind, read at the sizes the readers show them (reduced both ways,
// which decodes row by row; reduced one way and enlarged the other; enlarged; their own
// size), give the pixels of Qt's own reader followed by its smooth scaling of the picture
// in the format that scaling works in (premultiplied when it has alpha): every channel of
// every premultiplied pixel equal, within 1 for 16-bit files, which are read at 8 bits a
// channel where Qt reads 16 and rounds.
TEST_F(PngReaderTest, PicturesAtTheSizeShownHaveQtsOwnPixels) {
  QImage palette(150, 120, QImage::Format_Indexed8);
  palette.setColorCount(4);
  palette.setColor(0, qRgba(255, 0, 0, 255));
  palette.setColor(1, qRgba(0, 255, 0, 128));
  palette.setColor(2, qRgba(0, 0, 255, 0));
  palette.setColor(3, qRgba(40, 50, 60, 200));
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 150; ++x) palette.setPixel(x, y, uint((x / 3 + y / 5 + x * y) % 4));
  const QImage deep = hostile::NoisePicture({130, 97}, true, 5).convertToFormat(QImage::Format_RGBA64);
  const struct {
    const char* name;
    QByteArray bytes;
    int tolerance;
  } files[] = {
      {"rgb.png", Saved(hostile::NoisePicture({640, 480}, false, 1).convertToFormat(QImage::Format_RGB32)), 0},
      {"rgba.png", Saved(hostile::NoisePicture({333, 211}, true, 2)), 0},
      {"grey.png", Saved(hostile::NoisePicture({200, 160}, false, 3).convertToFormat(QImage::Format_Grayscale8)), 0},
      {"palette_with_transparency.png", Saved(palette), 0},
      {"mono.png", Saved(hostile::NoisePicture({99, 71}, false, 4).convertToFormat(QImage::Format_Mono)), 0},
      {"interlaced.png", hostile::PngOf(hostile::NoisePicture({301, 199}, true, 6), true), 0},
      {"interlaced_tiny.png", hostile::PngOf(hostile::NoisePicture({3, 5}, true, 7), true), 0},
      {"rows.png", hostile::PngOf(hostile::NoisePicture({257, 131}, true, 8), false), 0},
      {"deep.png", Saved(deep), 1},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const QString path = Write(file.name, file.bytes);
    QImage qt = QImageReader(path).read();
    ASSERT_FALSE(qt.isNull());
    qt = qt.convertToFormat(qt.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                 : QImage::Format_RGB32);
    const QSize size = qt.size();
    const QSize shown[] = {QSize(size.width() * 2 / 3, size.height() / 2),
                           QSize(std::max(1, size.width() / 7), std::max(1, size.height() / 5)),
                           QSize(std::max(1, size.width() - 1), size.height() + 20),
                           QSize(size.width() * 2, size.height() * 3), size};
    for (const QSize target : shown) {
      SCOPED_TRACE(QString("at %1x%2").arg(target.width()).arg(target.height()).toStdString());
      const QImage expected = qt.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      const QImage image = ReadPictureThumbnail(path.toStdWString(), target);
      ASSERT_EQ(image.size(), target);
      ASSERT_EQ(image.hasAlphaChannel(), expected.hasAlphaChannel());
      const QImage ours = image.convertToFormat(expected.format());
      int worst = 0;
      for (int y = 0; y < target.height(); ++y) {
        const auto* a = reinterpret_cast<const uchar*>(ours.constScanLine(y));
        const auto* b = reinterpret_cast<const uchar*>(expected.constScanLine(y));
        for (int i = 0; i < 4 * target.width(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
      }
      EXPECT_LE(worst, file.tolerance);
    }
  }
}

// An interlaced picture is whole when its last pass with pixels has come, whichever of the
// seven passes that is: every small size, where some passes are empty, decodes to Qt's
// own pixels.
TEST_F(PngReaderTest, InterlacedPicturesOfEverySmallSizeComeWhole) {
  for (int width = 1; width <= 9; ++width) {
    for (int height = 1; height <= 9; ++height) {
      SCOPED_TRACE(QString("%1x%2").arg(width).arg(height).toStdString());
      const QString path = Write("small.png", hostile::PngOf(
          hostile::NoisePicture({width, height}, true, uint32_t(width * 10 + height)), true));
      const QImage qt = QImageReader(path).read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      const QImage ours = ReadPictureFile(path.toStdWString());
      ASSERT_FALSE(ours.isNull());
      EXPECT_TRUE(ours.convertToFormat(QImage::Format_ARGB32_Premultiplied) == qt);
    }
  }
}

// An 8192 x 8192 picture shown at 1920 x 1080 (1080 x 1080 of it) is decoded into the size
// shown, a row at a time: the decode's peak is the picture shown and a few rows, not the
// 256 MiB of the whole picture.
TEST_F(PngReaderTest, ALargePictureShownSmallTakesTheMemoryOfThePictureShown) {
  const QString path =
      Write("large.png", hostile::Png(8192, 8192, 8, 6, QByteArray("\x10\x80\xF0\xFF", 4)));
  ASSERT_FALSE(path.isEmpty());
  if (!testenv::ResetResidentPeak()) GTEST_SKIP() << "no resident high-water mark";
  const int64_t before = testenv::ResidentBytes();
  const QImage shown = ReadPictureFitted(path.toStdWString(), 1920, 1080, Qt::KeepAspectRatio);
  const int64_t peak = testenv::ResidentPeakBytes() - before;
  ASSERT_EQ(shown.size(), QSize(1080, 1080));
  EXPECT_EQ(QColor::fromRgba(shown.pixel(500, 500)), QColor(0x10, 0x80, 0xF0));
  EXPECT_LE(peak, shown.sizeInBytes() + (64LL << 20)) << "peak " << (peak >> 20) << " MiB";
  // What the check and the decode budget count for it.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const PictureWalk walk = WalkPicture(file, JpegWalkExtent::kWhole);
  EXPECT_LE(PictureDecodeBytes(walk, QSize(1080, 1080), true), shown.sizeInBytes() + (1 << 20));
}

}  // namespace
