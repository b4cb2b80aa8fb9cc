// The chess board widget: pool and geometry, the click machine on the manual clock, local
// and peer operations with their commands and sounds, rebuilding, hostile peer input.
#include "game/chess_board.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSignalSpy>

#include "base/time.h"
#include "game/board_record_hooks.h"
#include "game/chess_button.h"
#include "game/recording_command_sender.h"
#include "game/target_chess_to_promote_dialog.h"
#include "game/ui_arrow_line.h"
#include "game/ui_chess_operational_layer.h"
#include "game/ui_chess_path_marker_layer.h"
#include "nim_manager/ring_recorder.h"
#include "testing/game/board_commands.h"

namespace {

using game::GridPoint;
using Sent = RecordingCommandSender::Sent;

// Each test starts with a board of 58-pixel cells at the start position, with the rules on and
// White to move. Cells are (column, row) counted from 0 at the top left, so e2 is (4, 6). White's
// codes run from 0 for a pawn to 5 for the king, and Black's are 10 higher. Commands go to sender_
// and sounds to rings_, so tests can compare what was sent.
class ChessBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual clock has to be in place before the board is built, because the board takes its
    // first time stamp then.
    nbase::TimeTicks::SetClockForTesting(&clock_);
    window_ = std::make_unique<QWidget>();
    window_->resize(700, 700);
    // The window is the parent and deletes the board with itself, so board_ is a plain pointer
    // that must not be deleted.
    board_ = new ChessBoard(58, window_.get());
    board_->resize(516, 518);
    board_->SetInputActive(true);
    board_->SetSoundEnabled(true);
    // The first argument turns the chess rules on. Tests that pass false get free mode, where any
    // piece may go to any cell.
    board_->ResetBoard(true, true);
    ChessBoard::SetPromotionChooserForTesting(nullptr);
    Step(1000);  // the board counts its first press from its construction
  }
  void TearDown() override {
    ChessBoard::SetPromotionChooserForTesting(nullptr);
    // The window goes first, while the test clock is still installed. The clock pointer must then
    // be cleared, since clock_ dies with the fixture.
    window_.reset();
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }

  // The board has a margin of 26 on the left and 24 at the top, and 29 is half a cell. For e2 this
  // gives 26 + 4 * 58 + 29 = 287 and 24 + 6 * 58 + 29 = 401.
  static QPoint Centre(int c, int r) { return QPoint(26 + c * 58 + 29, 24 + r * 58 + 29); }
  // Time moves only here, so tests need no real waiting: the clock jumps ahead and the event loop
  // then runs whatever has become due.
  void Step(int ms) {
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms));
    QCoreApplication::processEvents();
  }
  // A click acted on by the single-click timer.
  void Click(int c, int r) {
    const QPoint p = Centre(c, r);
    board_->OnBoardMousePress(p.x(), p.y());
    board_->OnBoardMouseRelease(p.x(), p.y());
    Step(250);
  }
  // Returns -1 for an empty cell, the same mark that FillLayout uses, because 0 is already the
  // white pawn.
  int CodeAt(int c, int r) {
    ChessButton* p = board_->PieceAtCell(c, r);
    return p ? p->PieceCode() : -1;
  }
  // The arrow keeps its ends in global coordinates, so they are mapped back to the board and then
  // to cells. A missing or hidden arrow gives a pair of default points.
  std::pair<GridPoint, GridPoint> Arrow() {
    auto* layer = board_->OperationalLayer();
    if (!layer || !layer->arrow() || layer->arrow()->isHidden() || !layer->arrow()->start()) return {};
    int fc, fr, tc, tr;
    const QPoint s = board_->mapFromGlobal(*layer->arrow()->start());
    const QPoint e = board_->mapFromGlobal(*layer->arrow()->end());
    if (!board_->PointToCell(s.x(), s.y(), &fc, &fr) || !board_->PointToCell(e.x(), e.y(), &tc, &tr)) return {};
    return {GridPoint(fc, fr), GridPoint(tc, tr)};
  }

  nbase::ManualTickClock clock_{1000};
  RecordingCommandSender sender_;
  RingRecorder rings_;
  std::unique_ptr<QWidget> window_;
  ChessBoard* board_ = nullptr;
};

