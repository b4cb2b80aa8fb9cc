/*
 * Drives the Go board form through a fixture and checks the outcome from several sides: the
 * colours the form reports, the stone widgets, the commands caught in f.sender.sent, the sounds
 * caught in f.rings and the emitted signals. Input goes in as a press and release at pixel
 * positions, as peer operations, or as a recorded command log. A raw press and release stays
 * pending until f.TimerFires(), while the result of f.Click() can be read at once. Many tests
 * clear the recorded commands after their setup, so that later counts cover just the step under
 * test. Tests that install global hooks reset them before they end.
 */
#include "game/class_online_go_board_form_ex.h"

#include "base/base_thread_manager.h"
#include "game/board_record_hooks.h"
#include "game/go_board_test_util.h"
#include "game/go_rule_registry.h"
#include "nim/manager/ring.h"
#include "game/ui_go_operational_layer.h"
#include "game/ui_grid_mark.h"
#include "game/widget_with_pixmap.h"
#include "support/test_env.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Sent = RecordingCommandSender::Sent;

// Counts by isHidden(), which is the widget's own flag, so the result holds even while the form
// itself is not on screen; isVisible() would be false for children of a window that is not shown.
// A null layer counts as no marks.
int VisibleMarks(const game::UIGoOperationalLayer* layer) {
  int n = 0;
  if (!layer) return 0;
  for (game::UIGridMark* m : layer->gridMarks()) n += m->isHidden() ? 0 : 1;
  return n;
}
// Each entry pairs a mark widget with a flag that is true when the big picture is used, so the
// widget to test is m.first.
int VisibleNoGo(const game::UIGoOperationalLayer* layer) {
  int n = 0;
  if (!layer) return 0;
  for (const auto& m : layer->noGoMarks()) n += m.first->isHidden() ? 0 : 1;
  return n;
}
// Looks at direct children only, so a label nested inside a stone is not reached. The test
// isEmpty() != with_text selects labels that have text when with_text is true, and the blank ones
// when it is false. Hidden labels are returned too, which lets callers check that they are hidden.
std::vector<QLabel*> TextLabels(QWidget* form, bool with_text) {
  std::vector<QLabel*> out;
  for (QObject* child : form->children())
    if (auto* l = qobject_cast<QLabel*>(child))
      if (l->text().isEmpty() != with_text) out.push_back(l);
  return out;
}

TEST(GoBoardDrawingTest, CellSizesCentresStarsAndRuler) {
  struct Case {
    int size, cell, first, last, stars;
  };
  for (const Case& c : {Case{9, 56, 29, 485, 5}, Case{13, 37, 29, 485, 5},
                        Case{19, 25, 25, 493, 9}}) {
    GoBoardFixture f(c.size);
    EXPECT_EQ(f.form->cellSize(), c.cell);
    EXPECT_EQ(f.Centre(0, 0), QPoint(c.first, c.first));
    EXPECT_EQ(f.Centre(c.size - 1, c.size - 1), QPoint(c.last, c.last));
    // Ruler: two labels (shadow and text) per coordinate, rows and columns.
    EXPECT_EQ(TextLabels(f.form.get(), true).size(), static_cast<size_t>(4 * c.size));
    // Star points and the two indicator strips have no text.
    EXPECT_EQ(TextLabels(f.form.get(), false).size(), static_cast<size_t>(c.stars + 2));
  }
  GoBoardFixture f(19);
  std::set<QString> texts;
  // The set folds the shadow and text labels of a coordinate into one entry. The letters run
  // without skipping I, so the 19th column is S and T must not appear.
  for (QLabel* l : TextLabels(f.form.get(), true)) texts.insert(l->text());
  EXPECT_TRUE(texts.count("I"));
  EXPECT_TRUE(texts.count("S"));
  EXPECT_FALSE(texts.count("T"));
  f.form->OnReceiveBiaoChiState(false);
  // Turning the ruler off hides its labels but leaves them as children, so they are still found
  // here.
  for (QLabel* l : TextLabels(f.form.get(), true)) EXPECT_TRUE(l->isHidden());
  int stars_shown = 0;
  for (QLabel* l : TextLabels(f.form.get(), false)) stars_shown += l->isHidden() ? 0 : 1;
  EXPECT_EQ(stars_shown, 9);  // the indicators stay hidden, the stars shown
  // The grid is drawn in the line colour at an intersection, wood beside it.
  const QPoint c = f.Centre(3, 4);
  EXPECT_EQ(f.form->boardImage().pixelColor(c.x(), c.y()), QColor(69, 38, 18));
  // Five pixels off in both directions clears the lines, which are 26 pixels apart on this board.
  EXPECT_NE(f.form->boardImage().pixelColor(c.x() + 5, c.y() + 5), QColor(69, 38, 18));
}

