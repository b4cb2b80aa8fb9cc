/*
 * Renders the board overlays into transparent images and reads single pixels, or counts paint
 * events, to check what is drawn and when. Points are handed to the arrow and the layers in global
 * coordinates, made with mapToGlobal, and are expected back in the widget's own. The last test
 * follows the pooled marks of the operational layer through showing, clearing and showing again,
 * where hidden marks stay in the pool for reuse.
 */
#include "game/ui_arrow_line.h"
#include "game/ui_chess_path_marker_layer.h"
#include "game/ui_go_operational_layer.h"
#include "game/ui_grid_mark.h"
#include "game/widget_with_pixmap.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace game {
namespace {

// Counts paint events.
template <typename W>
class Counted : public W {
 public:
  using W::W;
  int paints = 0;

 protected:
  // Counts first and then lets the real widget paint, so its drawing is unchanged.
  void paintEvent(QPaintEvent* e) override {
    ++paints;
    W::paintEvent(e);
  }
};

// DrawChildren without DrawWindowBackground keeps the widget's background out of the image, so a
// pixel nobody painted stays at alpha 0.
QImage Render(QWidget* w) {
  QImage image(w->size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST(OverlayMarksTest, ArrowHeadOfTheWorkedExample) {
  QWidget host;
  host.setGeometry(0, 0, 200, 200);
  UIArrowLine arrow(&host);
  arrow.setGeometry(0, 0, 200, 200);
  const QPoint origin = arrow.mapToGlobal(QPoint(0, 0));
  arrow.SetPoints(origin + QPoint(0, 0), origin + QPoint(100, 0));
  EXPECT_EQ(*arrow.start(), QPoint(0, 0));
  // For a tip at (100, 0) the head's corners lie 10 pixels back along the line and 10 to each
  // side.
  EXPECT_EQ(arrow.headLeft(), QPoint(90, -10));
  EXPECT_EQ(arrow.headRight(), QPoint(90, 10));
  // Equal points keep the previous head and paint nothing.
  arrow.SetPoints(origin + QPoint(30, 30), origin + QPoint(30, 30));
  EXPECT_EQ(arrow.headLeft(), QPoint(90, -10));
  const QImage empty = Render(&arrow);
  for (int x = 0; x < 200; x += 7)
    for (int y = 0; y < 200; y += 7) ASSERT_EQ(qAlpha(empty.pixel(x, y)), 0);
  arrow.SetPoints(origin + QPoint(20, 100), origin + QPoint(150, 100));
  const QImage drawn = Render(&arrow);
  EXPECT_EQ(drawn.pixelColor(80, 100), QColor(245, 183, 95));
  // With the tip at x = 150 the head starts at x = 140, so 145 is inside it.
  EXPECT_EQ(drawn.pixelColor(145, 100), QColor(245, 183, 95)) << "the head";
}

TEST(OverlayMarksTest, RepaintsOnlyOnChange) {
  QWidget host;
  host.resize(100, 100);
  auto* mark = new Counted<UIGridMark>(&host);
  auto* arrow = new Counted<UIArrowLine>(&host);
  mark->setGeometry(0, 0, 40, 40);
  arrow->setGeometry(50, 50, 40, 40);
  host.show();
  QApplication::processEvents();
  // Showing the host paints both widgets, so the counts restart here.
  mark->paints = arrow->paints = 0;
  mark->SetColor(Qt::white);
  QApplication::processEvents();
  const int after_first = mark->paints;
  EXPECT_GE(after_first, 1);
  mark->SetColor(Qt::white);
  arrow->SetPenStyle(Qt::SolidLine);
  QApplication::processEvents();
  // Setting the colour it already has must not schedule a paint. The same goes for the arrow,
  // whose pen is solid from the start.
  EXPECT_EQ(mark->paints, after_first);
  EXPECT_EQ(arrow->paints, 0);
}

TEST(OverlayMarksTest, MarkerLayerPaintsEachMarkerInItsColour) {
  QWidget host;
  host.resize(100, 100);
  UIChessPathMarkerLayer layer(&host);
  layer.setGeometry(0, 0, 100, 100);
  const QPoint o = layer.mapToGlobal(QPoint(0, 0));
  MarkerMap markers;
  markers.emplace(o + QPoint(20, 20), QColor(Qt::red));
  markers.emplace(o + QPoint(60, 20), QColor(Qt::blue));
  layer.SetMarkers(markers);
  ASSERT_EQ(layer.markers().size(), 2u);
  const QImage image = Render(&layer);
  EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(60, 20), QColor(Qt::blue));
  EXPECT_EQ(qAlpha(image.pixel(40, 60)), 0);
}

TEST(OverlayMarksTest, NullPixmapPaintsNothingImageCentredUnscaled) {
  WidgetWithPixmap none{QPixmap()};
  none.resize(20, 20);
  const QImage blank = Render(&none);
  EXPECT_EQ(qAlpha(blank.pixel(10, 10)), 0);
  QPixmap dot(4, 4);
  dot.fill(Qt::green);
  WidgetWithPixmap pix(dot);
  pix.resize(20, 20);
  const QImage image = Render(&pix);
  // The 4 pixel picture starts at (20 - 4) / 2 = 8 and covers 8 to 11; 7 and 12 are the first
  // pixels outside.
  EXPECT_EQ(image.pixelColor(8, 8), QColor(Qt::green));
  EXPECT_EQ(image.pixelColor(11, 11), QColor(Qt::green));
  EXPECT_EQ(qAlpha(image.pixel(7, 7)), 0);
  EXPECT_EQ(qAlpha(image.pixel(12, 12)), 0);
}

TEST(GoOperationalLayerTest, NoGoMarksPoolAndCaptureMarks) {
  QWidget board;
  board.resize(516, 518);
  UIGoOperationalLayer layer(&board);
  layer.setGeometry(0, 0, 516, 518);
  auto global = [&](int x, int y) { return layer.mapToGlobal(QPoint(x, y)); };
  // Counts by isHidden, which reflects an explicit hide. isVisible would be false throughout,
  // because the board is never shown.
  auto shown = [&] {
    int n = 0;
    for (const auto& m : layer.noGoMarks()) n += m.first->isHidden() ? 0 : 1;
    return n;
  };
  layer.ShowNoGoMark(global(100, 100), true);
  layer.ShowNoGoMark(global(200, 100), true);
  // The same point as the first call: the mark there is kept and no second one is stacked on it.
  layer.ShowNoGoMark(global(100, 100), true);
  EXPECT_EQ(shown(), 2);
  EXPECT_EQ(layer.noGoMarks().size(), 2u);
  const QRect g = layer.noGoMarks()[0].first->geometry();
  // QRect::center rounds down, so a mark of even size reports a centre one pixel less than the
  // point it was placed on.
  EXPECT_EQ(g.center(), QPoint(100, 100) - QPoint(g.width() % 2 ? 0 : 1, g.height() % 2 ? 0 : 1));
  layer.ClearNoGoMarks();
  EXPECT_EQ(shown(), 0);
  layer.ShowNoGoMark(global(100, 100), true);  // marked, cleared, marked again
  layer.ShowNoGoMark(global(300, 300), false);
  EXPECT_EQ(shown(), 2);
  // The pool holds the two big marks, one of them still hidden, and the new small one.
  EXPECT_EQ(layer.noGoMarks().size(), 3u) << "a free big mark is reused, a small one made";

  // Capture marks: three, then one, while the board is not on screen.
  layer.ShowGridMarks({global(10, 10), global(40, 10), global(70, 10)}, 37, Qt::white);
  EXPECT_EQ(layer.gridMarks().size(), 3u);
  int visible = 0;
  for (UIGridMark* m : layer.gridMarks()) {
    visible += m->isHidden() ? 0 : 1;
    EXPECT_EQ(m->size(), QSize(37, 37));
    EXPECT_EQ(m->color(), QColor(Qt::white));
  }
  EXPECT_EQ(visible, 3);
  layer.ShowGridMarks({global(10, 10)}, 25, Qt::black);
  EXPECT_EQ(layer.gridMarks().size(), 3u);
  EXPECT_FALSE(layer.gridMarks()[0]->isHidden());
  EXPECT_TRUE(layer.gridMarks()[1]->isHidden());
  // 10 - 25 / 2 = -2: a mark near the edge keeps its centre and may stick out of the layer.
  EXPECT_EQ(layer.gridMarks()[0]->geometry(), QRect(-2, -2, 25, 25));
  layer.HideGridMarks();
  EXPECT_TRUE(layer.gridMarks()[0]->isHidden());
}

}  // namespace
}  // namespace game
