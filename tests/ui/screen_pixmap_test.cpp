// Pixmaps made for a screen's density: their size in points and in pixels, and an SVG drawn
// at the pixels it covers (never stretched from its own size).
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/resource_init.h"
#include "ui/screen_pixmap.h"

namespace {

const char kCircle[] = ":/res/images/image_head/head_mask_circle.svg";  // 100 x 100
const char kShadow[] = ":/res/images/image_common/common_shadow.png";   // 60 x 60

// The mean difference per channel, alpha included, between two pictures of one size.
double Distance(const QImage& a, const QImage& b) {
  // One common format makes the channels comparable. The loops take their bounds from the first
  // picture, so the second must be at least as large, and the first must not be empty because its
  // pixel count is the divisor.
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  long long sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int column = 0; column < x.width(); ++column) {
      const QRgb p = x.pixel(column, row);
      const QRgb q = y.pixel(column, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
    }
  // Four channels per pixel: if one channel is off by 4 everywhere and the others agree, the
  // result is 1.0.
  return static_cast<double>(sum) / (4.0 * x.width() * x.height());
}

// One picture request and the result expected from it; the name becomes the test's suffix.
struct PictureCase {
  const char* name;
  const char* path;
  QSize asked;   // empty: the picture's own size
  qreal ratio;
  QSize points;  // what the pixmap covers
  QSize pixels;
};

// The 1.5x row covers rounding: 45 * 1.5 = 67.5 pixels becomes 68. The last row asks for 30 x 20
// from a square picture, so the asked size wins over the source's proportions.
const PictureCase kPictures[] = {
    {"svg_own_size_1x", kCircle, QSize(), 1.0, QSize(100, 100), QSize(100, 100)},
    {"svg_own_size_2x", kCircle, QSize(), 2.0, QSize(100, 100), QSize(200, 200)},
    {"svg_asked_size_2x", kCircle, QSize(44, 44), 2.0, QSize(44, 44), QSize(88, 88)},
    {"svg_asked_size_1_5x", kCircle, QSize(45, 45), 1.5, QSize(45, 45), QSize(68, 68)},
    {"png_own_size_2x", kShadow, QSize(), 2.0, QSize(60, 60), QSize(120, 120)},
    {"png_asked_size_2x", kShadow, QSize(30, 20), 2.0, QSize(30, 20), QSize(60, 40)},
};

class ScreenPictureTest : public ::testing::TestWithParam<PictureCase> {
 protected:
  // The paths start with ":/", so they are looked up in Qt's resource system, which has to be
  // ready before a picture is loaded.
  void SetUp() override { InitUiResources(); }
};

TEST_P(ScreenPictureTest, CoversItsPointsWithTheScreensPixels) {
  const PictureCase& c = GetParam();
  const QPixmap pixmap = ui::ScreenPicture(QString::fromLatin1(c.path), c.ratio, c.asked);
  ASSERT_FALSE(pixmap.isNull());
  EXPECT_EQ(pixmap.devicePixelRatioF(), c.ratio);
  EXPECT_EQ(pixmap.size(), c.pixels);
  // Rounding is needed on the way back too: 68 / 1.5 = 45.33, which gives 45 points.
  EXPECT_EQ((QSizeF(pixmap.size()) / pixmap.devicePixelRatioF()).toSize(), c.points);
  if (QString::fromLatin1(c.path).endsWith(".svg")) {
    // The vector drawing itself at those pixels.
    QImage vector(c.pixels, QImage::Format_ARGB32);
    // A new QImage has undefined contents, and pixels the drawing leaves alone would otherwise
    // hold noise.
    vector.fill(Qt::transparent);
    QPainter painter(&vector);
    // Without a target rectangle the renderer fills the painter's whole viewport, so the vector is
    // scaled straight to the expected pixels.
    QSvgRenderer(QString::fromLatin1(c.path)).render(&painter);
    painter.end();
    // Allows a mean difference below one step of 255 per channel.
    EXPECT_LT(Distance(pixmap.toImage(), vector), 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ScreenPictureTest, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                           // GoogleTest accepts only unique names of letters, digits and
                           // underscores, hence 1_5x for a ratio of 1.5.
                           return std::string(info.param.name);
                         });

TEST(ScreenPixmapTest, APaintedPixmapIsTransparentPointsAtTheScreensPixels) {
  const QPixmap pixmap = ui::ScreenPixmap(QSize(17, 12), 2.0);
  EXPECT_EQ(pixmap.size(), QSize(34, 24));
  EXPECT_EQ(pixmap.devicePixelRatioF(), 2.0);
  // Only an explicit transparent fill gives a known alpha here, as a fresh pixmap is
  // uninitialised.
  EXPECT_EQ(pixmap.toImage().pixelColor(0, 0).alpha(), 0);
}

TEST(ScreenPixmapTest, NoPictureGivesANullPixmap) {
  EXPECT_TRUE(ui::ScreenPicture(QStringLiteral(":/no/such/picture.svg"), 2.0).isNull());
}

}  // namespace