TEST(GoBoardDrawingTest, SizeChangesLeaveNoStaleLabelsAndKeepRulerSetting) {
  GoBoardFixture f(19);
  f.form->OnReceiveBiaoChiState(false);
  f.Click(3, 3);
  f.form->SetBoardSize(9, 23, 23, false);
  // Old labels are deleted through posted events. Without delivering these here, the 19-line
  // labels could still be children and be counted along with the 36 of the 9-line ruler.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TextLabels(f.form.get(), true).size(), 36u);
  // The ruler was switched off before the resize, so the newly built labels must start hidden as
  // well.
  for (QLabel* l : TextLabels(f.form.get(), true)) EXPECT_TRUE(l->isHidden());
  EXPECT_EQ(f.StonesShownOrHeld(), 0);
  f.form->SetBoardSize(19, 19, 19, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TextLabels(f.form.get(), true).size(), 76u);
  EXPECT_EQ(f.form->cellSize(), 25);
}

TEST(GoBoardInputTest, ClickPlacesAfterTheDoubleClickTimeAndSends46) {
  GoBoardFixture f;
  f.form->SetSoundEnabled(true);
  QSignalSpy start(f.form.get(), &ClassOnlineGoBoardFormEx::OnNotifyBtnStartMove);
  QSignalSpy tea(f.form.get(), &ClassOnlineGoBoardFormEx::SignalTeaMoveChess);
  const QPoint p = f.Centre(3, 15);
  f.form->OnBoardPress(p.x(), p.y());
  f.form->OnBoardRelease(p.x(), p.y());
  EXPECT_EQ(f.Colour(3, 15), -1) << "not at once";
  EXPECT_TRUE(f.sender.sent.empty());
  // The form waits to see whether a second click follows, and it acts on a single click when this
  // timer fires.
  f.TimerFires();
  EXPECT_EQ(f.Colour(3, 15), 0);
  ASSERT_EQ(f.sender.sent.size(), 1u);
  // The arguments of command 46 are colour, from column, from row, to column, to row. A pair of -1
  // means off the board, so this is black (0) coming from outside to (3,15).
  EXPECT_EQ(f.sender.sent[0], (Sent{46, {0, -1, -1, 3, 15}, false}));
  EXPECT_EQ(tea.count(), 1);
  EXPECT_EQ(start.count(), 1);
  // The stone already counts for the rules while its widget is held back, so Colour() and
  // isHidden() answer different questions during an animation.
  EXPECT_TRUE(f.form->StoneAtPoint(3, 15)->isHidden()) << "hidden until the animation ends";
  EXPECT_EQ(f.rings.types(), std::vector<int>{nim_comp::kRingGoMove});
  // A click off every intersection does nothing.
  f.form->OnBoardPress(2, 2);
  f.form->OnBoardRelease(2, 2);
  // Firing the timer shows that the click was dropped and not merely postponed. The nearest centre
  // is (25,25), 23 pixels away in each direction.
  f.TimerFires();
  EXPECT_EQ(f.sender.sent.size(), 1u);
}

TEST(GoBoardInputTest, ToolModesAndRightClicks) {
  GoBoardFixture f;
  // Mode 2 alternates the colours starting with black. In mode 0 a left click places black and a
  // right click white; mode 1 swaps the two.
  f.form->SetOperateMode(2);
  f.Click(0, 0);
  f.Click(1, 0);
  f.Click(2, 0);
  EXPECT_EQ(f.Colour(0, 0), 0);
  EXPECT_EQ(f.Colour(1, 0), 1);
  EXPECT_EQ(f.Colour(2, 0), 0);
  // Mode 2: right click on a stone takes it to the bowl.
  QSignalSpy bowl(f.form.get(), &ClassOnlineGoBoardFormEx::OnNotifyGoBtnRemoveToQiLou);
  f.RightClick(1, 0);
  EXPECT_EQ(f.Colour(1, 0), -1);
  EXPECT_EQ(bowl.count(), 1);
  // A removal is the mirror of a placement: the from pair holds the point (1,0) and the to pair is
  // -1, -1. The leading 1 is the colour of the stone taken off.
  EXPECT_EQ(f.sender.OfCode(46).back().args, (std::vector<int32_t>{1, 1, 0, -1, -1}));
  // Mode 0: right click on an empty point places white; on a stone nothing.
  f.form->SetOperateMode(0);
  f.RightClick(5, 5);
  EXPECT_EQ(f.Colour(5, 5), 1);
  f.RightClick(0, 0);
  EXPECT_EQ(f.Colour(0, 0), 0);
  f.form->SetOperateMode(1);
  f.RightClick(6, 6);
  EXPECT_EQ(f.Colour(6, 6), 0);
  f.Click(7, 7);
  EXPECT_EQ(f.Colour(7, 7), 1);
}

