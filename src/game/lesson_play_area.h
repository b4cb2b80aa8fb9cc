#pragma once
// What the one-to-one lesson window and the classroom window set up alike in their play
// area: the board in its place, and the stones and pieces that fly over it in the move
// animations. Each window wires them to its own slots.
#include <QObject>
#include <QRect>

#include "game/chess_board.h"

class ChessButton;
class ClassOnlineGoBoardFormEx;
class GoButton;
class QWidget;

namespace game {

// Where the board stands in a lesson window; the layers over it share the place.
inline constexpr QRect kLessonBoardRect(211, 68, 516, 518);

// The Go board of a lesson window, with `boardSize` lines, in its place; null for a size
// the board has no grid for (it has one for 9, 13 and 19 lines).
ClassOnlineGoBoardFormEx* CreateLessonGoBoard(int boardSize, QWidget* window);

// The chess board of a lesson window, in its place.
ChessBoard* CreateLessonChessBoard(QWidget* window);

// A stone of the move animations: hidden until it flies, white until its colour is set.
GoButton* CreateFlyingStone(int boardSize, QWidget* window);

// A piece of the move animations, hidden until it flies.
ChessButton* CreateFlyingPiece(QWidget* window);

// The piece the teacher drags: none of the board's (id -1), drawn as moving.
ChessButton* CreateDraggedPiece(QWidget* window);

// The chess board and a window's piece tray: a click on a cell of the tray offers its
// piece to the board; the board marks the tray's chosen cell and keeps its counts.
template <class Tray>
void ConnectChessTray(ChessBoard* board, Tray* tray) {
  QObject::connect(tray, &Tray::basketIsClicked, board, &ChessBoard::onBasketIsClicked);
  QObject::connect(board, &ChessBoard::setBasketSelected, tray, &Tray::onSetBasketSelected);
  QObject::connect(board, &ChessBoard::basketChessChanged, tray, &Tray::changeChessNumber);
}

}  // namespace game
