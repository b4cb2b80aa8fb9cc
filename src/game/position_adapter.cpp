/*
 * Keeps one engine position in step with the moves made on a board and answers questions about it
 * from a cached list of legal moves. SetFen and DoMove only mark that list stale; the next query
 * that needs it rebuilds it through RefreshLegalMoves. Each played move takes a state record from
 * the pool, and the records form a chain through previousState that ReleaseStates walks before
 * another position is set up.
 */
#include "game/position_adapter.h"

#include "engine/engine_startup.h"
#include "engine/engine_thread.h"
#include "engine/move_generation.h"

namespace stk {

namespace {
const char kWhiteStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char kBlackStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1";
}  // namespace

PositionAdapter::PositionAdapter(bool whiteToMove) : statePool_(5, false) {
  StartEngineOnce();
  position_ = std::make_unique<EnginePosition>();
  thread_ = std::make_unique<MainThread>();
  fen_ = whiteToMove ? kWhiteStart : kBlackStart;
  position_->SetFen(fen_, false, thread_.get());
  legalMovesStale_ = true;
}

// Members go in reverse order: cache, pool with every record, thread, position, text.
PositionAdapter::~PositionAdapter() = default;

// Hands back the records of the played moves, newest first, and leaves currentState_ null. The
// position may still refer to them afterwards, so a caller must set it up anew, as SetFen does.
void PositionAdapter::ReleaseStates() {
  // The chain ends in the position's own root record, which the pool does not know.
  while (currentState_) {
    EngineStateInfo* previous = currentState_->previousState;
    statePool_.Release(currentState_);
    currentState_ = previous;
  }
}

void PositionAdapter::SetFen(const std::string& fen) {
  ReleaseStates();
  if (&fen != &fen_) fen_ = fen;
  position_->SetFen(fen_, false, thread_.get());
  legalMovesStale_ = true;
}

void PositionAdapter::Reset(bool whiteToMove) {
  SetFen(whiteToMove ? kWhiteStart : kBlackStart);
}

// Does not test legality: m must be a legal move of the position. Most fields are written only
// when they apply, so the record must arrive with its default values.
bool PositionAdapter::BuildLegalMoves(EnginePosition& position, int m, LegalMoveInfo* record) {
  if (m == kMoveNone || m == kMoveNull) return false;
  record->from = MoveFrom(m);
  record->to = MoveTo(m);
  if (MoveKind(m) == kMoveCastling) {
    // The target is the rook's square: from e1 (4), h1 (7) is king side and a1 (0) is queen side.
    record->castleKingSide = record->to > record->from;
    record->castleQueenSide = !record->castleKingSide;
  } else {
    if (position.IsCapture(m)) {
      record->isCapture = true;
      record->captureSquare = record->to;
      // The pawn taken en passant stands one rank behind the target: white from e5 (36) to d6 (43)
      // takes on 35, which is d5.
      if (MoveKind(m) == kMoveEnPassant)
        record->captureSquare = record->to > record->from ? record->to - 8 : record->to + 8;
    }
    if (MoveKind(m) == kMovePromotion) {
      record->isPromotion = true;
      record->promotionPiece = PromotionType(m) + 8 * position.SideToMove();
    }
  }
  const EngineCheckInfo info(position);
  if (position.GivesCheck(m, info)) {
    record->givesCheck = true;
    // The move is really played to look for replies, then undone, so the position ends as it
    // began. The undo must come while st is still in scope. No replies to a check means mate.
    EngineStateInfo st{};
    position.DoMove(m, st);
    ScoredMove buffer[kMaxMoves + 1];
    record->givesMate = GenerateLegalMoves(position, buffer) == buffer;
    position.UndoMove(m);
  }
  record->move = m;
  return true;
}

void PositionAdapter::RefreshLegalMoves() {
  if (!legalMovesStale_) return;
  legalMovesStale_ = false;
  legalMoves_.clear();
  // The extra slot leaves room for the kMoveNone that ends the list, even with kMaxMoves moves.
  ScoredMove buffer[kMaxMoves + 1];
  ScoredMove* end = GenerateLegalMoves(*position_, buffer);
  end->move = kMoveNone;
  for (const ScoredMove* it = buffer; it->move != kMoveNone; ++it) {
    LegalMoveInfo record;
    if (BuildLegalMoves(*position_, it->move, &record)) legalMoves_.push_back(record);
  }
}

bool PositionAdapter::IsLegal(int from, int to) {
  RefreshLegalMoves();
  for (const LegalMoveInfo& m : legalMoves_)
    if (m.from == from && m.to == to) return true;
  return false;
}

LegalMoveInfo PositionAdapter::FindMove(int from, int to) {
  RefreshLegalMoves();
  LegalMoveInfo result;
  for (const LegalMoveInfo& m : legalMoves_) {
    if (m.from != from || m.to != to) continue;
    // Promotions share both squares, so the first match is kept until a queen turns up; & 7 drops
    // the colour from the piece code.
    if (result.move == 0 || (m.isPromotion && (m.promotionPiece & 7) == kQueen)) result = m;
  }
  return result;
}

bool PositionAdapter::FindPromotionMove(int from, int to, int piece, LegalMoveInfo* out) {
  RefreshLegalMoves();
  for (const LegalMoveInfo& m : legalMoves_) {
    if (m.from == from && m.to == to && m.isPromotion && m.promotionPiece == piece) {
      if (out) *out = m;
      return true;
    }
  }
  return false;
}

LegalMoveInfo PositionAdapter::DoMove(int move) {
  LegalMoveInfo result;
  // Filled before the move is played, because captures, side and check are read from the position
  // as it stands. A refused move takes no record and leaves the cache valid.
  if (!BuildLegalMoves(*position_, move, &result)) return result;
  EngineStateInfo* state = statePool_.Acquire();
  currentState_ = state;
  position_->DoMove(move, *state);
  legalMovesStale_ = true;
  return result;
}

bool PositionAdapter::IsWhiteToMove() const { return position_->SideToMove() == kWhite; }

bool PositionAdapter::InCheck() const { return position_->Checkers() != 0; }

bool PositionAdapter::GetGameResult(int* result) {
  RefreshLegalMoves();
  int code = 0;
  if (legalMoves_.empty()) {
    // The side to move is the one mated, so black to move gives 1 and white gives 2.
    if (InCheck()) code = position_->SideToMove() == kBlack ? 1 : 2;
    else code = 3;
  }
  if (result) *result = code;
  return code != 0;
}

std::vector<LegalMoveInfo> PositionAdapter::GetLegalMoves() {
  RefreshLegalMoves();
  return legalMoves_;
}

void PositionAdapter::GetBoard(int board[64]) const {
  for (int s = 0; s < 64; ++s) board[s] = position_->PieceOn(s);
}

}  // namespace stk