TEST(GoBoardInputTest, SingleClickSelectsDoubleClickTakesToBowl) {
  GoBoardFixture f;
  f.Click(4, 4);
  f.Click(5, 5);
  f.sender.sent.clear();
  f.Click(4, 4);
  // State 2 is a selected stone and state 0 an ordinary one. One stone is selected at a time, so
  // selecting (5,5) below must return (4,4) to 0.
  EXPECT_EQ(f.form->StoneAtPoint(4, 4)->GetState(), 2);
  f.Click(5, 5);
  EXPECT_EQ(f.form->StoneAtPoint(4, 4)->GetState(), 0);
  EXPECT_EQ(f.form->StoneAtPoint(5, 5)->GetState(), 2);
  ASSERT_EQ(f.sender.sent.size(), 2u);
  EXPECT_EQ(f.sender.sent[1], (Sent{69, {0, 2, 5, 5, 1}, false}));

  QSignalSpy bowl(f.form.get(), &ClassOnlineGoBoardFormEx::OnNotifyGoBtnRemoveToQiLou);
  f.sender.sent.clear();
  f.DoubleClick(4, 4);
  EXPECT_EQ(f.Colour(4, 4), -1);
  EXPECT_EQ(bowl.count(), 1);
  // Acted on once: the timer does not fire a single click afterwards.
  f.TimerFires();
  ASSERT_EQ(f.sender.sent.size(), 1u);
  EXPECT_EQ(f.sender.sent[0], (Sent{46, {0, 4, 4, -1, -1}, false}));
}

TEST(GoBoardInputTest, DraggedStoneDroppedOutsideGoesToTheBowl) {
  GoBoardFixture f;
  f.Click(4, 4);
  f.sender.sent.clear();
  QSignalSpy bowl(f.form.get(), &ClassOnlineGoBoardFormEx::OnNotifyGoBtnRemoveToQiLou);
  QSignalSpy hide(f.form.get(), &ClassOnlineGoBoardFormEx::SignalHideMoveChessBtn);
  const QPoint c = f.Centre(4, 4);
  f.form->OnBoardPress(c.x(), c.y());  // the press selects the stone under it
  // While a stone is dragged, the window shows its own copy, so the one on the board is hidden. It
  // stays on its point until the drop is reported.
  f.form->HideSelectedStone();
  EXPECT_TRUE(f.form->StoneAtPoint(4, 4)->isHidden());
  // The drop point lies outside the board and is passed on unchanged as the second and third
  // arguments of the bowl signal.
  f.form->DropStoneOutsideBoard(600, 300);
  EXPECT_EQ(f.Colour(4, 4), -1);
  ASSERT_EQ(bowl.count(), 1);
  EXPECT_EQ(bowl[0][1].toInt(), 600);
  EXPECT_EQ(bowl[0][2].toInt(), 300);
  EXPECT_EQ(f.sender.sent, (std::vector<Sent>{{46, {0, 4, 4, -1, -1}, false}}));
  // Nothing selected: the window's copy is just hidden.
  f.form->DropStoneOutsideBoard(600, 300);
  EXPECT_EQ(hide.count(), 1);
  EXPECT_EQ(bowl.count(), 1);
  // The press above had no matching release. The drop must not leave the click timer running or
  // let a late single click act on the board.
  f.TimerFires();
  EXPECT_FALSE(f.form->clickTimerRunning());
}

TEST(GoBoardInputTest, RuleModeRefusalsShowNoGoMarksAndRemovalsAreRefused) {
  GoBoardFixture f;
  f.form->SetBoardSize(19, 19, 19, true);
  // White stones around (1,1); black to play there is suicide. Build with peer moves.
  f.form->ApplyPeerOperationSilently(0, -1, -1, 10, 10);
  // White takes (1,0), (0,1), (2,1) and (1,2), the four neighbours of (1,1). Black's stones in
  // column 10 only use up turns, because rule mode expects the colours to alternate. After these
  // eight moves it is black's turn again, so the click on (1,1) fails as suicide and not for being
  // out of turn.
  f.form->ApplyPeerOperationSilently(1, -1, -1, 1, 0);
  f.form->ApplyPeerOperationSilently(0, -1, -1, 10, 11);
  f.form->ApplyPeerOperationSilently(1, -1, -1, 0, 1);
  f.form->ApplyPeerOperationSilently(0, -1, -1, 10, 12);
  f.form->ApplyPeerOperationSilently(1, -1, -1, 2, 1);
  f.form->ApplyPeerOperationSilently(0, -1, -1, 10, 13);
  f.form->ApplyPeerOperationSilently(1, -1, -1, 1, 2);
  f.sender.sent.clear();
  f.Click(1, 1);
  EXPECT_EQ(f.Colour(1, 1), -1);
  EXPECT_TRUE(f.sender.sent.empty());
  ASSERT_NE(f.form->layer(), nullptr);
  EXPECT_EQ(VisibleNoGo(f.form->layer()), 1);
  EXPECT_FALSE(f.form->layer()->noGoMarks()[0].second) << "small image on 19 lines";
  f.Click(1, 1);
  EXPECT_EQ(f.form->layer()->noGoMarks().size(), 1u) << "one mark per point";
  // Not black's... turn refusal elsewhere shows nothing; a good move clears the marks.
  f.form->SetOperateMode(1);
  // Mode 1 makes this click white while black is to move. A refusal for the turn adds no mark and
  // leaves the one at (1,1) in place, so the count stays at 1.
  f.Click(15, 15);
  EXPECT_EQ(VisibleNoGo(f.form->layer()), 1);
  f.form->SetOperateMode(0);
  f.Click(15, 15);
  EXPECT_EQ(f.Colour(15, 15), 0);
  EXPECT_EQ(VisibleNoGo(f.form->layer()), 0);
  // Double click on a stone in rule mode: nothing happens.
  QSignalSpy bowl(f.form.get(), &ClassOnlineGoBoardFormEx::OnNotifyGoBtnRemoveToQiLou);
  f.DoubleClick(15, 15);
  EXPECT_EQ(f.Colour(15, 15), 0);
  EXPECT_EQ(bowl.count(), 0);
}

