#include "game/go_board_test_util.h"
#include "game/ui_go_operational_layer.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Renders a 19-line board mid-game as the lesson shows it. With KMV_GO_BOARD_PNG set the
// picture is also written there, for looking at it.
TEST(GoBoardLookTest, MidGameBoardLooksFinished) {
  // The application style sheet's entry for the last-move marker.
  const QString saved = qApp->styleSheet();
  qApp->setStyleSheet(QStringLiteral(
      "QLabel#lb_last_chess_icon{border-image:url(:/res/images/image_online_class/"
      "last_chess_icon.png);border:none;}"));
  GoBoardFixture f(19);
  f.form->SetShowNum(true);
  f.form->SetShowLastRed(true);
  f.form->OnReceiveBiaoChiState(true);
  const int moves[][2] = {{3, 3},  {15, 15}, {15, 3}, {3, 15}, {9, 9},  {9, 3},  {2, 9},
                          {16, 9}, {5, 2},   {13, 16}, {3, 5}, {10, 15}, {14, 2}, {16, 5}};
  int colour = 0;
  for (const auto& m : moves) {
    f.form->ApplyPeerOperation(colour, -1, -1, m[0], m[1]);
    f.form->OnReceiveStopMovie();  // the lesson window's animation ended
    colour = 1 - colour;
  }
  f.form->show();
  QApplication::processEvents();
  const QImage image = f.form->grab().toImage();
  if (const char* path = getenv("KMV_GO_BOARD_PNG")) image.save(QString::fromLocal8Bit(path));
  qApp->setStyleSheet(saved);

  ASSERT_EQ(image.size(), QSize(516, 518));
  auto lightness = [&](QPoint p) { return image.pixelColor(p).lightness(); };
  // A black stone is dark, a white stone light, the wood in between.
  EXPECT_LT(lightness(f.Centre(3, 3) + QPoint(5, 5)), 90);
  EXPECT_GT(lightness(f.Centre(15, 15) + QPoint(-6, -6)), 200);
  const int wood = lightness(f.Centre(6, 12) + QPoint(7, 7));
  EXPECT_GT(wood, 100);
  EXPECT_LT(wood, 220);
  // Grid line and star point in the line colour.
  EXPECT_LT(lightness(f.Centre(7, 12)), 80);
  // The newest stone carries the red marker in its top-left corner.
  GoButton* last = f.form->StoneAtPoint(16, 5);
  ASSERT_TRUE(last->IsMarkerShown());
  const QColor marker = image.pixelColor(last->geometry().topLeft() + QPoint(1, 1));
  EXPECT_GT(marker.red(), 150);
  EXPECT_LT(marker.green(), 100);
}

}  // namespace

namespace {

// A 9-line board right after a capture, with the capture marks and a refused ko point.
TEST(GoBoardLookTest, NineLineBoardWithCaptureAndNoGoMarks) {
  GoBoardFixture f(9);
  f.form->SetBoardSize(9, 23, 23, true);
  f.form->SetShowNum(true);
  f.form->OnReceiveBiaoChiState(true);
  // Black takes the white stone at (4,4) in a ko shape; white may not retake at once.
  const int moves[][2] = {{3, 4}, {5, 3}, {4, 3}, {6, 4}, {4, 5}, {5, 5}, {8, 8}, {4, 4}};
  int colour = 0;
  for (const auto& m : moves) {
    f.form->ApplyPeerOperationSilently(colour, -1, -1, m[0], m[1]);
    colour = 1 - colour;
  }
  f.form->SetOperateMode(0);
  f.Click(5, 4);  // black takes the white stone at (4,4)
  f.form->OnReceiveStopMovie();  // the window's animation of the new stone ended
  EXPECT_EQ(f.Colour(4, 4), -1);
  f.form->SetOperateMode(1);
  f.Click(4, 4);  // white's immediate retake is a ko
  EXPECT_EQ(f.Colour(4, 4), -1);
  f.form->show();
  QApplication::processEvents();
  const QImage image = f.form->grab().toImage();
  if (const char* path = getenv("KMV_GO_BOARD9_PNG")) image.save(QString::fromLocal8Bit(path));
  ASSERT_EQ(image.size(), QSize(516, 518));
  // The refused point carries the big no-go picture, the taken stone's point a white mark.
  const QPoint ko = f.Centre(4, 4);
  const QColor at_ko = image.pixelColor(ko + QPoint(0, -14));
  EXPECT_GT(at_ko.red(), 180);
  EXPECT_LT(at_ko.green(), 120);
  ASSERT_NE(f.form->layer(), nullptr);
  EXPECT_TRUE(f.form->layer()->noGoMarks().at(0).second);
}

// Edge stones reach over the coordinates (on 9 lines they cover them whole): each
// coordinate still shows dark text on a light chip, over black and white stones alike.
TEST(GoBoardLookTest, RulerStaysReadableOverEdgeStones) {
  for (int size : {9, 13, 19}) {
    SCOPED_TRACE(size);
    GoBoardFixture f(size);
    f.form->OnReceiveBiaoChiState(true);
    // Black along the left edge, white along the top: they lie where the ruler is.
    for (int k = 0; k < size; ++k) {
      f.form->ApplyPeerOperationSilently(0, -1, -1, 0, k);
      if (k > 0) f.form->ApplyPeerOperationSilently(1, -1, -1, k, 0);
    }
    f.form->show();
    QApplication::processEvents();
    const QImage image = f.form->grab().toImage();
    if (const char* path = getenv("KMV_GO_RULER_PNG"))
      image.save(QString::fromLocal8Bit(path) + QString::number(size) + ".png");
    int checked = 0;
    for (QObject* child : f.form->children()) {
      auto* label = qobject_cast<QLabel*>(child);
      if (!label || label->text().isEmpty() || !label->styleSheet().contains("#000000")) continue;
      ++checked;
      const QRect r = label->geometry();
      int dark = 0, light = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
          const int l = image.pixelColor(x, y).lightness();
          dark += l < 110 ? 1 : 0;
          light += l > 170 ? 1 : 0;
        }
      EXPECT_GE(dark, 4) << label->text().toStdString();
      EXPECT_GE(light, r.width() * r.height() / 3) << label->text().toStdString();
    }
    EXPECT_EQ(checked, 2 * size);
  }
}

}  // namespace
