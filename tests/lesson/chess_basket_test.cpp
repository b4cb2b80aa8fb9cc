/*
 * Drives the chess piece tray with hand-made mouse events and reads its answers from five signal
 * spies, its cells and its overlays. The mouse tests first start the course, because until then a
 * press or drag on the tray emits nothing. A press can offer a piece, a move with the left button
 * held carries it, and a release ends the drag, so the tests send events in that order. The last
 * tests build single cells without a tray and check the picture chosen for a kind and team.
 */
#include "lesson/forms/chess_basket_form_ex.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "game/chess_button.h"
#include "lesson/forms/board_step_buttons.h"
#include "lesson/forms/custom_chess_form_ex.h"
#include "lesson/forms/fight_info_form_ex.h"

namespace {

// The tray is a member declared ahead of the spies, so it exists when they connect to it and
// outlives them when the fixture is destroyed. Keep that order when adding a spy.
class ChessBasketTest : public ::testing::Test {
 protected:
  ChessBasketTest()
      : moved_(&tray_, &ChessBasketFormEx::chessMoved),
        move_end_(&tray_, &ChessBasketFormEx::chessMoveEnd),
        clicked_(&tray_, &ChessBasketFormEx::basketIsClicked),
        reset_tools_(&tray_, &ChessBasketFormEx::SignalResetShouhuaOrErase),
        steps_(&tray_, &ChessBasketFormEx::SignalChessMoveBackForward) {
    tray_.setFixedSize(205, 520);
    tray_.show();
  }

  // Delivers the event to the tray itself, so the tray has to find the cell from the position; the
  // cell widgets never see the event. Qt separates the button that caused the event from those
  // held during it: a press names the button in both, a move has no causing button, and a release
  // no longer holds the one let go.
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, tray_.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&tray_, &event);
  }
  void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { Send(QEvent::MouseButtonPress, at, button, button); }
  void Move(QPoint at, Qt::MouseButtons held = Qt::LeftButton) { Send(QEvent::MouseMove, at, Qt::NoButton, held); }
  void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
  // The middle of a cell, in tray coordinates.
  QPoint CellMiddle(int kind, int team) { return tray_.GetPieceCellPos(kind, team) + QPoint(31, 31); }
  // Adds up all five spies, so a single zero proves that a gesture produced no signal of any kind.
  int SignalCount() {
    return moved_.count() + move_end_.count() + clicked_.count() + reset_tools_.count() + steps_.count();
  }
  std::vector<CustomChessFormEx*> Cells() {
    std::vector<CustomChessFormEx*> cells;
    for (auto* cell : tray_.findChildren<CustomChessFormEx*>()) cells.push_back(cell);
    return cells;
  }

  ChessBasketFormEx tray_;
  QSignalSpy moved_;
  QSignalSpy move_end_;
  QSignalSpy clicked_;
  QSignalSpy reset_tools_;
  QSignalSpy steps_;
};

// Teaching mode is what a new tray starts in, so no mode is set here. isHidden() tells whether the
// widget itself was hidden, whatever its parent does, which suits overlays inside a tray that is
// already shown.
TEST_F(ChessBasketTest, BuildsTheTrayInTeachingMode) {
  EXPECT_EQ(tray_.findChild<QLabel*>("lb_text_9")->text(), QStringLiteral("教学模式"));
  EXPECT_TRUE(tray_.upper_player()->isHidden());
  EXPECT_TRUE(tray_.lower_player()->isHidden());
  EXPECT_TRUE(tray_.findChild<QFrame*>("fr_27")->isHidden());
  EXPECT_TRUE(tray_.white_shade()->isHidden());
  EXPECT_TRUE(tray_.black_shade()->isHidden());
  EXPECT_TRUE(tray_.selection_piece()->isHidden());
  // Six kinds (0, 8, 10, 12, 14, 15) for each of the two teams make twelve cells.
  ASSERT_EQ(Cells().size(), 12u);
  for (CustomChessFormEx* cell : Cells()) {
    EXPECT_EQ(cell->size(), QSize(62, 62));
    EXPECT_TRUE(cell->disabled_marker()->isHidden());
  }
  // Black above white; within a block pawns, rook, knight then bishop, queen, king.
  EXPECT_LT(tray_.GetPieceCellPos(15, 2).y(), tray_.GetPieceCellPos(0, 1).y());
  EXPECT_EQ(tray_.GetPieceCellPos(0, 2).y(), tray_.GetPieceCellPos(10, 2).y());
  EXPECT_LT(tray_.GetPieceCellPos(0, 2).x(), tray_.GetPieceCellPos(8, 2).x());
  EXPECT_EQ(tray_.GetPieceCellPos(12, 1).x(), tray_.GetPieceCellPos(0, 1).x());
  EXPECT_LT(tray_.GetPieceCellPos(0, 1).y(), tray_.GetPieceCellPos(12, 1).y());
  // Kind 1 has no cell and neither has team 0; both lookups answer (-1, -1) instead of the
  // position of some other cell.
  EXPECT_EQ(tray_.GetPieceCellPos(1, 1), QPoint(-1, -1));
  EXPECT_EQ(tray_.GetPieceCellPos(0, 0), QPoint(-1, -1));
}

