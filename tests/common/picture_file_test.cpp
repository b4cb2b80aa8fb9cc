/*
 * Writes small, oversized, malformed and absent pictures into a temporary folder and checks the
 * size query, the full read and the thumbnail read against them. A file whose size query comes
 * back invalid must also give a null image from both reads. Thumbnails of accepted files must have
 * exactly the size requested.
 */
#include "common/picture_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "support/declared_png.h"
#include "support/test_env.h"

namespace {

class PictureFileTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testenv::MakeTempDir(QStringLiteral("picture")); }
  // Joins with no separator, so folder_ has to end in a slash.
  QString Path(const char* name) const { return folder_ + QLatin1String(name); }

  QString folder_;
};

TEST_F(PictureFileTest, EveryReadChecksTheDeclaredSizeFirst) {
  QImage small(40, 30, QImage::Format_RGB32);
  small.fill(Qt::red);
  ASSERT_TRUE(small.save(Path("small.png")));
  ASSERT_TRUE(testenv::WriteBlackPng(Path("limit.png"), 8192, 8192));
  ASSERT_TRUE(testenv::WriteBlackPng(Path("wide.png"), 8193, 8192));
  ASSERT_TRUE(testenv::WriteBlackPng(Path("huge.png"), 17000, 17000));
  // Far wider than 8192 yet accepted: the limit is not on each side alone, since 100000 x 1 is
  // fewer pixels than 8193 x 8192.
  ASSERT_TRUE(testenv::WriteBlackPng(Path("line.png"), 100000, 1));
  QFile text(Path("text.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture at all");
  text.close();
  QFile cut(Path("cut.png"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  // The explicit 18 keeps the zero bytes: 8 of signature, 4 of length, 4 of type, then 2 of the
  // width's 4.
  cut.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18));
  cut.close();

  struct Case {
    const char* name;
    QSize declared;  // invalid: refused
  };
  const Case cases[] = {
      {"small.png", QSize(40, 30)},      {"limit.png", QSize(8192, 8192)},
      {"wide.png", QSize()},             {"huge.png", QSize()},
      {"line.png", QSize(100000, 1)},    {"text.png", QSize()},
      {"cut.png", QSize()},              {"missing.png", QSize()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path(c.name);
    EXPECT_EQ(DecodablePictureSize(path), c.declared);
    // Accepted pictures skip the null checks below.
    if (c.declared.isValid()) continue;
    EXPECT_TRUE(ReadPictureFile(path.toStdWString()).isNull());
    EXPECT_TRUE(ReadPictureThumbnail(path.toStdWString(), QSize(100, 75)).isNull());
  }
  // What is decoded is what was drawn.
  EXPECT_EQ(ReadPictureFile(Path("small.png").toStdWString()).pixel(5, 5), QColor(Qt::red).rgb());
}

TEST_F(PictureFileTest, ThumbnailsComeAtTheSizeAsked) {
  QImage photo(640, 480, QImage::Format_RGB32);
  photo.fill(Qt::blue);
  for (const char* name : {"photo.png", "photo.jpg"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(photo.save(Path(name)));
    const QImage thumbnail = ReadPictureThumbnail(Path(name).toStdWString(), QSize(100, 75));
    ASSERT_EQ(thumbnail.size(), QSize(100, 75));
    // JPEG is lossy, so blue may be off by up to 7.
    EXPECT_LT(std::abs(QColor(thumbnail.pixel(50, 37)).blue() - 255), 8);
  }
  // An invalid target gives a null image even for a readable file.
  EXPECT_TRUE(ReadPictureThumbnail(Path("photo.png").toStdWString(), QSize()).isNull());
}

}  // namespace
