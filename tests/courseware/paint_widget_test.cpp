/*
 * Drives one drawing layer in two ways, through mouse calls that draw as the teacher and through
 * received lists of draw ops for either side, and checks what comes out. Local strokes come back
 * as ops through the draw callback; strokes from both paths end in one shared history, which undo
 * and clean then hide, show or shorten. The tests read that history for what is kept and the
 * layer's image for what is drawn. A hidden layer yields a null image, so pixel checks need
 * SetLayerVisible(true) first.
 */
#include "courseware/whiteboard/paint_widget.h"

#include <gtest/gtest.h>

#include "draw_ops.h"

#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QtTest/QTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using cwtest::Op;

// A colour change travels as an op of its own; the point ops a local stroke reports carry an
// invalid colour.
DrawOpInfo Colour(const QColor& colour) {
  DrawOpInfo op = Op(kDrawPenColour);
  op.colour = colour;
  return op;
}

// A short horizontal pen stroke at height y (fractions).
std::list<DrawOpInfo> Stroke(double y) {
  // On the 516 by 518 layer the ends fall at x = 51.6 and 258, so the tests probe column 103, well
  // inside the stroke.
  return {Op(kDrawPenBegin, 0.1, y), Op(kDrawPenMove, 0.3, y), Op(kDrawPenEnd, 0.5, y)};
}

// Counts entries that neither side's clean hides. History().size() counts hidden ones too, so
// comparing the two tells a hidden stroke from a dropped one.
int Visible(const PaintWidget& layer) {
  int count = 0;
  for (const auto& entry : layer.History())
    if (!(entry.flags & (PaintWidget::kHiddenByStudentClean | PaintWidget::kHiddenByTeacherClean)))
      ++count;
  return count;
}

// A null image has no rows and gives false, so a "no ink" check proves something only on a layer
// that is shown.
bool AnyInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return true;
  return false;
}

class PaintWidgetTest : public ::testing::Test {
 protected:
  PaintWidgetTest() : layer_(516, 518, 0, true, 0, 0, 0, false) {
    // Ops are stored in the order they are reported, so Kinds() can be compared with a whole
    // expected sequence.
    layer_.SetDrawCallback([this](DrawOpInfo op) { reports_.push_back(op); });
  }
  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const DrawOpInfo& op : reports_) kinds.push_back(op.kind);
    return kinds;
  }

  PaintWidget layer_;
  std::vector<DrawOpInfo> reports_;
};

TEST_F(PaintWidgetTest, LocalPenStrokeIsReportedAsFractionsAndDrawn) {
  layer_.SetLayerVisible(true);
  layer_.OnMousePress(100, 200);
  layer_.OnMouseMove(100, 200);  // no move: neither drawn nor reported
  layer_.OnMouseMove(150, 200);
  // The release point is part of the stroke: pixel 175 below lies between the move to 150 and the
  // release at 200, so it is inked only if the release draws the last segment.
  layer_.OnMouseRelease(200, 200);
  EXPECT_EQ(Kinds(), (std::vector<int>{kDrawPenBegin, kDrawPenMove, kDrawPenEnd}));
  EXPECT_DOUBLE_EQ(reports_[1].x, 150.0 / 516);
  EXPECT_DOUBLE_EQ(reports_[1].y, 200.0 / 518);
  EXPECT_FALSE(reports_[1].colour.isValid());
  const QImage image = layer_.TakeImage();
  EXPECT_EQ(QColor::fromRgba(image.pixel(175, 200)).rgb(), QColor(Qt::black).rgb());
  EXPECT_FALSE(layer_.IsModified());
  ASSERT_EQ(layer_.History().size(), 1u);
  // Exact equality also shows that no hidden bit is set.
  EXPECT_EQ(layer_.History().front().flags, PaintWidget::kTeacherStroke);
}

TEST_F(PaintWidgetTest, ClickStartsAndEndsAStrokeThatDrawsNothing) {
  layer_.SetLayerVisible(true);
  layer_.OnMousePress(10, 10);
  layer_.OnMouseRelease(10, 10);
  EXPECT_EQ(Kinds(), (std::vector<int>{kDrawPenBegin, kDrawPenEnd}));
  EXPECT_FALSE(AnyInk(layer_.TakeImage()));
}

TEST_F(PaintWidgetTest, PressOffTheLayerStartsNoStroke) {
  // Valid columns run from 0 to 515, so 516 is the first one off the right edge and -1 the first
  // off the left.
  layer_.OnMousePress(516, 10);
  layer_.OnMousePress(-1, 10);
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(layer_.TeaStrokeInProgress(), nullptr);
}

TEST_F(PaintWidgetTest, EraserModeReportsEraserKinds) {
  layer_.SetTeaDrawType(PaintWidget::kModeEraser);
  layer_.SetTeaDrawType(7);  // no such mode: ignored
  EXPECT_EQ(layer_.GetTeaDrawType(), PaintWidget::kModeEraser);
  layer_.OnMousePress(10, 10);
  layer_.OnMouseMove(30, 10);
  layer_.OnMouseRelease(40, 10);
  EXPECT_EQ(Kinds(), (std::vector<int>{kDrawEraserBegin, kDrawEraserMove, kDrawEraserEnd}));
  ASSERT_EQ(layer_.History().size(), 1u);
  EXPECT_EQ(layer_.History().front().unit->Type(), 2);
}