TEST_F(ChessBasketTest, MouseDoesNothingBeforeStartWhileMaskedAndInDuelMode) {
  // With the flag off, the next accepted press has to ask for the pen or eraser to be left. That
  // makes a press visible through a second signal, and the flag still being off after the blocked
  // gestures shows that none of them was handled.
  tray_.SetPiecesHiddenFlag(false);
  auto gesture = [this] {
    Press(CellMiddle(14, 2));
    Move(CellMiddle(0, 1));
    Release(CellMiddle(0, 1));
  };
  gesture();
  tray_.SetCourseStarted(true);
  tray_.SetMasked(true);
  gesture();
  tray_.SetMasked(false);
  tray_.SetEducationMode(1, 0, 0);
  gesture();
  EXPECT_EQ(SignalCount(), 0);
  EXPECT_FALSE(tray_.pieces_hidden());

  // Back in teaching mode, with the course started and no mask, the same gesture finally works:
  // its press gives one tool reset and one offered piece.
  tray_.SetEducationMode(0, 0, 0);
  gesture();
  EXPECT_EQ(reset_tools_.count(), 1);
  EXPECT_EQ(clicked_.count(), 1);
}

// Follows two gestures: a click without movement, which offers a piece but ends no drag, and a
// drag that starts in an empty corner. Note the argument order: the click signal gives the team
// first, the move signal the kind first.
TEST_F(ChessBasketTest, PressOffersTheCellAndDragCarriesTheFirstCellCrossed) {
  tray_.SetCourseStarted(true);
  Press(CellMiddle(14, 2));
  ASSERT_EQ(clicked_.count(), 1);
  EXPECT_EQ(clicked_.at(0), (QList<QVariant>{2, 14}));  // team before kind
  Release(CellMiddle(14, 2));
  EXPECT_EQ(move_end_.count(), 0);  // no drag, no end

  // A drag that begins outside every cell reports from the first cell it crosses on.
  Press(QPoint(2, 2));
  Move(QPoint(3, 3));
  EXPECT_EQ(moved_.count(), 0);
  const QPoint pawn = CellMiddle(0, 1);
  Move(pawn);
  // The pointer is now over the black king, yet the signal still names kind 0 of team 1: the first
  // cell crossed stays the carried piece until the release.
  Move(CellMiddle(15, 2));
  ASSERT_EQ(moved_.count(), 2);
  EXPECT_EQ(moved_.at(0), (QList<QVariant>{0, 1, pawn.x(), pawn.y()}));  // kind before team
  EXPECT_EQ(moved_.at(1).at(0).toInt(), 0);
  EXPECT_EQ(moved_.at(1).at(1).toInt(), 1);
  // The drag ends with the release position even though the release is not over the cell it
  // started from.
  Release(QPoint(150, 400));
  ASSERT_EQ(move_end_.count(), 1);
  EXPECT_EQ(move_end_.at(0), (QList<QVariant>{150, 400}));
  // Moves without the left button alone carry nothing.
  Move(pawn, Qt::RightButton);
  EXPECT_EQ(moved_.count(), 2);
}

