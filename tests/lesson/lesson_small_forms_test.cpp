// The return tile and the chess record tile.

#include <QApplication>
#include <QPointer>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

#include "game/chess_board.h"
#include "game/chess_button.h"
#include "lesson/forms/chess_board_record_list_item_form_ex.h"
#include "lesson/forms/return_button_form.h"
#include "support/test_env.h"

namespace {

// The tile reacts to the press, not to a full click, so the test sends press and release
// separately and reads the count after each one.
TEST(ReturnButtonTest, PressInsideTheDashedFrameReportsOnceOnThePress) {
  ReturnButtonForm tile;
  tile.show();
  QSignalSpy clicked(&tile, &ReturnButtonForm::SignalReturnButtonClicked);
  QFrame* frame = tile.dashed_frame();
  EXPECT_EQ(tile.size(), QSize(100, 86));
  EXPECT_EQ(frame->objectName(), "wid_return_last");
  // The frame keeps margins of 18 left, 6 top, 12 right and 10 bottom, which leaves 70 x 70 of the
  // 100 x 86 tile.
  EXPECT_EQ(frame->geometry(), QRect(18, 6, 100 - 18 - 12, 86 - 6 - 10));

  // sendEvent delivers synchronously, so the spy can be read right after each call. A release
  // carries NoButton as its held buttons, because Qt reports the state after the event.
  auto send = [](QWidget* to, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
  };
  send(frame, QEvent::MouseButtonPress, QPoint(10, 10));
  EXPECT_EQ(clicked.count(), 1);
  send(frame, QEvent::MouseButtonRelease, QPoint(10, 10));
  EXPECT_EQ(clicked.count(), 1);
  // The tile's margin, outside the dashed frame.
  send(&tile, QEvent::MouseButtonPress, QPoint(4, 40));
  send(&tile, QEvent::MouseButtonRelease, QPoint(4, 40));
  // Still the one report from the first press: neither margin event added to it.
  EXPECT_EQ(clicked.count(), 1);
}

// A chess command carrying a layout of {piece code, column, row} entries.
ChessCmdInfo LayoutCommand(std::vector<ChessInfo> pieces) {
  ChessCmdInfo command;
  command.code = 46;
  command.points = std::move(pieces);
  return command;
}

std::vector<QPoint> ShownPieces(ChessBoard* board) {
  std::vector<QPoint> places;
  // The item is never shown in these tests, so isVisible() would be false for every piece.
  // isVisibleTo(board) asks only whether a piece itself is hidden on the board.
  for (ChessButton* piece : board->findChildren<ChessButton*>())
    if (piece->isVisibleTo(board)) places.push_back(piece->pos());
  // Sorted by x, then y, so the comparison does not depend on the order in which the board made or
  // reused its buttons.
  std::sort(places.begin(), places.end(), [](QPoint a, QPoint b) { return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y(); });
  return places;
}

TEST(ChessRecordItemTest, ShowsTheLastCommandsLayoutAndKeepsTheSerial) {
  ChessCmdInfoVector game;
  game.cmds.push_back(LayoutCommand({{5, 4, 7}, {15, 4, 0}, {0, 0, 6}}));
  // Differs from the first layout in each way that matters: code 5 moves from column 4 to 6, code
  // 0 is gone, and a -1 entry stands for an empty place.
  game.cmds.push_back(LayoutCommand({{5, 6, 7}, {15, 4, 0}, {-1, 3, 3}}));
  ChessBoardRecordListItemFormEx item(2, game);
  EXPECT_EQ(item.commands().serial, game.serial);
  EXPECT_EQ(item.commands().cmds.size(), 2u);
  EXPECT_EQ(item.item_index(), 2);
  EXPECT_EQ(item.size(), QSize(140, 180));
  ASSERT_NE(item.board(), nullptr);
  // The thumbnail names the game it shows.
  EXPECT_EQ(item.board()->recordBoardIndex(), 2);
  EXPECT_EQ(item.board()->size(), QSize(130, 130));
  // Only the last layout, the empty entry skipped: (column * 15 + 6, row * 15 + 6).
  EXPECT_EQ(ShownPieces(item.board()), (std::vector<QPoint>{{4 * 15 + 6, 6}, {6 * 15 + 6, 7 * 15 + 6}}));

  ChessCmdInfoVector single;
  single.cmds.push_back(LayoutCommand({{0, 0, 6}}));
  ChessBoardRecordListItemFormEx one(0, single);
  // Column 0, row 6 gives x = 0 * 15 + 6 = 6 and y = 6 * 15 + 6 = 96.
  EXPECT_EQ(ShownPieces(one.board()), (std::vector<QPoint>{{6, 6 * 15 + 6}}));
  EXPECT_EQ(one.board()->recordBoardIndex(), 0);
}

TEST(ChessRecordItemTest, TitleTextAndSelectionStyle) {
  ChessCmdInfoVector game;
  game.cmds.push_back(LayoutCommand({}));
  ChessBoardRecordListItemFormEx item(0, game);
  item.show();
  // The title made from constructor index 0 uses a Chinese numeral, while SetGameIndex below
  // writes the number in digits as given.
  EXPECT_EQ(item.title()->text(), QStringLiteral("第一局"));
  EXPECT_EQ(item.title()->alignment(), Qt::AlignCenter);
  // The board at the top left, the title centred under it.
  EXPECT_EQ(item.board()->mapTo(&item, QPoint(0, 0)), QPoint(0, 0));
  EXPECT_GE(item.title()->mapTo(&item, QPoint(0, 0)).y(), 130);
  for (int number : {1, 12}) {
    item.SetGameIndex(number);
    EXPECT_EQ(item.title()->text(), QStringLiteral("第%1局").arg(number));
  }
  const QString plain = item.title()->styleSheet();
  EXPECT_FALSE(plain.contains("color"));
  item.SetSelected(true);
  // Selecting twice must not pile up style text, since a single deselection has to bring back
  // exactly the plain style.
  item.SetSelected(true);
  EXPECT_TRUE(item.title()->styleSheet().contains("color:#ffffff"));
  item.SetSelected(false);
  EXPECT_EQ(item.title()->styleSheet(), plain);
}

}  // namespace