TEST(GoBoardInputTest, BlockedBoardsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(ClassOnlineGoBoardFormEx&)> block;
  };
  const std::vector<Case> cases = {
      {"forbidden", [](ClassOnlineGoBoardFormEx& f) { f.SetOperationForbidden(true); }},
      {"not enabled", [](ClassOnlineGoBoardFormEx& f) { f.boardEnabled = false; }},
      {"animation", [](ClassOnlineGoBoardFormEx& f) { f.movieRunning = true; }},
      {"no stone tool", [](ClassOnlineGoBoardFormEx& f) { f.stoneToolActive = false; }},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps one blocked state from leaking into the next.
    GoBoardFixture f;
    f.Click(3, 3);
    f.sender.sent.clear();
    // The block is set after a stone has been placed normally, so the double click below has a
    // stone it could wrongly take off.
    c.block(*f.form);
    QSignalSpy hide(f.form.get(), &ClassOnlineGoBoardFormEx::SignalHideMoveChessBtn);
    f.Click(4, 4);
    f.RightClick(5, 5);
    // The stone tool governs placements only: a double click still takes a stone off.
    if (std::string(c.name) != "no stone tool") f.DoubleClick(3, 3);
    f.TimerFires();
    EXPECT_EQ(f.Colour(4, 4), -1) << c.name;
    EXPECT_EQ(f.Colour(5, 5), -1) << c.name;
    EXPECT_EQ(f.Colour(3, 3), 0) << c.name;
    // Without the stone tool a click on a stone still selects it (69).
    for (const Sent& s : f.sender.sent) EXPECT_EQ(s.code, 69) << c.name;
    if (std::string(c.name) != "no stone tool") {
      EXPECT_TRUE(f.sender.sent.empty()) << c.name;
    }
    // A click during an animation also tells the window to hide its moving copy.
    if (std::string(c.name) == "animation") {
      EXPECT_GT(hide.count(), 0);
    }
  }
}

TEST(GoBoardOperationsTest, LocalCaptureMarksSoundAndCommand) {
  GoBoardFixture f;
  f.form->SetSoundEnabled(true);
  f.form->SetBoardSize(19, 19, 19, false);
  f.form->SetAutoTake(true);
  // Two white stones on the edge, black around them except (2,1).
  for (auto p : {QPoint(1, 0), QPoint(2, 0)}) f.form->ApplyPeerOperationSilently(1, -1, -1, p.x(), p.y());
  // The white pair has the liberties (0,0), (3,0), (1,1) and (2,1), as row 0 is the edge. Black
  // fills three of them here, and the click on (2,1) takes the last one.
  for (auto p : {QPoint(0, 0), QPoint(3, 0), QPoint(1, 1)})
    f.form->ApplyPeerOperationSilently(0, -1, -1, p.x(), p.y());
  f.rings.Clear();
  f.sender.sent.clear();
  f.Click(2, 1);
  EXPECT_EQ(f.Colour(1, 0), -1);
  EXPECT_EQ(f.Colour(2, 0), -1);
  // The capture sound replaces the move sound: the list holds exactly one entry for the click.
  EXPECT_EQ(f.rings.types(), std::vector<int>{nim_comp::kRingGoDeadStone});
  EXPECT_EQ(f.sender.sent.back(), (Sent{46, {0, -1, -1, 2, 1}, false}));
  ASSERT_NE(f.form->layer(), nullptr);
  // There is one mark for each stone taken, drawn in the colour of that stone.
  EXPECT_EQ(VisibleMarks(f.form->layer()), 2);
  EXPECT_EQ(f.form->layer()->gridMarks()[0]->color(), QColor(Qt::white));
  EXPECT_EQ(f.form->layer()->gridMarks()[0]->width(), 16);
  // The next operation without capture hides them.
  f.Click(10, 10);
  EXPECT_EQ(VisibleMarks(f.form->layer()), 0);
  EXPECT_EQ(f.rings.types().back(), nim_comp::kRingGoMove);
}

