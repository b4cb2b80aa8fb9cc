// The chess board's motion in the lesson: the floating piece that follows the
// teacher's drags and flies placed or removed pieces, and the student's moves,
// animated one at a time while later ones wait in a queue.

#include <QPropertyAnimation>

#include "game/chess_board.h"
#include "game/chess_button.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/chess_basket_form_ex.h"

namespace {

constexpr int kPieceFlightMs = 200;
constexpr int kLabelWidth = 66;
constexpr int kLabelHeight = 84;

bool IsBasket(int x, int y) { return x == -1 && y == -1; }

// Colour (1 white, 2 black) and widget kind of a piece code of a board
// operation.
void PieceOfCode(int code, int* colour, int* kind) {
  *colour = code / 10 + 1;
  const int k = ChessPieceKindFromCode(code);
  *kind = k >= 0 ? k : code % 10;
}

// Loads a piece into a floating label, its pictures rebuilt only when it
// changes.
void LoadLabel(ChessButton* label, int colour, int kind) {
  if (label->kind == kind && label->colour == colour) return;
  label->setFixedSize(kLabelWidth, kLabelHeight);
  label->kind = kind;
  label->colour = colour;
  label->ReloadPieceImages();
}

}  // namespace

QPoint ClassOnlineWindow::BasketCellPoint(int kind, int team) const {
  if (!chess_basket_form_) return QPoint();
  return chess_basket_form_->GetPieceCellPos(kind, team) + chess_basket_form_->pos();
}

QPoint ClassOnlineWindow::LabelCellOffset(const ChessButton* label) const {
  return QPoint((label->width() - 58) / 2, (label->height() - 58) / 2);
}

void ClassOnlineWindow::RunPieceFlight(QPropertyAnimation* animation, ChessButton* label,
                                       const QPoint& start, const QPoint& end) {
  animation->stop();
  label->move(start);
  // Behind a courseware page the piece flies unseen, so the board still ends up
  // right.
  label->setVisible(page_type_ == 0);
  if (page_type_ == 0) label->raise();
  animation->setDuration(kPieceFlightMs);
  animation->setStartValue(start);
  animation->setEndValue(end);
  animation->start();
}

void ClassOnlineWindow::OnBasketChessMoved(int type, int team, int x, int y) {
  if (!chess_board_ || !chess_basket_form_ || !chess_move_btn_) return;
  ChessButton* piece = chess_board_->FindPieceButton(team, type, 5);
  if (!piece) piece = chess_board_->FindPieceButton(team, type, 3);
  if (!piece) {
    chess_basket_form_->SetDragAllowed(false);
    return;
  }
  LoadLabel(chess_move_btn_, team, type);
  chess_move_btn_->id = piece->id;
  chess_move_btn_->ShowMoving();
  chess_move_btn_->show();
  chess_move_btn_->raise();
  const QPoint pointer = chess_basket_form_->pos() + QPoint(x, y);
  chess_move_btn_->move(pointer.x() - chess_move_btn_->width() / 2,
                        pointer.y() - chess_move_btn_->height() / 2);
  const QPoint on_board = pointer - chess_board_->pos();
  chess_board_->UpdateHoverCell(on_board.x(), on_board.y());
}

void ClassOnlineWindow::OnBasketChessMoveEnd(int x, int y) {
  if (!chess_board_ || !chess_basket_form_ || !chess_move_btn_) return;
  if (chess_move_btn_->id >= 0) {
    const QPoint on_board = chess_basket_form_->pos() + QPoint(x, y) - chess_board_->pos();
    chess_board_->onDragChessMoveEnd(chess_move_btn_->id, chess_move_btn_->colour,
                                     chess_move_btn_->kind, on_board.x(), on_board.y());
  }
  chess_board_->ClearHoverCell();
  // The label stays up for the flight the board asks for next.
  chess_move_btn_->id = -1;
}

void ClassOnlineWindow::OnChessMoved(int type, int team, int x, int y) {
  if (!chess_board_ || !chess_move_btn_) return;
  if (chess_move_btn_->kind != type || chess_move_btn_->colour != team) {
    LoadLabel(chess_move_btn_, team, type);
    chess_move_btn_->ShowMoving();
  }
  chess_move_btn_->move(chess_board_->x() + x - 2, chess_board_->y() + y - 10);
  chess_move_btn_->show();
  chess_move_btn_->raise();
}

void ClassOnlineWindow::OnChessMoveEnd() {
  if (!chess_move_btn_) return;
  chess_move_btn_->id = -1;
  chess_move_btn_->hide();
}

bool ClassOnlineWindow::TakesBoardFlight(int id) {
  // A student's move is flown by its own label; the board's flight request then only
  // names the piece that must be told when that flight has ended.
  if (applying_peer_chess_) {
    peer_chess_anim_piece_ = id;
    return false;
  }
  return chess_board_ && chess_move_btn_ && chess_move_anim_;
}

void ClassOnlineWindow::TakeBoardFlight(int id, int team, int type) {
  chess_move_btn_->id = id;
  chess_move_btn_->colour = team;
  chess_move_btn_->kind = type;
  chess_move_btn_->setFixedSize(kLabelWidth, kLabelHeight);
  chess_move_btn_->ReloadPieceImages();
  chess_move_btn_->ShowMoving();
}