TEST_F(ChessBoardTest, PoolGeometryAndStartLayout) {
  ASSERT_EQ(board_->Pool().size(), 32u);
  // The pool holds the sixteen black pieces (colour 2) before the sixteen white ones (colour 1).
  for (int i = 0; i < 32; ++i) EXPECT_EQ(board_->Pool()[i]->colour, i < 16 ? 2 : 1);
  int32_t layout[64];
  board_->FillLayout(layout);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(layout[i], game::ChessStartLayout[i]) << i;
  int c = 9;
  int r = 9;
  // 26 + 8 * 58 is the first pixel right of the board. The call fails and leaves c and r alone, so
  // c is still 9 below; one pixel further left is column 7.
  EXPECT_FALSE(board_->PointToCell(26 + 8 * 58, 30, &c, &r));
  EXPECT_TRUE(board_->IsOutsideBoard(30, 24 + 8 * 58));
  EXPECT_EQ(c, 9);
  EXPECT_TRUE(board_->PointToCell(26 + 8 * 58 - 1, 24, &c, &r));
  EXPECT_EQ(c, 7);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(board_->IsWhiteToMove());
}

TEST_F(ChessBoardTest, RecordIndexIsMinusOneUntilSetAndAfterAReset) {
  EXPECT_EQ(board_->recordBoardIndex(), -1);
  board_->SetRecordBoardIndex(3);
  EXPECT_EQ(board_->recordBoardIndex(), 3);
  board_->ResetToStart();
  EXPECT_EQ(board_->recordBoardIndex(), -1);
}

// A lesson board takes no mouse input until the lesson window switches it on at the
// start: no click, drag or double click does anything before.
TEST_F(ChessBoardTest, InputWaitsForTheLessonToSwitchItOn) {
  ChessBoard lesson(58, window_.get());
  lesson.resize(516, 518);
  lesson.ResetBoard(false, true);
  const QPoint e2 = Centre(4, 6), e4 = Centre(4, 4);
  // A click, a drag and a double click, each followed by 300 ms so that the single-click timer has
  // run out before the next one begins.
  auto gestures = [&] {
    lesson.OnBoardMousePress(e2.x(), e2.y());
    lesson.OnBoardMouseRelease(e2.x(), e2.y());
    Step(300);
    lesson.OnBoardMousePress(e2.x(), e2.y());
    lesson.OnBoardMouseMove(e4.x(), e4.y());
    lesson.OnBoardMouseRelease(e4.x(), e4.y());
    Step(300);
    lesson.OnBoardDoubleClick(e2.x(), e2.y());
    Step(300);
  };
  gestures();
  EXPECT_TRUE(sender_.sent.empty());
  EXPECT_EQ(lesson.SelectedPiece(), nullptr);
  ASSERT_NE(lesson.PieceAtCell(4, 6), nullptr);
  EXPECT_EQ(lesson.PieceAtCell(4, 4), nullptr);

  lesson.SetInputActive(true);
  // A long pause keeps the new gestures apart from the ones that were ignored, so they are not
  // read as a quick second press.
  Step(1000);
  gestures();
  EXPECT_FALSE(sender_.OfCode(69).empty());
  EXPECT_FALSE(sender_.OfCode(46).empty());
}

TEST_F(ChessBoardTest, ClickSelectsAfterTheTimerAndAgainDeselects) {
  const QPoint e2 = Centre(4, 6);
  board_->OnBoardMousePress(e2.x(), e2.y());
  board_->OnBoardMouseRelease(e2.x(), e2.y());
  Step(249);
  EXPECT_TRUE(sender_.sent.empty());
  Step(1);
  // Command 69 reports a selection: piece code first, then column and row in the third and fourth
  // places, and at the end 1 for selected or 0 for deselected.
  ASSERT_EQ(sender_.OfCode(69), (std::vector<Sent>{{69, {0, 3, 4, 6, 1}, false}}));
  ASSERT_NE(board_->SelectedPiece(), nullptr);
  EXPECT_EQ(board_->SelectedPiece()->PieceCode(), 0);
  // The targets of the selected pawn are marked.
  auto* markers = board_->OperationalLayer()->pathMarkers();
  ASSERT_NE(markers, nullptr);
  EXPECT_TRUE(markers->isVisibleTo(board_));
  // From e2 the pawn can go to e3 or e4, hence two markers.
  EXPECT_EQ(markers->markers().size(), 2u);

  Step(1000);
  Click(4, 6);
  EXPECT_EQ(sender_.OfCode(69).back().args, (std::vector<int32_t>{0, 3, 4, 6, 0}));
  EXPECT_EQ(board_->SelectedPiece(), nullptr);
  EXPECT_EQ(sender_.OfCode(69).size(), 2u);
}