// Withdrawing permission in the middle of a drag silences its moves, so the count stays at the one
// sent before. The release still sends its end, so a receiver can finish the drag, and it also
// gives the permission back for the next one.
TEST_F(ChessBasketTest, WithdrawnDragReportsOnlyItsEndAndPermissionComesBack) {
  tray_.SetCourseStarted(true);
  Press(CellMiddle(8, 1));
  Move(CellMiddle(8, 1));
  tray_.SetDragAllowed(false);
  Move(QPoint(100, 450));
  EXPECT_EQ(moved_.count(), 1);
  Release(QPoint(100, 450));
  EXPECT_EQ(move_end_.count(), 1);
  EXPECT_TRUE(tray_.drag_allowed());
}

// The request to leave the tool comes from a press with any button, even outside the cells, but
// once only: the second press finds it already made. Offering a piece is separate and needs the
// left button.
TEST_F(ChessBasketTest, PenOrEraserIsLeftOnTheFirstPressOnly) {
  tray_.SetCourseStarted(true);
  tray_.SetPiecesHiddenFlag(false);
  Press(QPoint(2, 2), Qt::RightButton);
  EXPECT_EQ(reset_tools_.count(), 1);
  EXPECT_EQ(clicked_.count(), 0);
  Press(CellMiddle(0, 2), Qt::RightButton);
  EXPECT_EQ(reset_tools_.count(), 1);
  EXPECT_EQ(clicked_.count(), 0);  // only the left button offers a piece
}

// A cell is 62 pixels wide, so its offsets run from 0 to 61. The hit test excludes offset 0 and
// includes 61: (0, 30) misses, while (1, 1) and (61, 61) hit.
TEST_F(ChessBasketTest, CellBordersBelongInsideButNotOnTheFirstLine) {
  const QPoint top_left = tray_.GetPieceCellPos(10, 2);
  const struct {
    QPoint offset;
    bool inside;
  } cases[] = {{{0, 30}, false}, {{30, 0}, false}, {{1, 1}, true}, {{61, 61}, true}, {{61, 30}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset.x() << "," << c.offset.y());
    const CustomChessFormEx* cell = tray_.CellAt(top_left.x() + c.offset.x(), top_left.y() + c.offset.y());
    EXPECT_EQ(cell != nullptr && cell->kind() == 10 && cell->team() == 2, c.inside);
  }
}

TEST_F(ChessBasketTest, DuelModeMarksCellsAndShadesTheSideNotToMove) {
  // The first argument 1 selects duel mode and the last one picks the shade: 0 covers the white
  // block, and SetTurnFrame(1) below moves the cover to the black one.
  tray_.SetEducationMode(1, 3, 0);
  EXPECT_EQ(tray_.findChild<QLabel*>("lb_text_9")->text(), QStringLiteral("对弈模式"));
  EXPECT_FALSE(tray_.upper_player()->isHidden());
  for (CustomChessFormEx* cell : Cells()) EXPECT_FALSE(cell->disabled_marker()->isHidden());
  EXPECT_FALSE(tray_.white_shade()->isHidden());
  EXPECT_TRUE(tray_.black_shade()->isHidden());
  // 188 by 125 is just over three cells of 62 pixels across and two down, the block of one team.
  EXPECT_EQ(tray_.white_shade()->geometry(), QRect(13, 219, 188, 125));
  tray_.SetTurnFrame(1);
  EXPECT_TRUE(tray_.white_shade()->isHidden());
  EXPECT_FALSE(tray_.black_shade()->isHidden());

  // Hiding the markers again leaves the tray in duel mode, still deaf to the mouse.
  tray_.SetPiecesHidden(true);
  for (CustomChessFormEx* cell : Cells()) EXPECT_TRUE(cell->disabled_marker()->isHidden());
  tray_.SetCourseStarted(true);
  Press(CellMiddle(0, 1));
  EXPECT_EQ(SignalCount(), 0);

  tray_.SetEducationMode(0, 0, 0);
  EXPECT_TRUE(tray_.white_shade()->isHidden());
  EXPECT_TRUE(tray_.black_shade()->isHidden());
  EXPECT_TRUE(tray_.upper_player()->isHidden());
}

