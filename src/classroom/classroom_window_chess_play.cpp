// Chess play in the classroom: the piece that follows the teacher's drags from the basket
// or on the board, the flights of placed and removed pieces, and the seated students'
// moves, flown one at a time while later ones wait in arrival order.
#include <QPropertyAnimation>

#include "classroom/classroom_window.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "game/chess_board.h"
#include "game/chess_button.h"

namespace {

// Only the two basket drag handlers compare subjectId with this; board drags and students' moves
// do not.
constexpr int kChessLesson = 1048;
constexpr int kFlightMs = 200;
constexpr int kPieceWidth = 66;
constexpr int kPieceHeight = 84;

// Both values must be -1; a single -1 is not the basket. It is used for board cells as well as for
// the pixel positions of OnChessPlacedAnimation.
bool IsBasket(int column, int row) { return column == -1 && row == -1; }

// Side (1 white, 2 black) and piece kind of a move's role code.
void PieceOfRole(int role, int* team, int* kind) {
  *team = role / 10 + 1;
  // Role 13 gives side 13 / 10 + 1 = 2. If the lookup returns a negative kind, the last digit, 3,
  // is used instead.
  const int k = ChessPieceKindFromCode(role);
  *kind = k >= 0 ? k : role % 10;
}

// Gives a flying piece another kind or side, its pictures rebuilt.
void Dress(ChessButton* piece, int team, int kind) {
  piece->setFixedSize(kPieceWidth, kPieceHeight);
  piece->kind = kind;
  piece->colour = team;
  piece->ReloadPieceImages();
  piece->ShowMoving();
}

}  // namespace

// Adding the panel's position turns a point inside the panel into the coordinates of the panel's
// parent. Without a panel the result is (0, 0), and a flight would start or end there.
QPoint ClassRoomWindow::BasketPoint(int kind, int team) const {
  if (!chessSeatPanel) return QPoint();
  return chessSeatPanel->GetBasketPiecePos(kind, team) + chessSeatPanel->pos();
}

void ClassRoomWindow::FlyChessPiece(QPropertyAnimation* animation, ChessButton* piece,
                                    QPoint start, QPoint end) {
  // Stopping first keeps a flight still in progress from moving the piece again after it is put at
  // the new start. Qt's stop() does not emit finished() for the interrupted flight.
  animation->stop();
  piece->move(start);
  piece->show();
  piece->raise();
  animation->setDuration(kFlightMs);
  animation->setStartValue(start);
  animation->setEndValue(end);
  animation->start();
}

void ClassRoomWindow::OnBasketChessMoved(int kind, int team, int x, int y) {
  if (subjectId != kChessLesson || !chessBoard || !chessSeatPanel || !chessDragPiece) return;
  // The lookup with 5 takes precedence, and 3 is tried only when it finds nothing. With no piece
  // from either, the panel is told to disallow the drag and the dragged piece stays as it was.
  ChessButton* piece = chessBoard->FindPieceButton(team, kind, 5);
  if (!piece) piece = chessBoard->FindPieceButton(team, kind, 3);
  if (!piece) {
    chessSeatPanel->SetDragAllowed(false);
    return;
  }
  if (chessDragPiece->kind != kind || chessDragPiece->colour != team)
    Dress(chessDragPiece, team, kind);
  // OnBasketChessMoveEnd hands this id to the board, so it is refreshed on every move of the drag.
  chessDragPiece->id = piece->id;
  chessDragPiece->ShowMoving();
  chessDragPiece->show();
  chessDragPiece->raise();
  // x and y are relative to the basket panel. Half the piece's size is taken off to centre it on
  // the pointer: at 66 by 84, pointer (200, 100) puts the corner at (167, 58).
  const QPoint pointer = chessSeatPanel->pos() + QPoint(x, y);
  chessDragPiece->move(pointer.x() - chessDragPiece->width() / 2,
                       pointer.y() - chessDragPiece->height() / 2);
  const QPoint onBoard = pointer - chessBoard->pos();
  chessBoard->UpdateHoverCell(onBoard.x(), onBoard.y());
}

