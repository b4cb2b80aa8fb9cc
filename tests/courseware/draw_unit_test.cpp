#include "courseware/whiteboard/draw_unit.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

QImage Transparent(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(QColor(255, 255, 255, 0));
  return image;
}

QImage Opaque(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::white);
  return image;
}

int Alpha(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

bool AnyInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (Alpha(image, x, y) != 0) return true;
  return false;
}

// Rows with ink in one column: the thickness of a horizontal line there.
int InkRows(const QImage& image, int x) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) rows += Alpha(image, x, y) > 0 ? 1 : 0;
  return rows;
}

TEST(DrawUnitTest, AddsPointsOnTheCanvasAfterAMoveOfOnePixel) {
  struct Case {
    QPoint p;
    bool added;
  };
  // A 100 x 50 canvas, stroke started at (10, 10); each case follows the previous one.
  const Case cases[] = {
      {{10, 10}, false},  // no move
      {{11, 10}, true},   // one pixel in x
      {{11, 11}, true},   // one pixel in y
      {{99, 49}, true},   // the last column and row are on the canvas
      {{100, 20}, false}, // x = width
      {{20, 50}, false},  // y = height
      {{-1, 5}, false},
  };
  DrawUnitPen pen(QPoint(10, 10), QRect(0, 0, 100, 50));
  int expected = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(pen.AddPoint(c.p), c.added) << c.p.x() << "," << c.p.y();
    if (c.added) ++expected;
    EXPECT_EQ(pen.PointCount(), expected);
  }
  EXPECT_EQ(pen.LastPoint(), QPoint(99, 49));
}

TEST(DrawUnitTest, StartOffTheCanvasGivesAnEmptyStrokeThatDrawsNothing) {
  DrawUnitErase eraser(QPoint(200, 10), QRect(0, 0, 100, 50));
  EXPECT_EQ(eraser.PointCount(), 0);
  EXPECT_EQ(eraser.LastPoint(), QPoint(-1, -1));
  QImage image = Opaque(100, 50);
  eraser.RenderFitted(&image, false);
  EXPECT_EQ(Alpha(image, 0, 0), 255);
  EXPECT_EQ(Alpha(image, 99, 49), 255);
}

TEST(DrawUnitTest, EmptyCanvasBecomesThirtyByForty) {
  DrawUnitPen pen(QPoint(5, 5), QRect());
  EXPECT_EQ(pen.GetCanvas(), QRect(0, 0, 30, 40));
  EXPECT_EQ(pen.GetDirtyRect(), QRect(0, 0, 30, 40));
}

TEST(DrawUnitTest, StrokeDrawnAtTwiceTheSizeKeepsItsPenWidth) {
  DrawUnitPen pen(QPoint(100, 100), QRect(0, 0, 516, 518));
  pen.AddPoint(QPoint(200, 100));
  QImage small = Transparent(516, 518);
  pen.RenderFitted(&small, false);
  QImage large = Transparent(1032, 1036);
  pen.RenderFitted(&large, false);
  EXPECT_GT(Alpha(small, 150, 100), 0);
  EXPECT_GT(Alpha(large, 300, 200), 0);
  EXPECT_EQ(Alpha(large, 150, 100), 0);
  EXPECT_EQ(InkRows(large, 300), InkRows(small, 150));
  EXPECT_LE(InkRows(large, 300), 3);
  // Dirty rectangle: the noted points (first of each segment, then the last) +- 5.
  EXPECT_EQ(large.rect().intersected(pen.GetDirtyRect()), QRect(QPoint(195, 195), QPoint(404, 204)));
}

