/*
 * Drives a DrawBoard through resizes, received drawing records and mouse strokes, then checks the
 * composed image and the state of its layer. Received records give points as fractions of the
 * layer, while mouse calls use board pixels. Composing merges page and strokes and also resets the
 * modified flag, so the tests check that flag around each compose.
 */
#include "courseware/whiteboard/draw_board.h"

#include <gtest/gtest.h>

#include "draw_ops.h"

#include <QImage>

#include "courseware/whiteboard/paint_widget.h"

namespace {

using cwtest::Op;

// A resize counts once either side changes by at least 20: 419x319 and 381x281 differ by 19 on
// both sides and are dropped, while 420x300 passes on width alone.
TEST(DrawBoardTest, SmallResizesAreIgnored) {
  struct Case {
    int w, h;
    QSize page;
  };
  const Case cases[] = {
      {419, 319, {400, 300}},
      {381, 281, {400, 300}},
      {420, 300, {420, 300}},
      {400, 320, {400, 320}},
      {620, 465, {620, 465}},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh board, since an accepted resize would change the size that the next
    // one is compared with.
    DrawBoard board(400, 300, 2, true, 0, 0, 5, false);
    board.ShowPage(true);
    board.Resize(c.w, c.h);
    EXPECT_EQ(board.GetPageSize(), c.page) << c.w << "x" << c.h;
    EXPECT_EQ(board.size(), c.page);
    EXPECT_EQ(board.GetLayer()->GetLayerSize(), c.page);
    EXPECT_EQ(board.ComposeImage().size(), c.page);
  }
}

TEST(DrawBoardTest, ResizeRedrawsPageAndStrokes) {
  DrawBoard board(400, 300, 2, true, 0, 0, 5, false);
  board.ShowPage(true);
  board.ExecuteTeaDrawCommand({Op(kDrawPenBegin, 0.1, 0.5), Op(kDrawPenEnd, 0.9, 0.5)}, true);
  board.Resize(620, 465);
  const QImage image = board.ComposeImage();
  ASSERT_EQ(image.size(), QSize(620, 465));
  // The stroke was made at 400x300 on row 150. Redrawn at half of 465 it passes row 232, and
  // column 310 is midway between its ends at 62 and 558.
  EXPECT_EQ(QColor(image.pixel(310, 232)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(310, 100)), QColor(Qt::white));
}

TEST(DrawBoardTest, ComposeTakesPageAndStrokes) {
  DrawBoard board(400, 300, 1, true, 0, 0, 3, false);
  EXPECT_EQ(board.GetContext(), 1);
  EXPECT_EQ(board.GetPageIndex(), 3);
  board.ShowPage(true);
  board.ComposeImage();
  EXPECT_FALSE(board.IsModified());
  board.SetPenColor(Qt::red);
  board.MousePress(40, 150);
  board.MouseMove(200, 150);
  board.MouseRelease(360, 150);
  EXPECT_TRUE(board.IsModified());
  const QImage image = board.ComposeImage();
  EXPECT_FALSE(board.IsModified());
  // The 1.5 px line covers three quarters of row 150.
  const QColor ink(image.pixel(100, 150));
  EXPECT_EQ(ink.red(), 255);
  // Red over white keeps the red channel at 255 either way, so green shows the coverage: a quarter
  // of 255 is about 64.
  EXPECT_LT(ink.green(), 100);
  EXPECT_EQ(QColor(image.pixel(100, 100)), QColor(Qt::white));
}

TEST(DrawBoardTest, HiddenPageComposesNothingButTakesTheStrokes) {
  DrawBoard board(400, 300, 0, true, 0, 0, 0, false);
  board.ShowPage(true);
  board.ShowPage(false);
  board.ExecuteTeaDrawCommand({Op(kDrawPenBegin, 0.1, 0.5), Op(kDrawPenEnd, 0.9, 0.5)}, true);
  // Without this check the last expectation would also pass if the hidden page had dropped the
  // stroke.
  ASSERT_TRUE(board.GetLayer()->IsModified());
  EXPECT_TRUE(board.ComposeImage().isNull());
  EXPECT_FALSE(board.GetLayer()->IsModified());
}

TEST(DrawBoardTest, CleanDrawsCannotBeUndone) {
  DrawBoard board(516, 518, 0, true, 0, 0, 0, false);
  board.SetPaintEnabled(false);
  board.ShowPage(true);
  board.ExecuteTeaDrawCommand({Op(kDrawPenBegin, 0.1, 0.5), Op(kDrawPenEnd, 0.9, 0.5)}, true);
  board.ExecuteTeaDrawCommand({Op(kDrawClear)}, true);
  board.CleanDraws();
  // Clearing leaves a step that could be undone; CleanDraws drops the history, so this undo finds
  // nothing to restore.
  board.ExecuteTeaDrawCommand({Op(kDrawUndo)}, true);
  EXPECT_TRUE(board.GetLayer()->History().empty());
}

// The board's setters pass through to the layer, where the peer's colour is read back as the
// student pen colour.
TEST(DrawBoardTest, ToolsReachTheLayer) {
  DrawBoard board(400, 300, 0, false, 0, 0, 0, false);
  board.SetDrawType(PaintWidget::kModeEraser);
  EXPECT_EQ(board.GetLayer()->GetTeaDrawType(), PaintWidget::kModeEraser);
  board.SetDrawEnabled(true);
  EXPECT_TRUE(board.GetLayer()->IsDrawEnabled());
  board.SetPeerPenColor(Qt::blue);
  EXPECT_EQ(board.GetLayer()->GetStuPenColor(), QColor(Qt::blue));
}

}  // namespace