void ClassRoomWindow::OnBasketChessMoveEnd(int x, int y) {
  if (subjectId != kChessLesson || !chessBoard || !chessSeatPanel || !chessDragPiece) return;
  // A negative id means no piece was picked up, so the board gets no drop. The id goes back to -1
  // below, which keeps a repeated release from dropping the same piece twice.
  if (chessDragPiece->id >= 0) {
    const QPoint onBoard = chessSeatPanel->pos() + QPoint(x, y) - chessBoard->pos();
    chessBoard->onDragChessMoveEnd(chessDragPiece->id, chessDragPiece->colour,
                                   chessDragPiece->kind, onBoard.x(), onBoard.y());
  }
  chessBoard->ClearHoverCell();
  chessDragPiece->id = -1;
}

void ClassRoomWindow::OnChessMoved(int kind, int team, int x, int y) {
  if (!chessBoard || !chessDragPiece) return;
  // Pictures are reloaded only when kind or side changes, not on every step of the drag.
  if (chessDragPiece->kind != kind || chessDragPiece->colour != team) Dress(chessDragPiece, team, kind);
  chessDragPiece->move(chessBoard->x() + x - 2, chessBoard->y() + y - 10);
  chessDragPiece->show();
  chessDragPiece->raise();
}

void ClassRoomWindow::OnChessMoveEnd() {
  if (!chessDragPiece) return;
  chessDragPiece->id = -1;
  chessDragPiece->hide();
}

// While ApplyStudentChessMove is inside the board's call, the index is only noted and the drag
// piece stays put, because the student's own piece makes the flight. OnStuChessAnimationEnd later
// lands the noted index.
bool ClassRoomWindow::TakesBoardFlight(int index) {
  if (applyingStudentChessMove) {
    studentChessLandingPiece = index;
    return false;
  }
  return chessBoard && chessDragPiece && chessMoveAnimation;
}

void ClassRoomWindow::LoadDragPiece(int index, int team, int kind) {
  Dress(chessDragPiece, team, kind);
  chessDragPiece->id = index;
}

void ClassRoomWindow::OnChessPlacedAnimation(int index, int team, int kind, int fromX, int fromY,
                                             int toX, int toY) {
  if (!TakesBoardFlight(index)) return;
  LoadDragPiece(index, team, kind);
  // These margins centre a 57-pixel square in the piece: (84 - 57) / 2 = 13 vertically and (66 -
  // 57) / 2 = 4 horizontally, rounded down. A target of (100, 100) becomes (96, 87) on the board.
  const int a = (chessDragPiece->height() - 57) / 2;
  const int b = (chessDragPiece->width() - 57) / 2;
  const QPoint start = IsBasket(fromX, fromY)
                           ? BasketPoint(kind, team)
                           : chessBoard->pos() + QPoint(fromX - b, fromY - a);
  const QPoint end = chessBoard->pos() + QPoint(toX - b, toY - a);
  FlyChessPiece(chessMoveAnimation, chessDragPiece, start, end);
}

void ClassRoomWindow::OnPlayChessBackToBasketAnimation(int index, int team, int kind, int x,
                                                       int y) {
  if (!TakesBoardFlight(index)) return;
  LoadDragPiece(index, team, kind);
  // Here x and y are the piece's centre, so 33 and 42 are subtracted; (300, 200) starts at (267,
  // 158) on the board.
  const QPoint start = chessBoard->pos() + QPoint(x, y) -
                       QPoint((chessDragPiece->width() + 1) / 2, (chessDragPiece->height() + 1) / 2);
  FlyChessPiece(chessMoveAnimation, chessDragPiece, start, BasketPoint(kind, team));
}

void ClassRoomWindow::OnAnimationEnd() {
  if (!chessBoard || !chessDragPiece) return;
  chessBoard->RefreshBasketCount(chessDragPiece);
  chessDragPiece->hide();
  // The signal carries the id, so it must be emitted before the id is cleared.
  emit animationIsEnd(chessDragPiece->id);
  chessDragPiece->id = -1;
}