TEST_F(ChessBoardTest, TwoQuickPressesAreEachActedOnOnce) {
  // Select e2, then within 250 ms press e4: both clicks now, the move is played once.
  const QPoint e2 = Centre(4, 6);
  const QPoint e4 = Centre(4, 4);
  board_->OnBoardMousePress(e2.x(), e2.y());
  board_->OnBoardMouseRelease(e2.x(), e2.y());
  Step(100);
  // The first click is still waiting for its timer here. A press on another cell settles it at
  // once, so the pawn is selected and the second click can already play it, with no further step
  // of the clock.
  board_->OnBoardMousePress(e4.x(), e4.y());
  board_->OnBoardMouseRelease(e4.x(), e4.y());
  // Command 46 carries a move: piece code, then the column and row it leaves, then the column and
  // row it reaches.
  EXPECT_EQ(sender_.OfCode(46), (std::vector<Sent>{{46, {0, 4, 6, 4, 4}, false}}));
  const size_t count = sender_.sent.size();
  Step(1000);
  EXPECT_EQ(sender_.sent.size(), count);  // nothing acted on again
  EXPECT_EQ(CodeAt(4, 4), 0);
  EXPECT_EQ(board_->SelectedPiece(), nullptr);
}

TEST_F(ChessBoardTest, AnimationHoldsInputAndAPendingClick) {
  board_->ResetBoard(false, true);
  QSignalSpy placed(board_, &ChessBoard::playChessPlacedAnimation);
  const QPoint d2 = Centre(3, 6);
  board_->OnBoardMousePress(d2.x(), d2.y());
  board_->OnBoardMouseRelease(d2.x(), d2.y());
  // The d2 click is still pending when the animation starts. It is held back rather than lost,
  // while the e2 press made during the animation is dropped.
  ASSERT_TRUE(board_->ApplyPeerOperation(10, 4, 1, 4, 3).ok);  // its animation starts
  ASSERT_TRUE(board_->IsAnimating());
  const QPoint e2 = Centre(4, 6);
  board_->OnBoardMousePress(e2.x(), e2.y());  // ignored while animating
  Step(250);
  Step(250);
  EXPECT_TRUE(sender_.OfCode(69).empty());
  // The first value of the signal identifies the animation and has to be handed back when it ends.
  // Only after that does the waiting d2 click select its pawn.
  board_->onAnimationEnd(placed[0][0].toInt());
  Step(250);
  EXPECT_EQ(sender_.OfCode(69), (std::vector<Sent>{{69, {0, 3, 3, 6, 1}, false}}));
}

TEST_F(ChessBoardTest, RuleMoveSendsSoundsAndArrow) {
  Click(4, 6);
  Step(500);
  Click(4, 4);
  EXPECT_EQ(sender_.OfCode(46), (std::vector<Sent>{{46, {0, 4, 6, 4, 4}, false}}));
  EXPECT_EQ(rings_.types(), std::vector<int>{nim_comp::kRingChessMove});
  EXPECT_EQ(CodeAt(4, 4), 0);
  EXPECT_EQ(CodeAt(4, 6), -1);
  EXPECT_EQ(Arrow(), std::make_pair(GridPoint(4, 6), GridPoint(4, 4)));
  EXPECT_FALSE(board_->IsWhiteToMove());
  // A white piece may not move again: refused, put back, nothing sent.
  Step(500);
  // It is Black's turn, so d2-d4 breaks the rules. The count of move commands stays at one and the
  // pawn is back on d2.
  Click(3, 6);
  Step(500);
  Click(3, 4);
  EXPECT_EQ(sender_.OfCode(46).size(), 1u);
  EXPECT_EQ(CodeAt(3, 6), 0);
}

TEST_F(ChessBoardTest, CastlingByClickingTheKingsDestination) {
  // 1. e4 e5 2. Nf3 Nc6 3. Bc4 d6 clears f1 and g1 and leaves White to move, so castling on the
  // king side is possible.
  for (auto [fc, fr, tc, tr] : {std::tuple{4, 6, 4, 4}, {4, 1, 4, 3}, {6, 7, 5, 5}, {1, 0, 2, 2}, {5, 7, 2, 4},
                                {3, 1, 3, 2}}) {
    ASSERT_TRUE(board_->ApplyPeerOperationAfterAnimation(CodeAt(fc, fr), fc, fr, tc, tr).ok);
  }
  QSignalSpy placed(board_, &ChessBoard::playChessPlacedAnimation);
  Click(4, 7);
  Step(500);
  Click(6, 7);
  // The player clicks g1, but the command names h1 (7, 7): castling is sent as the king going to
  // its own rook's cell, while the board shows the king on g1.
  EXPECT_EQ(sender_.OfCode(46).back().args, (std::vector<int32_t>{5, 4, 7, 7, 7}));
  EXPECT_EQ(CodeAt(6, 7), 5);
  // The rook is animated from h1 to f1; the king lands at once.
  ASSERT_EQ(placed.count(), 1);
  // Values 3 and 4 of the signal are the x and y where the animation starts, 5 and 6 where it
  // ends. Here x runs from 432 to 316, from the h file to the f file.
  EXPECT_EQ(placed[0][3].toInt(), 26 + 7 * 58);
  EXPECT_EQ(placed[0][5].toInt(), 26 + 5 * 58);
  EXPECT_TRUE(board_->IsAnimating());
  board_->onAnimationEnd(placed[0][0].toInt());
  EXPECT_FALSE(board_->IsAnimating());
  EXPECT_EQ(CodeAt(5, 7), 1);
}