TEST(GoBoardOperationsTest, PeerOperationsAnimateOneAtATimeAndHostileCoordinatesAreRefused) {
  GoBoardFixture f;
  QSignalSpy press(f.form.get(), &ClassOnlineGoBoardFormEx::OnNotifyStuGoBtnPress);
  QSignalSpy removed(f.form.get(), &ClassOnlineGoBoardFormEx::OnNotifyStuGoBtnRemove);
  f.form->ApplyPeerOperation(1, -1, -1, 5, 5);
  EXPECT_TRUE(f.form->studentStonePending);
  EXPECT_EQ(press.count(), 1);
  EXPECT_TRUE(f.form->StoneAtPoint(5, 5)->isHidden());
  // The animation for (5,5) is still pending, so this stone skips its own and appears at once.
  // Otherwise a second press signal would be emitted.
  f.form->ApplyPeerOperation(1, -1, -1, 6, 6);
  EXPECT_EQ(press.count(), 1) << "one peer animation at a time";
  EXPECT_FALSE(f.form->StoneAtPoint(6, 6)->isHidden());
  // The end of the animation is what reveals the stone that was held back.
  f.form->OnReceiveStopMovie();
  EXPECT_FALSE(f.form->StoneAtPoint(5, 5)->isHidden());
  // A peer move: the old point is free for the rules, the new one taken.
  f.form->ApplyPeerOperation(1, 5, 5, 7, 7);
  EXPECT_EQ(f.Colour(5, 5), -1);
  EXPECT_EQ(f.Colour(7, 7), 1);
  f.form->ApplyPeerOperation(1, 7, 7, -1, -1);
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(f.sender.sent.size(), 0u) << "peer operations send nothing";
  // Covers a column and a row one past the last index 18, a huge and a negative coordinate, an
  // off-board source, and a colour that is neither 0 nor 1. The entry from (6,6) to (40,40) has a
  // real stone as its source and must be refused whole.
  for (auto args : std::vector<std::array<int, 5>>{{0, -1, -1, 19, 3},
                                                    {0, -1, -1, 3, 19},
                                                    {0, -1, -1, 1000000, 2},
                                                    {0, -7, 3, -1, -1},
                                                    {0, 6, 6, 40, 40},
                                                    {0, 25, 25, -1, -1},
                                                    {9, -1, -1, 2, 2}}) {
    f.form->ApplyPeerOperation(args[0], args[1], args[2], args[3], args[4]);
  }
  // The survivor is the stone at (6,6). If a move with a bad target were half carried out, that
  // stone would be lifted and the count would be 0.
  EXPECT_EQ(f.StonesShownOrHeld(), 1);
  EXPECT_EQ(f.form->AddStone(0, QPoint(19, 0), false, true), nullptr);
  EXPECT_EQ(f.form->AddStone(0, QPoint(-1, 0), false, true), nullptr);
  EXPECT_EQ(f.form->AddStoneAt(1, 2, 3)->IsWhite(), true);
}

TEST(GoBoardOperationsTest, RecoveryNumbersFromOneAndSkipsBadEntries) {
  GoBoardFixture f;
  f.form->SetShowNum(true);
  f.Click(9, 9);
  // Entries are colour, column, row. Numbers count accepted entries and not list positions, so
  // (6,6), the sixth entry, gets 3. The stone placed at (9,9) beforehand is dropped.
  f.form->RecoveryBoard({{0, 3, 3}, {-1, 4, 4}, {1, 5, 5}, {0, 19, 0}, {1, -2, 4}, {0, 6, 6}});
  EXPECT_EQ(f.StonesShownOrHeld(), 3);
  EXPECT_EQ(f.form->StoneAtPoint(3, 3)->text(), "1");
  EXPECT_EQ(f.form->StoneAtPoint(5, 5)->text(), "2");
  EXPECT_EQ(f.form->StoneAtPoint(6, 6)->text(), "3");
  EXPECT_EQ(f.Colour(9, 9), -1);
  // The rules take the board from the stones at the next operation.
  f.Click(3, 3);
  // No recorded move put a stone on (3,3), so this move succeeds only if the rules have picked up
  // the recovered stones.
  f.form->ApplyPeerOperationSilently(0, 3, 3, 8, 8);
  EXPECT_EQ(f.Colour(8, 8), 0);
}