TEST_F(ChessBasketTest, SelectionPieceStandsOverTheChosenCell) {
  // The team comes before the kind here, as in the click signal.
  tray_.onSetBasketSelected(true, 2, 14);
  ChessButton* piece = tray_.selection_piece();
  EXPECT_FALSE(piece->isHidden());
  EXPECT_EQ(piece->kind, 14);
  EXPECT_EQ(piece->colour, 2);
  EXPECT_EQ(piece->state, 5);
  // The piece is larger than its cell and centred on it: 66 is 62 plus 2 on each side, and 84 is
  // 62 plus 11 above and below.
  EXPECT_EQ(piece->pos(), tray_.GetPieceCellPos(14, 2) + QPoint(-2, -11));
  EXPECT_EQ(piece->size(), QSize(66, 84));

  // Three ways to lose the selection follow: a drag on the tray, an explicit deselection and a
  // change of mode, for which even the otherwise unused mode 7 will do.
  tray_.SetCourseStarted(true);
  Press(QPoint(2, 2));
  Move(QPoint(3, 3));
  EXPECT_TRUE(piece->isHidden());
  tray_.onSetBasketSelected(true, 1, 0);
  tray_.onSetBasketSelected(false, 1, 0);
  EXPECT_TRUE(piece->isHidden());
  tray_.onSetBasketSelected(true, 1, 0);
  tray_.SetEducationMode(7, 0, 0);
  EXPECT_TRUE(piece->isHidden());
}

// White's name is passed first but belongs to the lower player. The tray is then compared as a
// picture before and after the count calls, so any repainted difference would show; (3, 9, 3)
// matches no cell of the tray.
TEST_F(ChessBasketTest, PlayersAreBlackAboveWhiteAndCountsChangeNothing) {
  tray_.SetFightInfo("白方", "", "黑方", "");
  EXPECT_EQ(tray_.upper_player()->fight_info().name, "黑方");
  EXPECT_EQ(tray_.lower_player()->fight_info().name, "白方");
  const QPixmap before = tray_.grab();
  tray_.changeChessNumber(0, 1, 3);
  tray_.changeChessNumber(3, 9, 3);
  tray_.ResetPieceCells();
  EXPECT_EQ(tray_.grab().toImage(), before.toImage());
}

TEST_F(ChessBasketTest, NavigationAsksTheBoardFirst) {
  board_step::SetStepQueryForTesting([](int direction) { return direction == 1; });
  tray_.findChild<QPushButton*>("btn_back_five")->click();
  tray_.findChild<QPushButton*>("btn_forward_last")->click();
  board_step::SetStepQueryForTesting(nullptr);
  ASSERT_EQ(steps_.count(), 1);
  EXPECT_EQ(steps_.at(0), (QList<QVariant>{1, 5}));
}

}  // namespace

namespace {

TEST(ChessCellTest, ShowsThePiecePictureOfItsKindAndTeam) {
  const struct {
    int kind;
    int team;
    const char* picture;
  } cases[] = {{0, 1, "soldier_red.png"},   {8, 2, "cannon_gray.png"}, {10, 1, "horse_red.png"},
               {12, 2, "elephant_gray.png"}, {14, 1, "queen_red.png"},  {15, 2, "king_gray.png"}};
  // Each kind appears once, spread over both teams. Disabling and enabling must switch the marker
  // both ways, because a new cell starts enabled.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    CustomChessFormEx cell(c.kind, c.team, 1);
    EXPECT_EQ(cell.size(), QSize(62, 62));
    EXPECT_TRUE(cell.piece_label()->styleSheet().contains(QString(":/chess/images/class_online/chess/") + c.picture));
    EXPECT_TRUE(cell.disabled_marker()->isHidden());
    cell.SetPieceEnabled(false);
    EXPECT_FALSE(cell.disabled_marker()->isHidden());
    cell.SetPieceEnabled(true);
    EXPECT_TRUE(cell.disabled_marker()->isHidden());
  }
  // No picture for a kind or team outside the table, rather than a missing file.
  EXPECT_TRUE(CustomChessFormEx(3, 1, 0).piece_label()->styleSheet().isEmpty());
  EXPECT_TRUE(CustomChessFormEx(0, 3, 0).piece_label()->styleSheet().isEmpty());
}

}  // namespace