TEST_F(ChessBoardTest, PromotionAsksTheChooserAndCanBeCancelled) {
  // 1. b4 a5 2. bxa5 b6 3. a6 b5 4. a7 b4 brings a white pawn to a7 with a black knight on b8 to
  // take, and White to move.
  for (auto [fc, fr, tc, tr] : {std::tuple{1, 6, 1, 4}, {0, 1, 0, 3}, {1, 4, 0, 3}, {1, 1, 1, 2},
                                {0, 3, 0, 2}, {1, 2, 1, 3}, {0, 2, 0, 1}, {1, 3, 1, 4}}) {
    ASSERT_TRUE(board_->ApplyPeerOperationAfterAnimation(CodeAt(fc, fr), fc, fr, tc, tr).ok) << fc << fr;
  }
  // A question that comes back cancelled (the board was cleared meanwhile) applies nothing.
  ChessBoard::SetPromotionChooserForTesting([](int colour, uint8_t* cancelled, QWidget*) {
    *cancelled = 1;
    return colour * 10 + game::kChessQueen;
  });
  ChessButton* pawn = board_->PieceAtCell(0, 1);
  ASSERT_NE(pawn, nullptr);
  // The target is the top left corner of the b8 cell, as if the pawn had been dropped there. The
  // operation is then applied directly, without a click.
  pawn->targetX = 26 + 58;
  pawn->targetY = 24;
  EXPECT_FALSE(board_->ApplyLocalOperation(pawn, false, true, false).ok);
  EXPECT_TRUE(sender_.OfCode(46).empty());
  EXPECT_EQ(CodeAt(1, 0), 12);

  // a7xb8 becoming a knight.
  int asked = 0;
  ChessBoard::SetPromotionChooserForTesting([&](int colour, uint8_t*, QWidget*) {
    ++asked;
    return colour * 10 + game::kChessKnight;
  });
  // The cancelled attempt left its target on the pawn. It is set back to where the pawn is shown,
  // so that the clicks start from a piece at rest.
  pawn->targetX = pawn->shownX;
  pawn->targetY = pawn->shownY;
  Click(0, 1);
  Step(500);
  Click(1, 0);
  EXPECT_EQ(asked, 1);
  // The command carries code 2, the new knight, and not 0 for the pawn that moved. The chooser was
  // given colour 0 for White, so 0 * 10 + 2 is already the code of the piece.
  EXPECT_EQ(sender_.OfCode(46), (std::vector<Sent>{{46, {2, 0, 1, 1, 0}, false}}));
  EXPECT_EQ(CodeAt(1, 0), 2);
  EXPECT_EQ(CodeAt(0, 1), -1);
  // A pawn moving elsewhere is not asked about.
  Step(500);
  Click(7, 1);
  Step(500);
  Click(7, 2);
  EXPECT_EQ(asked, 1);
}

TEST_F(ChessBoardTest, PeerMoveAnimatesWithoutSending) {
  board_->SetOperateSide(1);
  QSignalSpy placed(board_, &ChessBoard::playChessPlacedAnimation);
  // This variant applies the move at once without an animation, which leaves Black to move. Its
  // sound is cleared so that the check below sees just the second move.
  board_->ApplyPeerOperationAfterAnimation(0, 4, 6, 4, 4);
  rings_.Clear();
  auto record = board_->ApplyPeerOperation(10, 4, 1, 4, 3);
  ASSERT_TRUE(record.ok);
  ASSERT_EQ(placed.count(), 1);
  EXPECT_EQ(placed[0][3].toInt(), 26 + 4 * 58);
  EXPECT_EQ(placed[0][4].toInt(), 24 + 1 * 58);
  EXPECT_EQ(placed[0][6].toInt(), 24 + 3 * 58);
  // The piece already belongs to e5 but stays hidden while its animation runs. ShowLastMovedPiece
  // makes it visible afterwards.
  EXPECT_TRUE(board_->PieceAtCell(4, 3)->isHidden());
  EXPECT_EQ(rings_.types(), std::vector<int>{nim_comp::kRingChessMove});
  // A peer's move is played and heard but must not be sent on, or it would go back to where it
  // came from.
  EXPECT_TRUE(sender_.sent.empty());
  board_->onAnimationEnd(placed[0][0].toInt());
  board_->ShowLastMovedPiece();
  EXPECT_FALSE(board_->PieceAtCell(4, 3)->isHidden());
}

