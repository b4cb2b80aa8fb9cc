#include "game/lesson_play_area.h"

#include <QString>

#include "game/chess_button.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"

namespace game {

namespace {

const char kGoBoardImage[] = ":/go/images/class_online/go/go_board_bk.png";
const char kGoStarImage[] = ":/go/images/class_online/go/circle.png";
constexpr int kChessCellSize = 58;

// The grid's origin in the board picture by size; 0 for a size with no grid.
int GoGridOrigin(int boardSize) {
  return boardSize == 9 || boardSize == 13 ? 23 : boardSize == 19 ? 19 : 0;
}

}  // namespace

ClassOnlineGoBoardFormEx* CreateLessonGoBoard(int boardSize, QWidget* window) {
  const int origin = GoGridOrigin(boardSize);
  if (origin == 0) return nullptr;
  GoBoardGeometry geometry;
  geometry.starSize = 11;
  geometry.originX = origin;
  geometry.originY = origin;
  geometry.frameLength = 478;
  geometry.gridLength = 464;
  geometry.frameWidth = 4;
  geometry.lineWidth = 1;
  geometry.spare = 12;
  geometry.margin = 4;
  auto* board = new ClassOnlineGoBoardFormEx(boardSize, QString::fromLatin1(kGoBoardImage),
                                             QString::fromLatin1(kGoStarImage), geometry, window);
  board->setFixedSize(kLessonBoardRect.size());
  board->move(kLessonBoardRect.topLeft());
  return board;
}

ChessBoard* CreateLessonChessBoard(QWidget* window) {
  auto* board = new ChessBoard(kChessCellSize, window);
  board->setFixedSize(kLessonBoardRect.size());
  board->move(kLessonBoardRect.topLeft());
  return board;
}

GoButton* CreateFlyingStone(int boardSize, QWidget* window) {
  auto* stone = new GoButton(0, 0, boardSize, true, window);
  // Only a picture over the board, moved by what the board tells: a press where it flies
  // belongs to the board under it.
  stone->setAttribute(Qt::WA_TransparentForMouseEvents);
  stone->setGeometry(0, 0, 28, 30);
  stone->hide();
  stone->SetInMovie(true);
  stone->SetColour(true);
  return stone;
}

ChessButton* CreateFlyingPiece(QWidget* window) {
  auto* piece = new ChessButton(window);
  piece->setFixedSize(66, 84);
  piece->hide();
  return piece;
}

ChessButton* CreateDraggedPiece(QWidget* window) {
  ChessButton* piece = CreateFlyingPiece(window);
  piece->id = -1;
  piece->ShowMoving();
  return piece;
}

}  // namespace game