TEST(DrawUnitTest, IncrementalRenderDrawsOnlyTheNewSegments) {
  DrawUnitPen pen(QPoint(10, 10), QRect(0, 0, 200, 100));
  pen.AddPoint(QPoint(50, 10));
  QImage first = Transparent(200, 100);
  pen.RenderFitted(&first, true);
  EXPECT_GT(Alpha(first, 30, 10), 0);

  pen.AddPoint(QPoint(50, 50));
  pen.AddPoint(QPoint(90, 50));
  pen.AddPoint(QPoint(130, 50));
  QImage second = Transparent(200, 100);
  pen.RenderFitted(&second, true);
  EXPECT_EQ(Alpha(second, 30, 10), 0) << "the old segment was drawn again";
  EXPECT_GT(Alpha(second, 50, 30), 0);
  EXPECT_GT(Alpha(second, 110, 50), 0);
  EXPECT_EQ(pen.GetDirtyRect(), QRect(QPoint(45, 5), QPoint(134, 54)));

  // Nothing new: nothing drawn, only the area around the last point is marked.
  QImage third = Transparent(200, 100);
  pen.RenderFitted(&third, true);
  EXPECT_FALSE(AnyInk(third));
  EXPECT_EQ(pen.GetDirtyRect(), QRect(QPoint(125, 45), QPoint(134, 54)));

  // Reset: the next incremental render is a whole one.
  pen.ResetRender();
  QImage fourth = Transparent(200, 100);
  pen.RenderFitted(&fourth, true);
  EXPECT_GT(Alpha(fourth, 30, 10), 0);
}

TEST(DrawUnitTest, DirtyRectangleStopsAtTheTopLeftCorner) {
  DrawUnitPen pen(QPoint(2, 3), QRect(0, 0, 100, 100));
  pen.AddPoint(QPoint(20, 3));
  QImage image = Transparent(100, 100);
  pen.RenderFitted(&image, false);
  EXPECT_EQ(pen.GetDirtyRect(), QRect(QPoint(0, 0), QPoint(24, 7)));
}

TEST(DrawUnitTest, EraserClearsDiscsOfFivePercentOfTheHeight) {
  // Pen ink on an opaque page, then an eraser stroke across both.
  QImage image = Opaque(516, 518);
  DrawUnitPen pen(QPoint(0, 200), QRect(0, 0, 516, 518));
  pen.SetColor(Qt::red);
  pen.AddPoint(QPoint(515, 200));
  pen.RenderFitted(&image, false);

  DrawUnitErase eraser(QPoint(100, 200), QRect(0, 0, 516, 518));
  eraser.AddPoint(QPoint(300, 200));
  eraser.RenderFitted(&image, false);
  EXPECT_EQ(eraser.GetRadius(), 25);
  for (int x : {100, 150, 201, 250, 300}) EXPECT_EQ(Alpha(image, x, 200), 0) << x;
  EXPECT_EQ(Alpha(image, 200, 200 + 22), 0);  // inside every disc's reach
  EXPECT_EQ(Alpha(image, 200, 200 + 28), 255);
  EXPECT_EQ(Alpha(image, 60, 200), 255) << "pen ink before the stroke stays";
  EXPECT_EQ(qRed(image.pixel(60, 200)), 255);
  // Dirty: the disc centres with a margin of r + 5.
  EXPECT_EQ(eraser.GetDirtyRect(), QRect(QPoint(70, 170), QPoint(329, 229)));
}

TEST(DrawUnitTest, EraserOnAVeryLowCanvasStillEnds) {
  // 5 % of 12 px truncates to 0: the radius is kept at 1 so the sweep has a step.
  QImage image = Opaque(200, 12);
  DrawUnitErase eraser(QPoint(0, 5), QRect(0, 0, 200, 12));
  eraser.AddPoint(QPoint(199, 5));
  eraser.RenderFitted(&image, false);
  EXPECT_EQ(eraser.GetRadius(), 1);
  EXPECT_EQ(Alpha(image, 100, 5), 0);
}

TEST(DrawUnitTest, TypesAndColour) {
  DrawUnitPen pen(QPoint(1, 1), QRect(0, 0, 10, 10));
  DrawUnitErase eraser(QPoint(1, 1), QRect(0, 0, 10, 10));
  EXPECT_EQ(pen.Type(), 1);
  EXPECT_EQ(eraser.Type(), 2);
  EXPECT_EQ(pen.GetColor(), QColor(Qt::black));
}

}  // namespace