// Builds a placement in the same order as the sent arguments of command 46, with colour in param2,
// the from pair in param3 and param4, and the to pair in param5 and param6.
ChessCmdInfo Move46(int colour, int c, int r) {
  ChessCmdInfo cmd;
  cmd.code = 46;
  cmd.param2 = colour;
  cmd.param3 = cmd.param4 = -1;
  cmd.param5 = c;
  cmd.param6 = r;
  return cmd;
}

TEST(GoBoardOperationsTest, ResetFromCommandsKeepsWidgetsAndNumbersByMoveOrder) {
  GoBoardFixture f;
  f.form->SetShowNum(true);
  ChessCmdInfo setup;
  setup.code = 67;
  setup.param1 = 2;
  setup.param2 = 1;
  ChessCmdInfoVector log({setup, Move46(0, 3, 3), Move46(1, 15, 15), Move46(0, 3, 15)});
  f.form->ResetBoardFromCommands(log);
  // The fixture starts in free mode, so rule mode here comes from the 67 entry in the log.
  EXPECT_TRUE(f.form->IsRuleMode());
  GoButton* a = f.form->StoneAtPoint(3, 3);
  GoButton* b = f.form->StoneAtPoint(15, 15);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->text(), "1");
  EXPECT_EQ(f.form->StoneAtPoint(3, 15)->text(), "3");
  EXPECT_EQ(f.form->lastMoveNumber(), 3);
  const size_t pool = f.form->pool().size();
  // Replaying an unchanged log must keep the same widgets. The pointers are compared, and the pool
  // size shows that no extra stones were made.
  f.form->ResetBoardFromCommands(log);
  EXPECT_EQ(f.form->StoneAtPoint(3, 3), a);
  EXPECT_EQ(f.form->StoneAtPoint(15, 15), b);
  EXPECT_EQ(f.form->pool().size(), pool);
  // One step back: the newest stone goes, the rest stay.
  log.cmds.back().cmdFlag = 0;
  // A cleared cmdFlag makes the replay pass over that entry while it stays in the log.
  f.form->ResetBoardFromCommands(log);
  EXPECT_EQ(f.Colour(3, 15), -1);
  EXPECT_EQ(f.form->StoneAtPoint(3, 3), a);
  // Two moves remain, black's and white's, so it is black's turn once more.
  EXPECT_TRUE(f.form->IsWhiteToMove() == false);
}

TEST(GoBoardOperationsTest, ClearBoardOnlyInFreeMode) {
  GoBoardFixture f;
  f.Click(1, 1);
  f.sender.sent.clear();
  f.form->ClearBoard();
  EXPECT_EQ(f.StonesShownOrHeld(), 0);
  EXPECT_EQ(f.sender.sent, (std::vector<Sent>{{59, {2}, false}}));
  // The last argument turns on rule mode, where ClearBoard must neither touch the stones nor send
  // its command.
  f.form->SetBoardSize(9, 23, 23, true);
  f.Click(4, 4);
  f.sender.sent.clear();
  f.form->ClearBoard();
  EXPECT_EQ(f.Colour(4, 4), 0);
  EXPECT_TRUE(f.sender.sent.empty());
}

TEST(GoBoardFormTest, NumbersLastMarkAndPooledStonesConnectedOnce) {
  GoBoardFixture f;
  f.form->SetShowNum(true);
  f.form->SetShowLastRed(true);
  f.Click(1, 1);
  f.Click(2, 2);
  f.Click(3, 3);
  EXPECT_EQ(f.form->StoneAtPoint(3, 3)->text(), "3");
  EXPECT_TRUE(f.form->StoneAtPoint(3, 3)->IsMarkerShown());
  EXPECT_FALSE(f.form->StoneAtPoint(2, 2)->IsMarkerShown());
  f.form->ClearBoard();
  // Cleared stones stay in the pool, so the next placement should reuse one and leave the size as
  // it is.
  const size_t pool = f.form->pool().size();
  f.Click(4, 4);
  EXPECT_EQ(f.form->StoneAtPoint(4, 4)->text(), "1");
  EXPECT_EQ(f.form->pool().size(), pool) << "a free stone is reused";
  // The reused stone reaches the form once per lift.
  QSignalSpy press(f.form.get(), &ClassOnlineGoBoardFormEx::OnNotifyGoBtnPress);
  const QPoint c = f.Centre(4, 4);
  // If reuse connected the stone to the form a second time, this one lift would be reported twice.
  f.form->StoneAtPoint(4, 4)->Lift(c.x(), c.y());
  EXPECT_EQ(press.count(), 1);
  EXPECT_EQ(f.form->selectedPoint(), QPoint(4, 4));
}

