#include "common/smooth_shrink.h"

#include <gtest/gtest.h>

#include <QImage>

#include "support/hostile_pictures.h"

namespace {

QImage Noise(QSize size, bool alpha, uint32_t seed) {
  return hostile::NoisePicture(size, alpha, seed)
      .convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// Fed a row at a time, a shrink makes the very pixels QImage's own smooth reduction of the
// whole picture makes (no tolerance): for ratios far from and near 1, widths not a multiple
// of anything, a source of a row or a column more than its output, with and without alpha.
TEST(SmoothShrinkTest, MakesThePixelsOfQtsSmoothScale) {
  const struct {
    QSize from;
    QSize to;
  } cases[] = {
      {{640, 480}, {100, 75}},  {{1001, 999}, {1000, 998}}, {{8193, 3}, {7, 2}},
      {{300, 200}, {299, 1}},   {{37, 1000}, {1, 999}},     {{2, 2}, {1, 1}},
      {{1920, 1080}, {1919, 17}}, {{997, 3001}, {260, 783}}, {{5, 1000}, {3, 7}},
  };
  for (const auto& c : cases) {
    for (bool alpha : {false, true}) {
      SCOPED_TRACE(QString("%1x%2 to %3x%4 alpha %5")
                       .arg(c.from.width()).arg(c.from.height())
                       .arg(c.to.width()).arg(c.to.height()).arg(alpha).toStdString());
      const QImage source = Noise(c.from, alpha, uint32_t(c.from.width() * 31 + c.to.height()));
      const QImage expected = source.scaled(c.to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      ASSERT_TRUE(SmoothShrink::Fits(c.from, c.to));
      SmoothShrink shrink(c.from, c.to, alpha);
      ASSERT_TRUE(shrink.ok());
      for (int y = 0; y < source.height(); ++y)
        shrink.AddRow(reinterpret_cast<const QRgb*>(source.constScanLine(y)));
      const QImage shrunk = shrink.Take();
      ASSERT_EQ(shrunk.size(), c.to);
      ASSERT_EQ(shrunk.format(), expected.format());
      int differing = 0;
      for (int y = 0; y < c.to.height(); ++y)
        for (int x = 0; x < c.to.width(); ++x)
          if (shrunk.pixel(x, y) != expected.pixel(x, y) && differing++ < 3)
            ADD_FAILURE() << "at " << x << "," << y << std::hex << ": " << shrunk.pixel(x, y)
                          << " against Qt's " << expected.pixel(x, y);
      EXPECT_EQ(differing, 0);
      // What it holds beside its output is a few of its rows, whatever the source's size.
      EXPECT_LE(SmoothShrink::HeldBytes(c.from, c.to),
                5LL * c.to.width() * 16 + (c.to.width() + c.to.height()) * 64LL);
    }
  }
}

// A shrink gives nothing before its last row, and takes no size it cannot reduce to.
TEST(SmoothShrinkTest, GivesNothingUntilEveryRowCame) {
  const QImage source = Noise({50, 40}, false, 7);
  SmoothShrink shrink({50, 40}, {10, 8}, false);
  for (int y = 0; y < 39; ++y) shrink.AddRow(reinterpret_cast<const QRgb*>(source.constScanLine(y)));
  EXPECT_TRUE(shrink.Take().isNull());
  for (const QSize to : {QSize(50, 8), QSize(10, 40), QSize(60, 8), QSize(0, 8)}) {
    EXPECT_FALSE(SmoothShrink::Fits({50, 40}, to));
    EXPECT_FALSE(SmoothShrink({50, 40}, to, false).ok());
  }
}

}  // namespace