TEST_F(ChessBoardTest, PeerCaptureWaitsForTheAnimation) {
  board_->ResetBoard(false, true);
  // With the rules off, the pawn may jump from e2 straight to e6, where it can take on d7.
  ASSERT_TRUE(board_->ApplyPeerOperationAfterAnimation(0, 4, 6, 4, 2).ok);
  QSignalSpy waiting(board_, &ChessBoard::OnNotifyDoStuWaitingDelete);
  ASSERT_TRUE(board_->ApplyPeerOperation(0, 4, 2, 3, 1).ok);  // takes the d7 pawn
  EXPECT_EQ(CodeAt(3, 1), 0);
  // The cell already shows the white pawn, but the captured one is announced only now. The signal
  // names it by its code 10 and passes on the 200 from this call.
  board_->FinishStuWaitingDelete(1, 2, 200, 100);
  ASSERT_EQ(waiting.count(), 1);
  EXPECT_EQ(waiting[0][0].toInt(), 10);
  EXPECT_EQ(waiting[0][1].toInt(), 200);
  EXPECT_EQ(waiting[0][3].toInt(), -1);
}

// Peer values index nothing unchecked: each is refused and the board stays as it was.
TEST_F(ChessBoardTest, HostilePeerOperationsAreRefused) {
  // The rules are off, so the refusals below come from checking the values themselves and not from
  // chess legality.
  board_->ResetBoard(false, true);
  // The cases go past the edges in both directions, use codes such as 6 and 16 that stand for no
  // piece, and mix the two meanings of a target. Only -1 for both column and row means the basket,
  // so (-1, 7) is refused.
  struct Case {
    int code, fc, fr, tc, tr;
  } cases[] = {
      {0, 4, 6, 4, 8},        {0, 4, 6, 8, 4},   {0, -1, 6, 4, 4},    {0, 4, 6, -2, -1},
      {0, 4, 6, 4, 1 << 30},  {6, 4, 6, 4, 4},   {16, -1, -1, 4, 4},  {-1, -1, -1, 4, 4},
      {1000, -1, -1, 3, 3},   {9, -1, -1, 3, 3}, {0, -1000, -1, 3, 3}, {0, 4, 6, -1, 7},
  };
  int32_t before[64];
  board_->FillLayout(before);
  for (const Case& c : cases) {
    for (bool animate : {true, false}) {
      const auto record = animate ? board_->ApplyPeerOperation(c.code, c.fc, c.fr, c.tc, c.tr)
                                  : board_->ApplyPeerOperationAfterAnimation(c.code, c.fc, c.fr, c.tc, c.tr);
      EXPECT_FALSE(record.ok) << c.code << " " << c.fc << "," << c.fr << " " << c.tc << "," << c.tr;
    }
  }
  int32_t after[64];
  board_->FillLayout(after);
  EXPECT_TRUE(std::equal(before, before + 64, after));
  EXPECT_EQ(board_->Pool().size(), 32u);

  // Recovery lists: only real pieces on real cells are shown.
  board_->RecoveryBoard({{5, 4, 7}, {-1, 0, 0}, {16, 1, 1}, {7, 2, 2}, {15, 8, 0}, {15, 4, -3}, {15, 4, 0}});
  board_->FillLayout(after);
  int shown = 0;
  // Counts cells that are not -1, since a white pawn has the code 0. Of the seven entries, the two
  // kings on e1 and e8 remain.
  for (int v : after) shown += v != -1;
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(CodeAt(4, 7), 5);
  EXPECT_EQ(CodeAt(4, 0), 15);
  EXPECT_TRUE(sender_.sent.empty());
}

// Under the rules a clear is refused: nothing is sent, every piece stays and the game
// goes on with the next legal move.
TEST_F(ChessBoardTest, ClearIsRefusedInRuleMode) {
  int32_t before[64];
  board_->FillLayout(before);
  board_->ClearBoard();
  EXPECT_TRUE(sender_.sent.empty());
  int32_t after[64];
  board_->FillLayout(after);
  EXPECT_TRUE(std::equal(before, before + 64, after));
  EXPECT_EQ(CodeAt(4, 6), 0);
  // Two legal moves played after the refused clear show that the rules behind the board still know
  // every piece they need.
  board_->SetOperateSide(1);
  ASSERT_TRUE(board_->ApplyPeerOperationAfterAnimation(0, 4, 6, 4, 4).ok);  // e2-e4
  EXPECT_TRUE(board_->ApplyPeerOperation(10, 4, 1, 4, 3).ok);               // e7-e5
}