// The rules read the whole board for every operation in one pass over the form: the same
// colours as point by point, and nothing beyond the form's own lines.
TEST(GoBoardFormTest, TheWholeBoardReadsAsEachPointDoes) {
  for (int size : {9, 13, 19}) {
    GoBoardFixture f(size);
    f.form->AddStoneAt(0, 0, 0);
    f.form->AddStoneAt(1, size - 1, size - 1);
    // The layout is deliberately lopsided: (size - 1, 0) is white while (0, size - 1) is empty, so
    // a swap of column and row would show.
    f.form->AddStoneAt(1, size - 1, 0);
    f.form->AddStoneAt(0, 2, size - 1);
    // Reading a smaller board as 19 lines checks that points beyond its own lines come out the
    // same in both ways of reading.
    for (int n : {size, 19}) {
      // The buffer starts with 7, which is not a stone colour, so a cell that the call fails to
      // write is noticed.
      std::vector<int32_t> whole(static_cast<size_t>(n * n), 7);
      // The buffer is ordered by column with the requested n as the stride. On a 9-line board read
      // as 19, point (8,0) is at 8 * 19 = 152 and not at 8 * 9 = 72.
      f.form->GoStoneColours(n, whole.data());
      for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r)
          ASSERT_EQ(whole[static_cast<size_t>(c * n + r)], f.form->GoStoneColourAt(c, r))
              << size << " lines read as " << n << " at " << c << "," << r;
    }
  }
}

TEST(GoBoardFormTest, RuleRegistrationFollowsTheNewestBoard) {
  std::shared_ptr<game::GoRuleWrapper> registered;
  game::GoRuleRegistry hooks;
  hooks.set_rule = [&](std::shared_ptr<game::GoRuleWrapper> r) { registered = std::move(r); };
  hooks.get_rule = [&] { return registered; };
  // Must come before the fixtures are built, since a board registers its rules by the time its
  // fixture is ready.
  game::SetGoRuleRegistry(hooks);
  {
    GoBoardFixture first;
    EXPECT_EQ(registered, first.form->rules());
    {
      GoBoardFixture second;
      EXPECT_EQ(registered, second.form->rules());
      first.form.reset();  // no longer the registered one: leaves it alone
      EXPECT_EQ(registered, second.form->rules());
    }
    // Destroying the board whose rules are registered clears the entry. The first board is already
    // gone by now and does not get its rules registered again.
    EXPECT_EQ(registered, nullptr);
  }
  // The hooks refer to locals of this test, so they must not stay installed after it returns.
  game::SetGoRuleRegistry({});
}

TEST(GoBoardFormTest, AnimationsEndOnceAfter220MillisecondsOfTheReplaceableClock) {
  GoBoardFixture f;
  BaseTaskThread helper(kThreadUiHelper, "UiHelper Task Thread");
  ASSERT_TRUE(helper.Start());
  // A stone movie's end is emitted on the task thread: count the ends on this (UI) thread,
  // where the form's own slots run, never in a spy that the task thread writes. A flight's
  // end comes from the UI thread's own timer.
  int ends = 0, move_ends = 0;
  // Passing the form as the context object makes the lambda run on the form's thread, so the plain
  // int counters need no locking.
  QObject::connect(f.form.get(), &ClassOnlineGoBoardFormEx::OnNotifyStopMovie, f.form.get(),
                   [&ends] { ++ends; });
  QObject::connect(f.form.get(), &ClassOnlineGoBoardFormEx::OnNotifyMoveStopMovie, f.form.get(),
                   [&move_ends] { ++move_ends; });
  f.form->BeginMoveMovie();
  f.clock.Advance(nbase::TimeDelta::FromMilliseconds(100));
  // Restarts the animation at 100 ms, which moves its end from 220 to 320. The next step reaches
  // 250, past the cancelled end, and the one after it reaches 330.
  f.form->BeginMoveMovie();
  EXPECT_TRUE(f.form->movieRunning);
  f.clock.Advance(nbase::TimeDelta::FromMilliseconds(150));  // the first one's time
  // The first end was cancelled; only the second may arrive, and not before its time.
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.form->movieRunning);
  f.clock.Advance(nbase::TimeDelta::FromMilliseconds(80));
  // Waits for the signal count and the flag together, because the end may arrive through the event
  // queue and not during Advance().
  ASSERT_TRUE(testenv::SpinUntil([&] { return ends == 1 && !f.form->movieRunning; }));
  // The signals pair up contrary to their names: BeginStoneMovie ends with OnNotifyMoveStopMovie,
  // and BeginMoveMovie with OnNotifyStopMovie.
  f.form->BeginStoneMovie();
  f.clock.Advance(nbase::TimeDelta::FromMilliseconds(220));
  ASSERT_TRUE(testenv::SpinUntil([&] { return move_ends == 1 && !f.form->movieRunning; }));
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(move_ends, 1);
  helper.Stop();
}

