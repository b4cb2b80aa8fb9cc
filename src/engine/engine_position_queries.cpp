// The questions a position answers for the search: pseudo-legality of any move value, static
// exchange values and draw tests.
#include <algorithm>
#include <cstdlib>

#include "engine/engine_position.h"
#include "engine/move_generation.h"
#include "engine/piece_square_table.h"

namespace {

// Stands for an outcome that must lose the comparison; a side has at most fifteen pieces besides
// its king, so real gains stay below it.
constexpr int32_t kExchangeBound = 16 * kQueenValueMidgame;  // 40336

// The least valuable attacker of the side in stmAttackers leaves the board; sliders behind it
// join the attackers.
EnginePieceType NextLeastAttacker(const EnginePosition& pos, EngineSquare to, Bitboard stmAttackers,
                                  Bitboard& occupied, Bitboard& attackers) {
  for (EnginePieceType pt = kPawn; pt <= kQueen; ++pt) {
    const Bitboard b = stmAttackers & pos.Pieces(pt);
    if (!b) continue;
    // Keeps the lowest set bit: b = 1100 gives 0100, so one attacker leaves per call.
    occupied ^= b & ~(b - 1);
    // A departing knight opens no line to the target, so knights are left out.
    if (pt == kPawn || pt == kBishop || pt == kQueen)
      attackers |= BishopAttacks(to, occupied) & pos.Pieces(kBishop, kQueen);
    if (pt == kRook || pt == kQueen) attackers |= RookAttacks(to, occupied) & pos.Pieces(kRook, kQueen);
    // The removed piece is still in the type masks, so the lines above may have added it again.
    attackers &= occupied;
    return pt;
  }
  return kKing;
}

}  // namespace

bool EnginePosition::IsPseudoLegal(EngineMove m) const {
  // Special moves are looked up in the generated list; the tests below cover normal moves only.
  if (MoveKind(m) != kMoveNormal) return EngineMoveList(*this).Contains(m);
  if ((m >> 12) & 3) return false;

  const EngineColour us = sideToMove;
  const EngineSquare from = MoveFrom(m);
  const EngineSquare to = MoveTo(m);
  const EnginePiece piece = board[from];
  if (!piece || ColourOf(piece) != us) return false;
  if (board[to] && ColourOf(board[to]) == us) return false;

  if (TypeOf(piece) == kPawn) {
    if (us == kWhite ? to <= from : to >= from) return false;
    if (RankOf(to) == 0 || RankOf(to) == 7) return false;
    const int diff = to - from;
    switch (diff) {
      case 7: case 9: case -7: case -9:
        // The file test stops wraps: from square 15 a step of 9 lands on 24, seven files away.
        if (!board[to] || ColourOf(board[to]) == us || std::abs(FileOf(to) - FileOf(from)) != 1)
          return false;
        break;
      case 8: case -8:
        if (board[to]) return false;
        break;
      case 16:
        if (RankOf(to) != 3 || board[to] || board[from + 8]) return false;
        break;
      case -16:
        if (RankOf(to) != 4 || board[to] || board[from - 8]) return false;
        break;
      default:
        return false;
    }
  } else if (!(PieceAttacks(piece, from, Pieces()) & SquareMask[to])) {
    return false;
  }

  const Bitboard checkers = currentState->checkers;
  // In check, a move must also answer the check. Pins are not tested, so a pinned piece's move can
  // still pass.
  if (checkers) {
    if (TypeOf(piece) != kKing) {
      if (MoreThanOne(checkers)) return false;
      const EngineSquare checker = LowestSquare(checkers);
      if (!((SquaresBetween[checker][KingSquare(us)] | checkers) & SquareMask[to])) return false;
    } else if (AttackersTo(to, Pieces() ^ SquareMask[from]) & PiecesOf(us ^ 1)) {
      // The king is lifted off the board first, so that stepping back along a slider's line still
      // counts as attacked.
      return false;
    }
  }
  return true;
}

// Plays out the captures on the target square, least valuable attacker first, then folds the gains
// backwards, since either side may stop. With pawn 1 and rook 5, a rook taking a pawn guarded by a
// pawn gives gains 1 and 4, and the result is min(-4, 1) = -4.
int32_t EnginePosition::ExchangeValue(EngineMove m, int32_t threshold) const {
  if (MoveKind(m) == kMoveCastling) return 0;

  const EngineSquare from = MoveFrom(m);
  const EngineSquare to = MoveTo(m);
  int32_t gain[34];
  gain[0] = MidgameValue[board[to]];
  Bitboard occupied = Pieces() ^ SquareMask[from];
  EngineColour colour = ColourOf(board[from]);
  if (MoveKind(m) == kMoveEnPassant) {
    occupied ^= SquareMask[to - PawnPush(colour)];
    gain[0] = MidgameValue[kPawn];
  }

  Bitboard attackers = AttackersTo(to, occupied) & occupied;
  colour ^= 1;
  Bitboard stmAttackers = attackers & PiecesOf(colour);
  if (!stmAttackers) return gain[0];

  EnginePieceType captured = TypeOf(board[from]);
  int n = 1;
  do {
    gain[n] = -gain[n - 1] + MidgameValue[captured];
    ++n;
    captured = NextLeastAttacker(*this, to, stmAttackers, occupied, attackers);
    colour ^= 1;
    stmAttackers = attackers & PiecesOf(colour);
    // The king may only take last: with a defender left, taking with it was illegal.
    if (captured == kKing) {
      // Losing the king outweighs everything, so the fold makes the king's side decline that
      // capture.
      if (stmAttackers) gain[n++] = kExchangeBound;
      break;
    }
  } while (stmAttackers);

  // Even entries follow captures by the side that made the move; those below the threshold are
  // turned into losses before the fold.
  if (threshold)
    for (int i = 0; i < n; i += 2)
      if (gain[i] < threshold) gain[i] = -kExchangeBound;

  while (--n) gain[n - 1] = std::min(-gain[n], gain[n - 1]);
  return gain[0];
}

int32_t EnginePosition::ExchangeSign(EngineMove m) const {
  // Taking something worth at least the mover counts as 1 without playing out the exchange; only
  // the sign is meaningful.
  if (MidgameValue[board[MoveTo(m)]] >= MidgameValue[board[MoveFrom(m)]]) return 1;
  return ExchangeValue(m, 0);
}

bool EnginePosition::IsDraw() const {
  if (!Pieces(kPawn) &&
      currentState->nonPawnMaterial[kWhite] + currentState->nonPawnMaterial[kBlack] <= kBishopValueMidgame)
    return true;

  // Mate on the hundredth ply takes precedence: in check, a legal move must exist for the draw to
  // count.
  if (currentState->halfmoveClock > 99 && (!currentState->checkers || EngineMoveList(*this).Size() > 0))
    return true;

  // A position from before a capture, pawn move or null move is not searched for.
  const int n = std::min(currentState->halfmoveClock, currentState->pliesSinceNull);
  if (n >= 4) {
    const EngineStateInfo* st = currentState->previousState->previousState;
    // Only positions with the same side to move are compared: n = 6 looks 4 and 6 plies back. A
    // single recurrence is enough.
    for (int i = 4; i <= n; i += 2) {
      if (!st || !st->previousState || !st->previousState->previousState) break;
      st = st->previousState->previousState;
      if (st->positionKey == currentState->positionKey) return true;
    }
  }
  return false;
}