TEST_F(ChessBoardTest, ClearAndRebuildFromCommands) {
  board_->ResetBoard(false, true);
  board_->ClearBoard();
  EXPECT_EQ(sender_.sent, (std::vector<Sent>{{59, {3}, false}}));
  int32_t layout[64];
  board_->FillLayout(layout);
  EXPECT_TRUE(std::all_of(layout, layout + 64, [](int v) { return v == -1; }));
  // The model is empty too: a piece moved in free mode comes from nowhere.
  EXPECT_TRUE(board_->Model().GetPieces().empty());

  // Fool's mate, replayed: the result box shows again.
  auto cmd = [](int code, int p2, int p3, int p4, int p5, int p6) {
    return kmvtest::MakeCommand(code, 3, p2, p3, p4, p5, p6);
  };
  ChessCmdInfoVector list;
  // Codes 46 and 51 both carry moves, here White's and Black's in turn: f3 e5 g4 Qh4, which is
  // mate.
  list.cmds = {cmd(67, 1, 0, 1, 0, 0), cmd(46, 0, 5, 6, 5, 5), cmd(51, 10, 4, 1, 4, 3), cmd(46, 0, 6, 6, 6, 4),
               cmd(51, 14, 3, 0, 7, 4)};
  board_->ResetBoardFromCommands(list);
  EXPECT_EQ(CodeAt(7, 4), 14);
  ASSERT_NE(board_->OpenMessageBox(), nullptr);
  EXPECT_EQ(Arrow(), std::make_pair(GridPoint(3, 0), GridPoint(7, 4)));
  // A press on the finished game only tells the result again.
  Click(0, 6);
  EXPECT_EQ(board_->SelectedPiece(), nullptr);
  EXPECT_EQ(sender_.OfCode(69).size(), 0u);
}

TEST_F(ChessBoardTest, RecordTextOfTheLastMove) {
  QSignalSpy texts(board_, &ChessBoard::OnNotifyBtnRecordStr);
  board_->OnReceiveRecordEvt();
  EXPECT_EQ(texts.count(), 0);
  Click(4, 6);
  Step(500);
  Click(4, 4);
  board_->OnReceiveRecordEvt();
  board_->OnReceiveRecordEvt();
  // Two requests after the same move give one text, and a request before any move gives none. The
  // next move, by either side, makes a new text available.
  ASSERT_EQ(texts.count(), 1);
  EXPECT_EQ(texts[0][0].toString(), QString("Pe2-e4"));
  board_->ApplyPeerOperationAfterAnimation(12, 6, 0, 5, 2);
  board_->OnReceiveRecordEvt();
  EXPECT_EQ(texts[1][0].toString(), QString("Ng8-f6"));
}

TEST_F(ChessBoardTest, FreeModeDoubleClickSendsToTheBasket) {
  board_->ResetBoard(false, true);
  QSignalSpy back(board_, &ChessBoard::playBackToBasketAnimation);
  const QPoint p = Centre(3, 7);
  board_->OnBoardMousePress(p.x(), p.y());
  // A double click arrives after its first press, which has already started a single click. The
  // queen goes to (-1, -1), the basket, and the waiting selection has to be dropped.
  board_->OnBoardDoubleClick(p.x(), p.y());
  board_->OnBoardMouseRelease(p.x(), p.y());
  Step(1000);
  EXPECT_EQ(sender_.OfCode(46), (std::vector<Sent>{{46, {4, 3, 7, -1, -1}, false}}));
  EXPECT_EQ(rings_.types(), std::vector<int>{nim_comp::kRingChessEat});
  EXPECT_EQ(back.count(), 1);
  EXPECT_EQ(CodeAt(3, 7), -1);
  EXPECT_EQ(sender_.OfCode(69).size(), 0u);  // the pending single click was dropped
}

TEST_F(ChessBoardTest, DisabledBoardPutsAHeldPieceBack) {
  Click(4, 6);
  ASSERT_NE(board_->SelectedPiece(), nullptr);
  sender_.sent.clear();
  // The board is switched off while the pawn is selected. The movement and release over e5 must
  // then neither play nor send anything, and the pawn stays on e2.
  board_->enableChessBoard(false);
  const QPoint far = Centre(4, 3);
  board_->OnBoardMouseMove(far.x(), far.y());
  board_->OnBoardMouseRelease(far.x(), far.y());
  EXPECT_TRUE(sender_.sent.empty());
  EXPECT_EQ(CodeAt(4, 6), 0);
  EXPECT_EQ(CodeAt(4, 3), -1);
}