TEST(GoBoardRecordsTest, EmptyRecordsShowMessagesAndRecordViewsNumberStones) {
  GoBoardFixture f;
  // With no hooks there is no record to fetch, so both buttons must answer with a message dialog.
  SetBoardRecordHooks({});
  f.form->OnReceiveBtnCurrentRecord();
  f.form->OnReceiveBtnShowAllRecord();
  std::vector<QString> texts;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QDialog*>(w) && w->isVisible())
      for (QLabel* l : w->findChildren<QLabel*>()) texts.push_back(l->text());
  EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromUtf8("还未记谱")), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromUtf8("还未记录新棋局")), texts.end());
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QDialog*>(w)) w->deleteLater();

  // Record points reach the record window as holders of the board's size.
  ChessCmdInfoVector points;
  for (int k = 0; k < 3; ++k) {
    ChessCmdInfo c;
    c.code = 53;
    // Points are colour, column, row. For k = 1 this gives white at (1,2), seen below as {1, 2, 1,
    // 19}: column, row, white, board size.
    c.points = {{k % 2, k, k + 1}};
    points.cmds.push_back(c);
  }
  // A record entry without points must add no stone to the window's list.
  ChessCmdInfo empty;
  empty.code = 53;
  points.cmds.push_back(empty);
  std::vector<std::vector<int>> shown;
  BoardRecordHooks hooks;
  hooks.get_board_record_points = [&](int kind, ChessCmdInfoVector* out) {
    EXPECT_EQ(kind, 2);
    *out = points;
  };
  hooks.show_record_window = [&](const std::vector<GoButton*>& stones, int index, int) {
    EXPECT_EQ(index, -1);
    // Plain numbers are copied out here, so the check below does not depend on the stones
    // outliving the callback.
    for (GoButton* s : stones) {
      int p[2];
      s->GetGridPoint(p);
      shown.push_back({p[0], p[1], s->IsWhite() ? 1 : 0, s->GetBoardSize()});
    }
  };
  SetBoardRecordHooks(hooks);
  f.form->OnReceiveBtnCurrentRecord();
  EXPECT_EQ(shown, (std::vector<std::vector<int>>{{0, 1, 0, 19}, {1, 2, 1, 19}, {2, 3, 0, 19}}));
  SetBoardRecordHooks({});

  std::vector<GoButton*> stones;
  for (int k = 0; k < 5; ++k) stones.push_back(new GoButton(k, k, 9, k % 2 == 1));
  stones.push_back(new GoButton(9, 0, 9, false));  // outside a 9-line board: skipped
  ClassOnlineGoBoardFormEx view(9, ":/record/images/class_online/record/record_big_bk.png",
                                ":/record/images/class_online/record/star_big.png", 7, 13, 13,
                                298, 288, 3, 2, stones, true);
  view.setFixedSize(316, 318);
  // The source stones are deleted before the view is examined, so the view must hold stones of its
  // own.
  for (GoButton* s : stones) delete s;
  int numbered = 0;
  for (int k = 0; k < 5; ++k) {
    GoButton* s = view.StoneAtPoint(k, k);
    ASSERT_NE(s, nullptr);
    QLabel* label = s->findChild<QLabel*>("lb_text_501");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::number(k + 1));
    ++numbered;
  }
  EXPECT_EQ(numbered, 5);
  // The index counts from zero and is inclusive: 2 leaves the stones numbered 1 to 3 shown and
  // hides the one at (3,3), numbered 4.
  view.ShowStonesUpTo(2);
  EXPECT_FALSE(view.StoneAtPoint(2, 2)->isHidden());
  EXPECT_TRUE(view.StoneAtPoint(3, 3)->isHidden());
  view.OnReceiveOpenRecordForm();  // a lesson board index (-1): nothing
}

TEST(GoBoardRecordsTest, RecordPointReportedOncePerStone) {
  GoBoardFixture f;
  f.Click(2, 2);
  f.Click(3, 3);
  QSignalSpy record(f.form.get(), &ClassOnlineGoBoardFormEx::OnNotifyBtnRecordPoint);
  // A lifted stone (double click from an empty point onto a stone) is the moving one.
  const QPoint c = f.Centre(2, 2);
  f.form->OnBoardPress(1, 1);
  f.form->OnBoardRelease(1, 1);
  // The 50 ms step keeps the second press within the double click time, so both presses form one
  // double click.
  f.clock.Advance(nbase::TimeDelta::FromMilliseconds(50));
  f.form->OnBoardPress(c.x(), c.y());
  f.form->OnBoardRelease(c.x(), c.y());
  ASSERT_EQ(f.form->movingPoint(), QPoint(2, 2));
  f.form->OnReceiveBtnRecord();
  // The second call finds the same moving stone already reported, so the signal count stays at 1.
  f.form->OnReceiveBtnRecord();
  EXPECT_EQ(record.count(), 1);
  EXPECT_EQ(record[0][0].toPoint(), QPoint(2, 2));
}

}  // namespace