TEST_F(PaintWidgetTest, ReceivedPointsLandOnTheSendersPixels) {
  layer_.ExecuteTeaDrawCommand({Op(kDrawPenBegin, 0.5, 0.5)}, true);
  EXPECT_EQ(layer_.TeaStrokeInProgress()->LastPoint(), QPoint(258, 259));
  // Every pixel of the layer travels as a float fraction and comes back the same.
  for (int x = 0; x < 516; ++x) {
    // Narrowing to float can leave the fraction slightly under x / 516; a conversion that just
    // cuts off decimals could then land on x - 1.
    const float f = static_cast<float>(double(x) / 516);
    ASSERT_EQ(layer_.ToLayerPixel(f, 0).x(), x);
  }
}

TEST_F(PaintWidgetTest, HostilePeerPointsAreDropped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  layer_.SetLayerVisible(true);
  // NaN compares false with everything, so a test for "below 0 or above 1" would let it through.
  // The last op has good coordinates, so its unknown kind alone must rule it out.
  layer_.ExecuteStuDrawCommand({Op(kDrawPenBegin, nan, 0.5), Op(kDrawPenBegin, 0.5, inf),
                                Op(kDrawPenBegin, -0.2, 0.5), Op(kDrawPenBegin, 0.5, 7.0),
                                Op(kDrawPenBegin, -1e300, 1e300), Op(42, 0.5, 0.5)},
                               true);
  EXPECT_EQ(layer_.StuStrokeInProgress(), nullptr);
  EXPECT_FALSE(AnyInk(layer_.TakeImage()));
}

TEST_F(PaintWidgetTest, ColourChangeAloneDrawsNothing) {
  layer_.SetLayerVisible(true);
  // Taking the image clears the modified mark, so a mark seen after the colour op could come only
  // from that op.
  layer_.TakeImage();
  layer_.ExecuteStuDrawCommand({Colour(QColor(1, 2, 3))}, true);
  EXPECT_EQ(layer_.GetStuPenColor(), QColor(1, 2, 3));
  EXPECT_FALSE(layer_.IsModified());
  layer_.ExecuteStuDrawCommand(Stroke(0.5), true);
  const QColor ink = QColor::fromRgba(layer_.TakeImage().pixel(103, 259));
  EXPECT_GT(ink.alpha(), 128);  // three quarters of the row
  // The summed tolerance of 3 leaves room for rounding in the channels of a partly transparent
  // pixel.
  EXPECT_LE(std::abs(ink.red() - 1) + std::abs(ink.green() - 2) + std::abs(ink.blue() - 3), 3);
}

TEST_F(PaintWidgetTest, TeacherCleanHidesBothSidesAndOnlyTheLastCleanCanBeUndone) {
  layer_.SetLayerVisible(true);
  layer_.ExecuteTeaDrawCommand(Stroke(0.1), true);
  layer_.ExecuteTeaDrawCommand(Stroke(0.2), true);
  layer_.ExecuteStuDrawCommand(Stroke(0.3), true);
  ASSERT_EQ(Visible(layer_), 3);
  struct Step {
    bool teacher;
    int kind;
    int visible;
    // Entries left in the history, hidden ones included: 0 visible with 3 kept can still be
    // undone, 0 with 0 cannot.
    size_t kept;
  };
  const Step steps[] = {
      {true, kDrawClear, 0, 3},  // hides all three
      {true, kDrawUndo, 3, 3},   // shows them again
      {true, kDrawClear, 0, 3},
      {true, kDrawClear, 0, 0},  // drops what the previous clean hid
      {true, kDrawUndo, 0, 0},   // nothing left to show
  };
  // The rows run on one layer in order, so each expects the state the row before it left.
  for (const Step& s : steps) {
    layer_.ExecuteTeaDrawCommand({Op(s.kind)}, true);
    EXPECT_EQ(Visible(layer_), s.visible);
    EXPECT_EQ(layer_.History().size(), s.kept);
  }
}

TEST_F(PaintWidgetTest, StudentUndoAfterACleanAndANewStroke) {
  layer_.ExecuteTeaDrawCommand(Stroke(0.05), true);
  layer_.ExecuteStuDrawCommand(Stroke(0.1), true);
  layer_.ExecuteStuDrawCommand(Stroke(0.2), true);
  layer_.ExecuteStuDrawCommand({Op(kDrawClear)}, true);
  EXPECT_EQ(Visible(layer_), 1) << "a student clean leaves the teacher's stroke";
  layer_.ExecuteStuDrawCommand(Stroke(0.3), true);
  // The newest action goes first: four entries become three, and S1 and S2 stay hidden until the
  // next undo reaches the clean.
  layer_.ExecuteStuDrawCommand({Op(kDrawUndo)}, true);  // removes S3
  EXPECT_EQ(layer_.History().size(), 3u);
  EXPECT_EQ(Visible(layer_), 1);
  layer_.ExecuteStuDrawCommand({Op(kDrawUndo)}, true);  // shows S1, S2
  EXPECT_EQ(Visible(layer_), 3);
  layer_.ExecuteStuDrawCommand({Op(kDrawUndo)}, true);
  layer_.ExecuteStuDrawCommand({Op(kDrawUndo)}, true);
  layer_.ExecuteStuDrawCommand({Op(kDrawUndo)}, true);  // none left: the teacher's stays
  ASSERT_EQ(layer_.History().size(), 1u);
  EXPECT_EQ(layer_.History().front().flags, PaintWidget::kTeacherStroke);
}

