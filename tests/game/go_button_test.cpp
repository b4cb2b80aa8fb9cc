/*
 * Drives single stones through state, number, marker and slot calls and reads back size, position,
 * picture path and child labels, then checks the pool that reuses them. Two tests compare rendered
 * pixels instead: one against a push button with an equivalent style sheet, one for the marker
 * alone. The first of these swaps the application-wide style sheet, so it must put the old one
 * back for the tests that follow.
 */
#include "game/go_button.h"
#include "game/go_stone_pool.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ui/resource_init.h"

namespace {

// The expected corners are not plain centring: for size 9, 100 - 52 / 2 gives 74 and 100 - 56 / 2
// gives 72, yet the lying stone belongs at (75, 76). The shift differs between sizes, so a changed
// picture size needs new corner values here.
TEST(GoButtonTest, SizesPicturesAndPlacementBySize) {
  struct Case {
    int size;
    bool white;
    QSize lying, lifted;
    QPoint lying_at, lifted_at;  // top-left for a centre of (100, 100)
    const char* picture;
  };
  // Size 7 has no look of its own: it falls back to the one of 19, while the press signal still
  // reports 7.
  const std::vector<Case> cases = {
      {9, false, {52, 56}, {84, 84}, {75, 76}, {59, 62}, "bnine"},
      {13, false, {35, 39}, {69, 69}, {83, 83}, {66, 68}, "bthirteen"},
      {19, true, {28, 30}, {63, 63}, {86, 87}, {69, 71}, "wninteen"},
      {7, true, {28, 30}, {63, 63}, {86, 87}, {69, 71}, "wninteen"},
  };
  for (const Case& c : cases) {
    GoButton stone(2, 3, c.size, c.white);
    stone.MoveToPoint(100, 100);
    EXPECT_EQ(stone.size(), c.lying) << c.size;
    EXPECT_EQ(stone.pos(), c.lying_at) << c.size;
    EXPECT_TRUE(stone.picturePath().endsWith(QString(c.picture) + "_normal.svg")) << c.size;
    QSignalSpy press(&stone, &GoButton::OnNotifyButtonPress);
    stone.Lift(100, 100);
    EXPECT_EQ(stone.size(), c.lifted) << c.size;
    EXPECT_EQ(stone.pos(), c.lifted_at) << c.size;
    EXPECT_TRUE(stone.picturePath().endsWith(QString(c.picture) + "_move.svg")) << c.size;
    ASSERT_EQ(press.count(), 1);
    EXPECT_EQ(press[0][0].toInt(), c.size);
    EXPECT_EQ(press[0][3].toInt(), 1);
    EXPECT_EQ(press[0][4].toInt(), c.white ? 1 : 0);
    stone.SetState(2);
    EXPECT_EQ(stone.size(), c.lying) << c.size;
  }
  GoButton white(0, 0, 9, true);
  EXPECT_EQ(white.textColour(), QColor("#333333"));
  GoButton black(0, 0, 9, false);
  EXPECT_EQ(black.textColour(), QColor("#ffffff"));
}

// A stone keeps the picture of its state whatever states it went through, and a stone
// whose marker was never shown has no marker label at all until it is.
TEST(GoButtonTest, StateSheetsAndMarkerAfterAnyPath) {
  struct Case {
    std::vector<int> states;
    bool lifted;
  };
  const std::vector<Case> cases = {
      {{2, 0}, false}, {{1, 2}, false}, {{2, 1}, true}, {{1, 0, 1}, true}, {{0, 0, 2, 2}, false},
  };
  for (const Case& c : cases) {
    GoButton stone(0, 0, 13, true);
    for (int state : c.states) stone.SetState(state);
    EXPECT_TRUE(stone.picturePath().endsWith(c.lifted ? "wthirteen_move.svg" : "wthirteen_normal.svg"))
        << c.states.size();
  }
  // Recoloured: the new picture, in both states.
  GoButton stone(0, 0, 9, false);
  stone.SetState(2);
  stone.Reset(0, 0, 9, true);
  EXPECT_TRUE(stone.picturePath().endsWith("wnine_normal.svg"));
  stone.SetState(1);
  EXPECT_TRUE(stone.picturePath().endsWith("wnine_move.svg"));

  // UpdateLastMark comes first here and SetShowLastRed second; the next test calls them the other
  // way round. The marker appears once both have been called, in either order.
  GoButton quiet(0, 0, 19, false);
  quiet.UpdateLastMark();
  EXPECT_FALSE(quiet.IsMarkerShown());
  EXPECT_EQ(quiet.findChild<QLabel*>("lb_last_chess_icon"), nullptr);
  quiet.SetShowLastRed(true);
  EXPECT_TRUE(quiet.IsMarkerShown());
  QLabel* marker = quiet.findChild<QLabel*>("lb_last_chess_icon");
  ASSERT_NE(marker, nullptr);
  // isHidden reads the label's own flag; isVisible would be false here because the stone itself is
  // never shown.
  EXPECT_FALSE(marker->isHidden());
  EXPECT_EQ(marker->geometry(), QRect(0, 0, 9, 9));
  quiet.SetShowLastRed(false);
  EXPECT_TRUE(marker->isHidden());
  EXPECT_FALSE(quiet.IsMarkerShown());
}

TEST(GoButtonTest, NumbersAndLastMark) {
  GoButton stone(0, 0, 19, false);
  stone.SetShowNum(true);
  EXPECT_TRUE(stone.text().isEmpty()) << "number 0 shows nothing";
  stone.SetNumber(12);
  EXPECT_EQ(stone.text(), "12");
  stone.SetShowNum(false);
  EXPECT_TRUE(stone.text().isEmpty());
  stone.SetNumber(13);
  EXPECT_TRUE(stone.text().isEmpty());
  EXPECT_EQ(stone.GetNumber(), 13);

  stone.SetShowLastRed(true);  // no marker yet: nothing to show
  EXPECT_FALSE(stone.IsMarkerShown());
  stone.UpdateLastMark();
  EXPECT_TRUE(stone.IsMarkerShown());
  QLabel* marker = stone.findChild<QLabel*>("lb_last_chess_icon");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->geometry(), QRect(0, 0, 9, 9));
  stone.HideLastMark();
  EXPECT_FALSE(stone.IsMarkerShown());