void ClassOnlineWindow::OnChessPlacedAnimation(int id, int team, int type, int origin_x,
                                               int oringin_y, int dest_x, int dest_y) {
  if (!TakesBoardFlight(id)) return;
  TakeBoardFlight(id, team, type);
  const QPoint offset = LabelCellOffset(chess_move_btn_);
  const QPoint start = IsBasket(origin_x, oringin_y)
                           ? BasketCellPoint(type, team)
                           : chess_board_->pos() + QPoint(origin_x, oringin_y) - offset;
  const QPoint end = chess_board_->pos() + QPoint(dest_x, dest_y) - offset;
  RunPieceFlight(chess_move_anim_, chess_move_btn_, start, end);
}

void ClassOnlineWindow::OnPlayChessBackToBasketAnimation(int id, int team, int type, int x, int y) {
  if (!TakesBoardFlight(id)) return;
  TakeBoardFlight(id, team, type);
  const QPoint centre = chess_board_->pos() + QPoint(x, y);
  const QPoint start(centre.x() - chess_move_btn_->width() / 2,
                     centre.y() - chess_move_btn_->height() / 2);
  RunPieceFlight(chess_move_anim_, chess_move_btn_, start, BasketCellPoint(type, team));
}

void ClassOnlineWindow::OnAnimationEnd() {
  if (!chess_board_ || !chess_move_btn_) return;
  chess_board_->RefreshBasketCount(chess_move_btn_);
  chess_move_btn_->hide();
  chess_board_->onAnimationEnd(chess_move_btn_->id);
  chess_move_btn_->id = -1;
}

void ClassOnlineWindow::ApplyPeerChessOperation(const ChessCmdInfo& info) {
  if (!chess_board_) return;
  const int role = info.param2, x1 = info.param3, y1 = info.param4, x2 = info.param5,
            y2 = info.param6;
  if (stu_chess_animating_) {
    QueuedChessMove move;
    move.from_x = x1;
    move.to_x = x2;
    move.from_y = y1;
    move.to_y = y2;
    move.role = role;
    queued_chess_moves_.push_back(move);
    return;  // the turn passes when the move is applied
  }
  peer_chess_anim_piece_ = -1;
  applying_peer_chess_ = true;
  const game::ChangeRecord record = chess_board_->ApplyPeerOperation(role, x1, y1, x2, y2);
  applying_peer_chess_ = false;
  if (!record.ok) return;
  OnChessStuMoveChess(role, x1, y1, x2, y2);
  PassTurnAfterPeerMove();
}

void ClassOnlineWindow::OnChessStuMoveChess(int role, int x1, int y1, int x2, int y2) {
  if (!chess_board_ || !chess_stu_move_btn_ || !chess_stu_move_anim_) return;
  stu_chess_animating_ = true;
  int colour = 0, kind = 0;
  PieceOfCode(role, &colour, &kind);
  ChessButton* label = chess_stu_move_btn_;
  // The label keeps the move's squares (not pixels) for the end of its flight.
  label->shownX = x1;
  label->shownY = y1;
  label->targetX = x2;
  label->targetY = y2;
  label->kind = kind;
  label->colour = colour;
  label->setFixedSize(kLabelWidth, kLabelHeight);
  label->ReloadPieceImages();
  label->ShowMoving();
  const QPoint board = chess_board_->pos();
  QPoint start, end;
  if (IsBasket(x1, y1) && x2 != -1 && y2 != -1) {
    start = BasketCellPoint(kind, colour);
    end = chess_board_->GridToPoint(x2, y2) + board;
    if (chess_basket_form_) chess_basket_form_->changeChessNumber(kind, colour, -1);
  } else if (IsBasket(x2, y2)) {
    start = chess_board_->GridToPoint(x1, y1) + board;
    end = BasketCellPoint(kind, colour);
  } else {
    end = chess_board_->GridToPoint(x2, y2) + board;
    start = IsBasket(x1, y1) ? end : chess_board_->GridToPoint(x1, y1) + board;
  }
  RunPieceFlight(chess_stu_move_anim_, label, start, end);
}

void ClassOnlineWindow::OnStuChessAnimationEnd() {
  if (!chess_board_ || !chess_stu_move_btn_) return;
  ChessButton* label = chess_stu_move_btn_;
  const int x1 = label->shownX, y1 = label->shownY, x2 = label->targetX, y2 = label->targetY;
  label->hide();
  // The board held its input while its piece was in the air; it lands now.
  if (peer_chess_anim_piece_ >= 0) {
    const int piece = peer_chess_anim_piece_;
    peer_chess_anim_piece_ = -1;
    chess_board_->onAnimationEnd(piece);
  }
  if (IsBasket(x2, y2)) {
    // A piece that went to the basket: nothing to show on the board.
  } else if (IsBasket(x1, y1)) {
    chess_board_->ShowLastMovedPiece();
  } else {
    // A captured piece waiting for removal starts its own flight from here, at
    // once.
    chess_board_->FinishStuWaitingDelete(x1, y1, x2, y2);
  }
  chess_board_->RefreshBasketCount(label);
  std::list<QueuedChessMove> queued;
  queued.swap(queued_chess_moves_);
  for (const QueuedChessMove& move : queued) {
    if (chess_board_
            ->ApplyPeerOperationAfterAnimation(move.role, move.from_x, move.from_y, move.to_x,
                                               move.to_y)
            .ok)
      PassTurnAfterPeerMove();
  }
  stu_chess_animating_ = false;
}