TEST_F(ChessBoardTest, BasketCountsPoolReuseAndReset) {
  board_->ResetBoard(false, true);
  // Two black knights taken into the basket; one comes back onto a cell.
  for (auto [c, r] : {std::pair{1, 0}, {6, 0}}) {
    ChessButton* knight = board_->PieceAtCell(c, r);
    // A target of -1 for both coordinates sends the piece to the basket.
    knight->targetX = knight->targetY = -1;
    ASSERT_TRUE(board_->ApplyLocalOperation(knight, false, true, false).ok);
  }
  EXPECT_EQ(board_->CountPieces(2, kButtonKnight, 3), 2);
  Click(4, 6);  // a white pawn selected elsewhere
  ASSERT_NE(board_->SelectedPiece(), nullptr);
  QSignalSpy counts(board_, &ChessBoard::basketChessChanged);
  // The knight is taken back out of the basket instead of being made anew, so the signal reports
  // one black knight left there. The selected pawn on e2 must not be disturbed by this.
  ChessButton* back = board_->PlacePieceAt(12, board_->GridToPoint(3, 3));
  EXPECT_EQ(back->state, 0);
  EXPECT_EQ(counts.last(), (QList<QVariant>{kButtonKnight, 2, 1}));
  EXPECT_EQ(board_->PieceAtCell(4, 6)->state, 0);

  // A cleared board takes the 32 start pieces from its new pool without growing it.
  board_->ClearPieces();
  game::ChessRuleWrapper start(false, true);
  for (const auto& entry : start.GetPieces())
    board_->PlacePieceAt(entry.second, board_->GridToPoint(entry.first.column, entry.first.row));
  EXPECT_EQ(board_->Pool().size(), 32u);

  // A promoted pawn is a pawn again after a reset.
  board_->ResetBoard(false, true);
  ChessButton* pawn = board_->PieceAtCell(0, 6);
  // Code 4 turns the pawn into a queen in place, as a promotion does. The reset must restore the
  // kind of the piece as well as its cell.
  pawn->SetPiece(4);
  board_->ResetBoard(true, true);
  EXPECT_EQ(CodeAt(0, 6), 0);
  EXPECT_EQ(board_->Pool().size(), 32u);
}

TEST_F(ChessBoardTest, OneMessageBoxAndItsMaskGoTogether) {
  board_->ShowMsgBox(L"白方胜");
  // The guarded pointer turns null when the box is deleted. The second message must reuse the open
  // box, so the pointer still matches after it.
  QPointer<MsgBox> first = board_->OpenMessageBox();
  board_->ShowMsgBox(L"黑方胜");
  EXPECT_EQ(board_->OpenMessageBox(), first.data());
  const int masks = window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size();
  first->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The second pass handles deletions that are posted while the first one runs, as when the box
  // takes its mask along.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(board_->OpenMessageBox(), nullptr);
  // One direct child fewer: the mask lies in the window and has to go together with the box.
  EXPECT_EQ(window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), masks - 1);
}

TEST_F(ChessBoardTest, ListItemShowsPiecesQuietly) {
  ChessBoard item(true, 130, 15, 6, 6, window_.get());
  QSignalSpy counts(&item, &ChessBoard::basketChessChanged);
  QSignalSpy placed(&item, &ChessBoard::playChessPlacedAnimation);
  item.RecoveryBoard({{5, 4, 7}, {15, 4, 0}, {0, 4, 6}});
  EXPECT_EQ(counts.count(), 0);
  EXPECT_EQ(placed.count(), 0);
  EXPECT_EQ(item.PieceAtCell(4, 7)->size(), QSize(12, 12));
  // Input is ignored on records.
  item.SetInputActive(true);
  // On this small board the cells are 15 pixels wide with margins of 6, so the press falls on the
  // pawn on e2.
  item.OnBoardMousePress(6 + 4 * 15 + 3, 6 + 6 * 15 + 3);
  Step(1000);
  EXPECT_TRUE(sender_.sent.empty());

  ChessCmdInfoVector list;
  ChessCmdInfo first;
  first.points = {{5, 4, 7}};
  ChessCmdInfo second;
  // Each entry is a piece code with its column and row. The queen at (0, 0) is in the second
  // snapshot alone, so its presence tells which step is being shown.
  second.points = {{5, 4, 6}, {14, 0, 0}};
  list.cmds = {first, second};
  ChessBoard view(false, 316, 36, 16, 16, list, window_.get());
  EXPECT_NE(view.PieceAtCell(0, 0), nullptr);  // the last command's snapshot
  view.ShowRecordStep(0);
  EXPECT_EQ(view.PieceAtCell(0, 0), nullptr);
  EXPECT_NE(view.PieceAtCell(4, 7), nullptr);
  view.ShowRecordStep(7);  // past the end: nothing
  EXPECT_NE(view.PieceAtCell(4, 7), nullptr);
}