  // A pooled stone taken again forgets number and marker.
  stone.SetShowNum(true);
  stone.Reset(4, 5, 13, true);
  EXPECT_TRUE(stone.text().isEmpty());
  EXPECT_EQ(stone.GetNumber(), 0);
  int p[2];
  stone.GetGridPoint(p);
  EXPECT_EQ(p[0], 4);
  EXPECT_EQ(p[1], 5);
  EXPECT_TRUE(stone.picturePath().endsWith("wthirteen_normal.svg"));
}

// A stone draws itself exactly as a push button with the stone's style sheet drew it: the
// picture as border image, the number above a 2-px bottom padding, 11 px, in the look's
// colour. Compared on wood, with and without an application sheet for every widget.
TEST(GoButtonTest, DrawsWhatItsStyleSheetDrew) {
  struct Look {
    int size;
    bool white;
    int state;
  };
  const std::vector<Look> looks = {{19, false, 0}, {19, true, 2}, {13, false, 1},
                                   {13, true, 0},  {9, false, 0}, {9, true, 1}};
  const QString saved = qApp->styleSheet();
  for (const QString& app_sheet :
       {QString(), QStringLiteral("*{font-family:\"Microsoft Yahei\";font-size:13px;color:#555555;}")}) {
    qApp->setStyleSheet(app_sheet);
    for (const Look& look : looks) {
      for (const char* number : {"", "7", "88", "361"}) {
        for (bool enabled : {true, false}) {
          QWidget wood;
          wood.resize(100, 100);
          wood.setAutoFillBackground(true);
          QPalette palette;
          palette.setColor(QPalette::Window, QColor(222, 178, 106));
          wood.setPalette(palette);
          auto* stone = new GoButton(0, 0, look.size, look.white, &wood);
          stone->SetState(look.state);
          stone->move(5, 5);
          stone->setText(number);
          stone->setEnabled(enabled);
          auto* sheet = new QPushButton(number, &wood);
          sheet->setFlat(true);
          sheet->setStyleSheet(
              QStringLiteral("QPushButton{border-image:url(%1);padding-bottom:2px;font-size:11px;"
                             "color:%2}")
                  .arg(stone->picturePath(), look.white ? "#333333" : "#ffffff"));
          sheet->setGeometry(stone->geometry());
          sheet->setEnabled(enabled);
          const std::string what = std::to_string(look.size) + (look.white ? "w" : "b") +
                                   std::to_string(look.state) + "'" + number + "'" +
                                   (enabled ? "" : " disabled") + (app_sheet.isEmpty() ? "" : " app");
          // The two widgets lie on the same spot, so one is hidden for each grab; with both
          // visible the later one would cover the other and the comparison would prove nothing.
          stone->hide();
          const QImage drawn_by_sheet = wood.grab().toImage();
          sheet->hide();
          stone->show();
          const QImage drawn_by_stone = wood.grab().toImage();
          EXPECT_EQ(drawn_by_stone, drawn_by_sheet) << what;
          // Two widgets that both draw nothing would also give equal images, so the middle pixel
          // must differ from the wood. For a lying 19 stone of 28 x 30 that pixel is (5 + 14, 5 +
          // 15) = (19, 20).
          EXPECT_NE(drawn_by_stone.pixel(5 + stone->width() / 2, 5 + stone->height() / 2),
                    wood.palette().color(QPalette::Window).rgb())
              << what << ": the picture is there";
        }
      }
    }
  }
  qApp->setStyleSheet(saved);
}