TEST_F(PaintWidgetTest, TeacherUndoShowsStudentStrokesButNeverRemovesThem) {
  layer_.ExecuteStuDrawCommand(Stroke(0.1), true);
  layer_.ExecuteTeaDrawCommand({Op(kDrawClear)}, true);
  layer_.ExecuteStuDrawCommand(Stroke(0.2), true);
  // Undoes the clean, so the first stroke joins the second, which was drawn after the clean and
  // never hidden.
  layer_.ExecuteTeaDrawCommand({Op(kDrawUndo)}, true);
  EXPECT_EQ(Visible(layer_), 2);
  layer_.ExecuteTeaDrawCommand({Op(kDrawUndo)}, true);
  EXPECT_EQ(layer_.History().size(), 2u);
}

TEST_F(PaintWidgetTest, ResizeRedrawsEveryVisibleStrokeAtTheNewScale) {
  layer_.SetLayerVisible(true);
  layer_.ExecuteTeaDrawCommand(Stroke(0.5), true);
  // The stroke now runs from x = 40 to 200 on row 150, so column 120 is its middle.
  layer_.Resize(400, 300);
  const QImage image = layer_.TakeImage();
  ASSERT_EQ(image.size(), QSize(400, 300));
  EXPECT_GT(qAlpha(image.pixel(120, 150)), 0);
  int rows = 0;
  for (int y = 0; y < 300; ++y) rows += qAlpha(image.pixel(120, y)) > 0 ? 1 : 0;
  EXPECT_LE(rows, 3) << "the pen keeps its width";
}

TEST_F(PaintWidgetTest, HiddenLayerKeepsStrokesAndDrawsThemWhenShown) {
  layer_.ExecuteTeaDrawCommand(Stroke(0.5), true);
  EXPECT_TRUE(layer_.TakeImage().isNull());
  layer_.SetLayerVisible(true);
  EXPECT_GT(qAlpha(layer_.TakeImage().pixel(103, 259)), 0);
}

TEST_F(PaintWidgetTest, ClearStrokesCannotBeUndone) {
  layer_.SetLayerVisible(true);
  layer_.ExecuteTeaDrawCommand(Stroke(0.5), true);
  layer_.ExecuteTeaDrawCommand({Op(kDrawClear)}, true);
  // The clean before it left a hidden stroke that an undo could show; ClearStrokes must drop that
  // one as well.
  layer_.ClearStrokes();
  layer_.ExecuteTeaDrawCommand({Op(kDrawUndo)}, true);
  EXPECT_TRUE(layer_.History().empty());
  EXPECT_FALSE(AnyInk(layer_.TakeImage()));
}

TEST_F(PaintWidgetTest, CursorPictures) {
  layer_.SetCursorImage("green");
  const QImage green = layer_.GetCursorImage();
  layer_.SetCursorImage("black");
  EXPECT_FALSE(green.isNull());
  EXPECT_EQ(green, layer_.GetCursorImage());
  layer_.SetCursorImage("erase");
  EXPECT_EQ(layer_.GetCursorImage().height(), 51);
  // An unknown name replaces the picture with a null one, unlike an unknown draw mode, which
  // leaves the old mode in place.
  layer_.SetCursorImage("purple");
  EXPECT_TRUE(layer_.GetCursorImage().isNull());
}

TEST_F(PaintWidgetTest, MouseEventsDriveStrokesOnlyWhileDrawingIsOn) {
  layer_.SetLayerVisible(true);
  layer_.show();
  QTest::mousePress(&layer_, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  // A move has no button of its own, so the held left button is passed separately in the buttons
  // state.
  QMouseEvent move(QEvent::MouseMove, QPointF(80, 50), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&layer_, &move);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&layer_, &leave);  // leaving ends the stroke where it was
  EXPECT_EQ(Kinds(), (std::vector<int>{kDrawPenBegin, kDrawPenMove, kDrawPenEnd}));
  // A leave event carries no position, so the end takes the last move's x, 80.
  EXPECT_DOUBLE_EQ(reports_.back().x, 80.0 / 516);

  // Emptied so that the next check speaks for the right button alone.
  reports_.clear();
  QTest::mousePress(&layer_, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_TRUE(reports_.empty());

  layer_.SetDrawEnabled(false);
  EXPECT_TRUE(layer_.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(layer_.GetCursorPos(), QPoint(-1, -1));
  QTest::mousePress(&layer_, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
