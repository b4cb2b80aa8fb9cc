// The history tile and the replay confirmation.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <vector>

#include "records/ui/chess_history_item_form.h"
#include "records/ui/select_confirm_form.h"

namespace {

// The click catcher exists only once a board is set, so SetBoard comes first. Selecting runs the
// callback and deselecting does not: two presses give one run, and the two SetSelected calls at
// the end bring it to 3.
TEST(ChessHistoryItemFormTest, PressesOnTheThumbnailToggleTheSelection) {
  ChessHistoryItemForm tile(false, 0);
  tile.SetBoard(new QWidget);
  int runs = 0;
  // Starts as true, so the false checked below can only come from a callback that really ran.
  bool selectedInsideCallback = true;
  tile.SetSelectCallback([&] {
    ++runs;
    selectedInsideCallback = tile.IsSelected();
  });
  // A child widget reports isVisible as false while its window is hidden, so the checks of the
  // covering frame depend on this.
  tile.show();
  QTest::mousePress(tile.clickCatcher(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 70));
  EXPECT_TRUE(tile.IsSelected());
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(selectedInsideCallback);  // the callback runs before the flag changes
  EXPECT_TRUE(tile.coveringFrame()->isVisible());
  QTest::mousePress(tile.clickCatcher(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 70));
  EXPECT_FALSE(tile.IsSelected());
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(tile.coveringFrame()->isVisible());
  tile.SetSelected(true);
  tile.SetSelected(true);  // selecting again runs the callback again
  EXPECT_EQ(runs, 3);
}

// Mode 0 gives the teaching tip, while 1 and the out-of-range 7 both give the play tip. A fresh
// tile counts as having moves until it is told otherwise.
TEST(ChessHistoryItemFormTest, TipNameAndFields) {
  const struct {
    int mode;
    const char* tip;
    const char* name;
  } cases[] = {{0, "教学", "lb_tip_jiaoxue_401"}, {1, "对弈", "lb_tip_duiyi_401"},
               {7, "对弈", "lb_tip_duiyi_401"}};
  for (const auto& c : cases) {
    ChessHistoryItemForm tile(true, c.mode);
    EXPECT_EQ(tile.tipLabel()->text(), QString::fromUtf8(c.tip));
    EXPECT_EQ(tile.tipLabel()->objectName(), QString::fromLatin1(c.name));
    EXPECT_EQ(tile.tipLabel()->geometry(), QRect(9, 6, 36, 18));
    EXPECT_EQ(tile.size(), QSize(153, 164));
    EXPECT_TRUE(tile.IsCurrent());
    EXPECT_TRUE(tile.HasMoves());
    EXPECT_EQ(tile.nameLabel()->text(), QStringLiteral("第一局"));
  }
  ChessHistoryItemForm tile(false, 0);
  // An empty name becomes 第1局, which differs from the 第一局 of a tile that was never named.
  tile.SetName(L"");
  EXPECT_EQ(tile.nameLabel()->text(), QStringLiteral("第1局"));
  tile.SetName(L"当前-第3局");
  EXPECT_EQ(tile.nameLabel()->text(), QStringLiteral("当前-第3局"));
  tile.SetHasMoves(false);
  tile.SetBoardIndex(4);
  EXPECT_FALSE(tile.HasMoves());
  EXPECT_EQ(tile.BoardIndex(), 4);
  EXPECT_EQ(tile.clickCatcher(), nullptr);  // no board, no mouse toggling
}

// The form only hides itself, so one object can be shown and answered three times. Comparing the
// whole list after each answer also catches a report made twice. Escape counts as a refusal.
TEST(SelectConfirmFormTest, EachAnswerIsReportedOnceAndHidesTheDialog) {
  std::vector<bool> answers;
  SelectConfirmForm form([&](bool ok) { answers.push_back(ok); });
  EXPECT_EQ(form.size(), QSize(400, 200));
  form.show();
  QTest::mouseClick(form.cancelButton(), Qt::LeftButton);
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(form.isVisible());
  form.show();  // it can be asked again
  QTest::mouseClick(form.confirmButton(), Qt::LeftButton);
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  form.show();
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(answers, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(form.isVisible());

  // A null callback is accepted; the answer then just hides the dialog.
  SelectConfirmForm silent(nullptr);
  silent.show();
  QTest::mouseClick(silent.confirmButton(), Qt::LeftButton);
  EXPECT_FALSE(silent.isVisible());
}

}  // namespace