TEST_F(ChessBoardTest, ScreenshotOfAGameInProgress) {
  // The window is made exactly as large as the board, which sits in its corner.
  window_->resize(516, 518);
  board_->move(0, 0);
  for (auto [fc, fr, tc, tr] : {std::tuple{4, 6, 4, 4}, {4, 1, 4, 3}, {6, 7, 5, 5}, {1, 0, 2, 2}, {5, 7, 2, 4}}) {
    ASSERT_TRUE(board_->ApplyPeerOperationAfterAnimation(CodeAt(fc, fr), fc, fr, tc, tr).ok);
  }
  window_->show();
  Click(2, 2);  // the black knight on c6 (black to move), its targets marked
  const QImage image = board_->grab().toImage();
  EXPECT_EQ(image.size(), QSize(516, 518));
  const QString out = qEnvironmentVariable("KMV_CHESS_SCREENSHOT");
  // The picture is written to disk only when the environment variable names a file; otherwise the
  // test just looks at its pixels.
  if (!out.isEmpty()) image.save(out);
  // A light and a dark square differ; a white piece is drawn on e4.
  EXPECT_NE(image.pixel(26 + 5, 24 + 5), image.pixel(26 + 58 + 5, 24 + 5));
}

}  // namespace

namespace {

// The texts of the visible message boxes; the boxes are closed afterwards.
std::vector<QString> TakeMessageBoxTexts() {
  std::vector<QString> texts;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!qobject_cast<MsgBox*>(w)) continue;
    if (w->isVisible())
      for (QLabel* l : w->findChildren<QLabel*>()) texts.push_back(l->text());
    // Hidden boxes are deleted as well, though their texts are not collected. The loop runs over
    // its own list of widgets, which the deletion does not change.
    delete w;
  }
  return texts;
}

}  // namespace

TEST(ChessRecordListTest, NoRecordsShowTheMessageAndRecordsReachTheListWindow) {
  const QString none = QString::fromUtf8("还未记录新棋局");
  // No store installed, and a store without recorded boards: both read as "no records".
  int list_windows = 0;
  for (bool with_store : {false, true}) {
    BoardRecordHooks hooks;
    // In the second round the store exists but adds no boards. Both rounds must show the message
    // and leave the list window closed.
    if (with_store) hooks.get_record_boards = [](std::vector<ChessCmdInfoVector>*) {};
    hooks.show_chess_record_list_window = [&](const std::vector<ChessCmdInfoVector>&) {
      ++list_windows;
    };
    SetBoardRecordHooks(hooks);
    ShowChessRecordList();
    const std::vector<QString> texts = TakeMessageBoxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), none), texts.end()) << with_store;
  }
  EXPECT_EQ(list_windows, 0);

  std::vector<ChessCmdInfoVector> stored(2);
  for (int b = 0; b < 2; ++b) {
    ChessCmdInfo c;
    c.code = 46;
    // The boards differ in one value, 6 for the first and 5 for the second, so a swapped or
    // repeated board would be noticed.
    c.points = {{4, 4, 6 - b}};
    stored[b].cmds.push_back(c);
  }
  std::vector<ChessCmdInfoVector> shown;
  BoardRecordHooks hooks;
  hooks.get_record_boards = [&](std::vector<ChessCmdInfoVector>* out) { *out = stored; };
  hooks.show_chess_record_list_window = [&](const std::vector<ChessCmdInfoVector>& boards) {
    shown = boards;
  };
  SetBoardRecordHooks(hooks);
  ShowChessRecordList();
  // The hooks hold references to local variables, so they are removed before the first ASSERT
  // could leave the test early.
  SetBoardRecordHooks({});
  ASSERT_EQ(shown.size(), 2u);
  for (int b = 0; b < 2; ++b) {
    ASSERT_EQ(shown[b].cmds.size(), 1u);
    EXPECT_EQ(shown[b].cmds[0].code, 46);
    EXPECT_EQ(shown[b].cmds[0].points[0].y, 6 - b);
  }
  EXPECT_TRUE(TakeMessageBoxTexts().empty());
}