bool ClassRoomWindow::ApplyStudentChessMove(int code, int role, int fromCol, int fromRow,
                                            int toCol, int toRow, bool animate) {
  if (!chessBoard) return false;
  // Without animation the board takes the move at once and no flight starts; the queued moves are
  // applied this way. On both paths only accepted moves with code 51 are logged.
  if (!animate) {
    const bool ok =
        chessBoard->ApplyPeerOperationAfterAnimation(role, fromCol, fromRow, toCol, toRow).ok;
    if (ok && code == 51) LogStudentMove(role, fromCol, fromRow, toCol, toRow);
    return ok;
  }
  // A landing left from an earlier move is cleared first. The flag covers just the board's call,
  // so placements and removals outside it fly with the drag piece again.
  studentChessLandingPiece = -1;
  applyingStudentChessMove = true;
  const bool ok = chessBoard->ApplyPeerOperation(role, fromCol, fromRow, toCol, toRow).ok;
  applyingStudentChessMove = false;
  if (ok && code == 51) LogStudentMove(role, fromCol, fromRow, toCol, toRow);
  // The student's piece flies only for a move the board took.
  if (ok) OnChessStuMoveChess(role, fromCol, fromRow, toCol, toRow);
  return ok;
}

void ClassRoomWindow::OnChessStuMoveChess(int role, int fromCol, int fromRow, int toCol,
                                          int toRow) {
  if (!chessBoard || !chessStudentPiece || !chessStudentMoveAnimation) return;
  // Stays set through the flight and until OnStuChessAnimationEnd has applied the queued moves.
  chessStudentAnimating = true;
  int team = 0, kind = 0;
  PieceOfRole(role, &team, &kind);
  ChessButton* piece = chessStudentPiece;
  // The piece keeps the move's squares for the end of its flight.
  piece->shownX = fromCol;
  piece->shownY = fromRow;
  piece->targetX = toCol;
  piece->targetY = toRow;
  Dress(piece, team, kind);
  const QPoint board = chessBoard->pos();
  QPoint start, end;
  // Leaving the basket lowers its count by one at takeoff. A basket move with just one target
  // value at -1 falls to the last branch, where start equals end and the piece does not travel.
  if (IsBasket(fromCol, fromRow) && toCol != -1 && toRow != -1) {
    start = BasketPoint(kind, team);
    end = chessBoard->GridToPoint(toCol, toRow) + board;
    if (chessSeatPanel) chessSeatPanel->changeChessNumber(kind, team, -1);
  } else if (IsBasket(toCol, toRow)) {
    start = chessBoard->GridToPoint(fromCol, fromRow) + board;
    end = BasketPoint(kind, team);
  } else {
    end = chessBoard->GridToPoint(toCol, toRow) + board;
    start = IsBasket(fromCol, fromRow) ? end : chessBoard->GridToPoint(fromCol, fromRow) + board;
  }
  FlyChessPiece(chessStudentMoveAnimation, piece, start, end);
}

void ClassRoomWindow::OnStuChessAnimationEnd() {
  if (!chessBoard || !chessStudentPiece) return;
  ChessButton* piece = chessStudentPiece;
  const int fc = piece->shownX, fr = piece->shownY, tc = piece->targetX, tr = piece->targetY;
  piece->hide();
  // The board held its piece while the student's piece was in the air; it lands now.
  if (studentChessLandingPiece >= 0) {
    // The index is cleared before the board is called, so each landing is handed over once.
    const int landing = studentChessLandingPiece;
    studentChessLandingPiece = -1;
    chessBoard->onAnimationEnd(landing);
  }
  if (IsBasket(fc, fr) && tc != -1 && tr != -1) {
    chessBoard->ShowLastMovedPiece();
  } else if (tc != -1 || tr != -1) {
    // A captured piece waiting for removal starts its own flight from here.
    chessBoard->FinishStuWaitingDelete(fc, fr, tc, tr);
  }
  chessBoard->RefreshBasketCount(piece);
  // Swapping empties the member queue and leaves the loop a private list that nothing called from
  // it can change. Moves run in arrival order, without flights.
  std::list<std::pair<int, QueuedChessMove>> queued;
  queued.swap(queuedChessMoves);
  for (const auto& [code, move] : queued)
    ApplyStudentChessMove(code, move.role, move.from_x, move.from_y, move.to_x, move.to_y, false);
  chessStudentAnimating = false;
  // The moves that waited for the flight are in the log now.
  if (!queued.empty()) ShowTheTurnAfterMove();
}

void ClassRoomWindow::SlotResetShouhuaOrErase() { CheckDefaultTool(); }
