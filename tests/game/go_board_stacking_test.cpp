// The stacking order of a lesson board's children decides what covers what: neighbouring
// stones overlap, edge stones reach under the coordinates, and the mark layer lies over
// everything. A stone is slotted in under the coordinates without raising them all again,
// so these tests check that every move leaves the order a full re-raise would give.

#include "game/go_board_test_util.h"
#include "game/ui_go_operational_layer.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <map>

namespace {

struct Order {
  std::vector<QWidget*> stones;     // shown stones, bottom to top
  std::vector<QLabel*> ruler;       // live coordinate labels, bottom to top
  int highest_stone = -1, lowest_ruler = -1, layer = -1, last = -1;
};

Order ReadOrder(const ClassOnlineGoBoardFormEx& form) {
  Order o;
  const QObjectList& list = form.children();
  for (int i = 0; i < list.size(); ++i) {
    auto* w = qobject_cast<QWidget*>(list[i]);
    if (!w) continue;
    o.last = i;
    if (w == form.layer()) o.layer = i;
    if (auto* stone = qobject_cast<GoButton*>(w)) {
      if (stone->isHidden()) continue;
      o.stones.push_back(stone);
      o.highest_stone = i;
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty() || label->property("kmv_dying").toBool()) continue;
      o.ruler.push_back(label);
      if (o.lowest_ruler < 0) o.lowest_ruler = i;
    }
  }
  return o;
}

// The ruler is one shadow and one text per coordinate, text over its shadow, all over
// every stone; the newest stone lies over the others; the mark layer is the top child.
void ExpectFullRaiseOrder(const ClassOnlineGoBoardFormEx& form, GoButton* newest,
                          const std::string& step) {
  const Order o = ReadOrder(form);
  ASSERT_EQ(static_cast<int>(o.ruler.size()), 4 * form.boardSize()) << step;
  EXPECT_LT(o.highest_stone, o.lowest_ruler) << step;
  for (size_t k = 0; k + 1 < o.ruler.size(); k += 2) {
    EXPECT_EQ(o.ruler[k]->text(), o.ruler[k + 1]->text()) << step;
    EXPECT_EQ(o.ruler[k]->geometry().translated(0, -1), o.ruler[k + 1]->geometry()) << step
        << ": the shadow lies one pixel under its text";
  }
  if (newest) {
    ASSERT_FALSE(o.stones.empty()) << step;
    EXPECT_EQ(o.stones.back(), newest) << step;
  }
  if (form.layer()) {
    EXPECT_EQ(o.layer, o.last) << step;
  }
}

TEST(GoBoardStackingTest, EveryMoveLeavesStonesUnderTheRulerNewestOnTop) {
  GoBoardFixture f(19);
  f.form->OnReceiveBiaoChiState(true);
  f.form->SetAutoTake(true);
  // A corner fight: edge stones, a capture (which brings the mark layer), a stone
  // played on the captured point again, and stones moved on the board.
  struct Step {
    int colour, from_c, from_r, to_c, to_r;
  };
  const std::vector<Step> game = {
      {0, -1, -1, 0, 0},  {1, -1, -1, 1, 0},  {0, -1, -1, 18, 18}, {1, -1, -1, 0, 1},
      {0, -1, -1, 9, 9},  {1, -1, -1, 10, 9}, {0, -1, -1, 0, 2},   {1, -1, -1, 0, 0},
      {0, 9, 9, 9, 10},   {1, -1, -1, 18, 0}, {0, -1, -1, 17, 0},  {1, 18, 0, 18, 1},
  };
  for (size_t i = 0; i < game.size(); ++i) {
    const Step& s = game[i];
    const game::ChangeRecord record =
        f.form->ApplyPeerOperationSilently(s.colour, s.from_c, s.from_r, s.to_c, s.to_r);
    ASSERT_TRUE(record.ok) << "move " << i;
    GoButton* placed = s.from_c < 0 ? f.form->StoneAtPoint(s.to_c, s.to_r) : nullptr;
    ExpectFullRaiseOrder(*f.form, placed, "move " + std::to_string(i));
  }
  ASSERT_NE(f.form->layer(), nullptr) << "the capture showed its marks";

  // A fresh ruler after a size change; the old labels go away later.
  f.form->SetBoardSize(13, 23, 23, false);
  f.form->OnReceiveBiaoChiState(true);
  f.form->ApplyPeerOperationSilently(0, -1, -1, 0, 12);
  ExpectFullRaiseOrder(*f.form, f.form->StoneAtPoint(0, 12), "first stone on 13 lines");
  f.form->ApplyPeerOperationSilently(1, -1, -1, 1, 12);
  ExpectFullRaiseOrder(*f.form, f.form->StoneAtPoint(1, 12), "second stone on 13 lines");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  f.form->ApplyPeerOperationSilently(0, -1, -1, 0, 11);
  ExpectFullRaiseOrder(*f.form, f.form->StoneAtPoint(0, 11), "after the old labels went");

  // Stones taken off and pooled come back on top too.
  f.form->ClearBoard();
  f.form->ApplyPeerOperationSilently(0, -1, -1, 0, 0);
  f.form->ApplyPeerOperationSilently(1, -1, -1, 1, 0);
  ExpectFullRaiseOrder(*f.form, f.form->StoneAtPoint(1, 0), "a pooled stone");
}

// A widget added over the ruler (say, by the window that holds the board) is put back
// under it by the next stone, as a full re-raise does.
TEST(GoBoardStackingTest, AChildAboveTheRulerDoesNotLeaveAStoneUnderIt) {
  GoBoardFixture f(9);
  f.form->ApplyPeerOperationSilently(0, -1, -1, 0, 0);
  auto* cover = new QWidget(f.form.get());
  cover->show();
  f.form->ApplyPeerOperationSilently(1, -1, -1, 0, 1);
  ExpectFullRaiseOrder(*f.form, f.form->StoneAtPoint(0, 1), "after a foreign child");
}

}  // namespace