// The record stone is centred by whole-number halves: 17 / 2 is 8, so (50, 60) gives the corner
// (42, 52). It carries its picture in a style sheet, whereas the ordinary stone below must have an
// empty one.
TEST(GoButtonTest, RecordStoneAndSlots) {
  GoButton record(50, 60, 9, true, ":/record/images/class_online/record/white_big.png", 17, 17);
  EXPECT_EQ(record.geometry(), QRect(42, 52, 17, 17));
  EXPECT_TRUE(record.styleSheet().contains("white_big.png"));
  record.AddNumberLabel(4);
  QLabel* label = record.findChild<QLabel*>("lb_text_501");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "4");
  EXPECT_EQ(label->geometry(), QRect(0, 0, 17, 13));

  GoButton stone(0, 0, 19, false);
  // A stone made black for 19 takes size 9 and white from the slot, and the centre (100, 100)
  // gives the same corner (75, 76) as in the size table.
  stone.OnReceiveBtnState(9, 100, 100, 0, 1);
  EXPECT_TRUE(stone.IsWhite());
  EXPECT_EQ(stone.pos(), QPoint(75, 76));
  EXPECT_TRUE(stone.IsAtCenter(100, 100));
  stone.OnReceiveBtnMove(5, 6);
  EXPECT_EQ(stone.pos(), QPoint(5, 6));
  stone.OnReceiveBtnMoveMovie(7, 8, 300, 300);
  EXPECT_EQ(stone.pos(), QPoint(7, 8));
  // The two move slots took corners, not centres, and left the home position alone, so the stone
  // returns to where OnReceiveBtnState put it.
  stone.ReturnToPosition();
  EXPECT_EQ(stone.pos(), QPoint(75, 76));
  stone.SetColour(false);
  EXPECT_EQ(stone.GetState(), 1);
  EXPECT_TRUE(stone.picturePath().endsWith("bnine_move.svg"));
  EXPECT_TRUE(stone.styleSheet().isEmpty());
  stone.SetInMovieIfFree(true);
  EXPECT_TRUE(stone.IsInMovie());
}

}  // namespace

// The last-move marker has no picture of its own: the application style sheet gives it one.
TEST(GoButtonTest, StyleSheetDrawsTheLastMoveMarker) {
  InitUiResources();
  QFile qss(kDefaultStyleSheet);
  ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
  QWidget window;
  window.setStyleSheet(QString::fromUtf8(qss.readAll()));
  auto* stone = new GoButton(0, 0, 19, false);
  stone->setParent(&window);
  stone->SetShowLastRed(true);
  stone->UpdateLastMark();
  QLabel* marker = stone->findChild<QLabel*>("lb_last_chess_icon");
  ASSERT_NE(marker, nullptr);
  // Qt applies style sheets when a widget is polished, usually at its first show. Nothing is shown
  // here, so polishing by hand makes the marker's rule take effect before rendering.
  window.ensurePolished();
  marker->ensurePolished();
  QImage plain(marker->size(), QImage::Format_ARGB32);
  plain.fill(Qt::transparent);
  QImage drawn = plain;
  // DrawChildren without DrawWindowBackground keeps the window background out of the image, so a
  // change from transparent comes from the marker's own drawing.
  marker->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_NE(drawn, plain);
}

// Placements take released stones before making new ones, and a stone released twice is
// still handed out once: two points must never share one widget.
TEST(GoStonePoolTest, ReleasedStonesAreTakenAgainOnceEach) {
  QWidget board;
  GoStonePool pool;
  GoButton* first = pool.Acquire(0, 0, 19, false, &board);
  EXPECT_TRUE(pool.IsNew(first));
  GoButton* second = pool.Acquire(1, 0, 19, true, &board);
  // Release answers whether the widget belongs to the pool, not whether it was in use: the second
  // call also returns true, while a stranger is refused.
  EXPECT_TRUE(pool.Release(first));
  EXPECT_TRUE(pool.Release(first));
  QWidget stranger;
  EXPECT_FALSE(pool.Release(&stranger));

  GoButton* again = pool.Acquire(2, 3, 13, true, &board);
  EXPECT_EQ(again, first);
  EXPECT_FALSE(pool.IsNew(again));
  int point[2];
  again->GetGridPoint(point);
  EXPECT_EQ(point[0], 2);
  EXPECT_EQ(point[1], 3);
  EXPECT_TRUE(again->IsWhite());
  EXPECT_EQ(again->GetBoardSize(), 13);

  // Had the double release queued the stone twice, this call would hand out the same widget again
  // while it is still in use.
  GoButton* fresh = pool.Acquire(4, 4, 19, false, &board);
  EXPECT_NE(fresh, first);
  EXPECT_NE(fresh, second);
  EXPECT_TRUE(pool.IsNew(fresh));
  // The size counts stones in use too: first, second and fresh, with the reuse adding none. Clear
  // then takes all three off the board, though none of them is released at that point.
  EXPECT_EQ(pool.size(), 3u);
  pool.Clear();
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_TRUE(board.findChildren<GoButton*>().isEmpty());
}
