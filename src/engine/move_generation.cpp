/*
 * Fills a caller's ScoredMove array with moves for the side to move, working on bitboards. Each
 * public generator chooses a move type and usually a target mask, and the templates turn these
 * into pawn, piece, king and castling moves. The helpers take the write pointer and return it
 * advanced, so calls chain and the last pointer marks the end. Only GenerateLegalMoves filters: it
 * takes evasions when in check and non-evasions otherwise, then removes what IsLegal rejects.
 */
#include "engine/move_generation.h"

namespace {

enum GenType { kCaptures, kQuiets, kQuietChecks, kEvasions, kNonEvasions };

inline ScoredMove* Serialise(ScoredMove* list, EngineSquare from, Bitboard targets) {
  while (targets) (list++)->move = MakeMove(from, PopLowestSquare(targets));
  return list;
}

// The types split by promoted piece, not by whether something is taken. kCaptures gets the queen
// promotions, pushes included, and kQuiets gets the rook, bishop and knight ones, captures
// included, so the two lists together hold each promotion once.
template <GenType Type, int Delta>
ScoredMove* GeneratePromotions(ScoredMove* list, Bitboard pawnsOn7, Bitboard target,
                               const EngineCheckInfo* ci) {
  Bitboard b = ShiftBy<Delta>(pawnsOn7) & target;
  while (b) {
    const EngineSquare to = PopLowestSquare(b);
    // Delta is the pawn's step, so a white push to e8 (60) with Delta 8 came from e7 (52).
    const EngineSquare from = to - Delta;
    if (Type == kCaptures || Type == kEvasions || Type == kNonEvasions)
      (list++)->move = MakePromotion(from, to, kQueen);
    if (Type == kQuiets || Type == kEvasions || Type == kNonEvasions) {
      (list++)->move = MakePromotion(from, to, kRook);
      (list++)->move = MakePromotion(from, to, kBishop);
      (list++)->move = MakePromotion(from, to, kKnight);
    }
    // Only the knight can give a direct check that the queen would not.
    if (Type == kQuietChecks && (LeaperAttacks[kKnight][to] & SquareMask[ci->enemyKingSquare]))
      (list++)->move = MakePromotion(from, to, kKnight);
  }
  return list;
}

// target matters only for kCaptures and kEvasions; the other types work from the empty squares and
// the enemy pieces. ci is read only for kQuietChecks and may be null otherwise.
template <EngineColour Us, GenType Type>
ScoredMove* GeneratePawnMoves(const EnginePosition& pos, ScoredMove* list, Bitboard target,
                              const EngineCheckInfo* ci) {
  constexpr EngineColour Them = Us ^ 1;
  constexpr int Up = Us == kWhite ? 8 : -8;
  constexpr int Right = Us == kWhite ? 9 : -9;
  constexpr int Left = Us == kWhite ? 7 : -7;
  // Ranks are seen from the mover's side: Rank7 is the last one before promotion, which for black
  // is squares 8 to 15.
  constexpr Bitboard Rank7 = Us == kWhite ? 0xFFULL << 48 : 0xFFULL << 8;
  constexpr Bitboard Rank3 = Us == kWhite ? 0xFFULL << 16 : 0xFFULL << 40;
  constexpr Bitboard Rank8 = Us == kWhite ? 0xFFULL << 56 : 0xFFULL;

  const Bitboard pawns = pos.PiecesOf(Us, kPawn);
  const Bitboard pawnsOn7 = pawns & Rank7;
  // Pawns about to promote are kept apart so that no step onto the last rank is listed as a plain
  // move.
  const Bitboard plainPawns = pawns & ~Rank7;
  const Bitboard enemies = Type == kEvasions    ? pos.PiecesOf(Them) & target
                           : Type == kCaptures  ? target
                                                : pos.PiecesOf(Them);
  Bitboard empty = ~pos.Pieces();

  // Single and double pushes.
  if (Type != kCaptures) {
    Bitboard single = ShiftBy<Up>(plainPawns) & empty;
    Bitboard twice = ShiftBy<Up>(single & Rank3) & empty;
    // The mask comes after twice is derived from single, since a double push can block a check
    // although the square it passes over does not.
    if (Type == kEvasions) {
      single &= target;
      twice &= target;
    }
    if (Type == kQuietChecks) {
      // Our pawn checks from the squares that a pawn of the king's own colour would attack from
      // the king's square, hence the other colour in the lookup.
      const Bitboard checks = LeaperAttacks[MakePiece(Them, kPawn)][ci->enemyKingSquare];
      single &= checks;
      twice &= checks;
      const Bitboard dc = plainPawns & ci->discoveredCandidates;
      if (dc) {
        // A push on the enemy king's file stays on the line it blocks and uncovers nothing, so
        // that file is masked out.
        const Bitboard dcSingle =
            ShiftBy<Up>(dc) & empty & ~FileMask[FileOf(ci->enemyKingSquare)];
        const Bitboard dcTwice = ShiftBy<Up>(dcSingle & Rank3) & empty;
        // Merging as sets keeps a push that both checks directly and uncovers a check from being
        // listed twice.
        single |= dcSingle;
        twice |= dcTwice;
      }
    }
    while (single) {
      const EngineSquare to = PopLowestSquare(single);
      (list++)->move = MakeMove(to - Up, to);
    }
    while (twice) {
      const EngineSquare to = PopLowestSquare(twice);
      (list++)->move = MakeMove(to - Up - Up, to);
    }
  }

  // Promotions.
  if (pawnsOn7 && (Type != kEvasions || (target & Rank8))) {
    // A promotion in check must land on a blocking square, so the push targets are narrowed here,
    // after the plain pushes have used the full set.
    if (Type == kEvasions) empty &= target;
    list = GeneratePromotions<Type, Right>(list, pawnsOn7, enemies, ci);
    list = GeneratePromotions<Type, Left>(list, pawnsOn7, enemies, ci);
    list = GeneratePromotions<Type, Up>(list, pawnsOn7, empty, ci);
  }

  // Captures and en passant.
  if (Type == kCaptures || Type == kEvasions || Type == kNonEvasions) {
    Bitboard right = ShiftBy<Right>(plainPawns) & enemies;
    Bitboard left = ShiftBy<Left>(plainPawns) & enemies;
    while (right) {
      const EngineSquare to = PopLowestSquare(right);
      (list++)->move = MakeMove(to - Right, to);
    }
    while (left) {
      const EngineSquare to = PopLowestSquare(left);
      (list++)->move = MakeMove(to - Left, to);
    }
    // ep is the square passed over, so ep - Up is the pawn to be taken: for white with ep on e6
    // (44) it stands on e5 (36).
    const EngineSquare ep = pos.EnPassantSquare();
    if (ep != kNoSquare) {
      // In check, en passant helps only when the pawn that just moved is the checker.
      if (Type == kEvasions && !(target & SquareMask[ep - Up])) return list;
      Bitboard from = plainPawns & LeaperAttacks[MakePiece(Them, kPawn)][ep];
      while (from) (list++)->move = MakeMove(PopLowestSquare(from), ep, kMoveEnPassant);
    }
  }
  return list;
}

// The piece list must end with kNoSquare, which alone stops the loop. With Checks set, only moves
// that check directly are kept.
template <EnginePieceType Pt, bool Checks>
ScoredMove* GeneratePieceMoves(const EnginePosition& pos, ScoredMove* list, EngineColour us,
                               Bitboard target, const EngineCheckInfo* ci) {
  const EngineSquare* squares = pos.pieceSquares[us][Pt];
  for (EngineSquare from = *squares; from != kNoSquare; from = *++squares) {
    if (Checks) {
      // SliderReach takes no occupancy, so it drops a slider with no checking square in reach
      // before the lookup that does.
      if ((Pt == kBishop || Pt == kRook || Pt == kQueen) &&
          !(SliderReach[Pt][from] & target & ci->checkSquares[Pt]))
        continue;
      // GenerateQuietChecks has already listed all quiet moves of these pieces, direct checks
      // among them, so going on would duplicate them.
      if (ci->discoveredCandidates & SquareMask[from]) continue;
    }
    Bitboard b = (Pt == kKnight   ? LeaperAttacks[kKnight][from]
                  : Pt == kBishop ? BishopAttacks(from, pos.Pieces())
                  : Pt == kRook   ? RookAttacks(from, pos.Pieces())
                                  : QueenAttacks(from, pos.Pieces())) &
                 target;
    if (Checks) b &= ci->checkSquares[Pt];
    list = Serialise(list, from, b);
  }
  return list;
}

template <int Side, bool Checks, bool Chess960>
ScoredMove* GenerateCastling(const EnginePosition& pos, ScoredMove* list, EngineColour us) {
  // Side 0 is the king side and 1 the queen side: for black's queen side the bit is 1 << (1 * 2 +
  // 1) = 8.
  const CastlingRights right = CastlingRightOf(us, Side);
  if (!pos.CanCastle(right) || (pos.castlingPath[us][Side] & pos.Pieces())) return list;

  const EngineColour them = us ^ 1;
  const EngineSquare kingFrom = pos.KingSquare(us);
  const EngineSquare rookFrom = pos.castlingRookSquare[us][Side];
  const EngineSquare kingTo = RelativeSquare(us, Side == 0 ? kSqG1 : kSqC1);
  // The walk runs from the target back towards the king: from e1 (4) to g1 (6) it tests 6 and 5.
  // The king's own square is not tested, so a king already in check is not noticed here;
  // GenerateLegalMoves uses evasions then, which contain no castling.
  const int step = kingTo > kingFrom ? -1 : 1;
  const Bitboard enemies = pos.PiecesOf(them);
  for (EngineSquare s = kingTo; s != kingFrom; s += step)
    if (pos.AttackersTo(s, pos.Pieces()) & enemies) return list;

  // The castling rook may be all that shields the king's target. With the king bound for c1, the
  // rook on b1 and an enemy rook on a1, the attack shows only once b1 is taken out of the
  // occupancy.
  if (Chess960 &&
      (RookAttacks(kingTo, pos.Pieces() ^ SquareMask[rookFrom]) & pos.PiecesOf(them, kRook, kQueen)))
    return list;

  // The move's target is the rook's square, not the king's: white's usual king-side castling is
  // stored as e1 to h1.
  const EngineMove m = MakeMove(kingFrom, rookFrom, kMoveCastling);
  if (Checks && !pos.GivesCheck(m, EngineCheckInfo(pos))) return list;
  (list++)->move = m;
  return list;
}

template <bool Checks>
ScoredMove* GenerateAllCastling(const EnginePosition& pos, ScoredMove* list, EngineColour us) {
  if (pos.IsChess960()) {
    list = GenerateCastling<0, Checks, true>(pos, list, us);
    return GenerateCastling<1, Checks, true>(pos, list, us);
  }
  list = GenerateCastling<0, Checks, false>(pos, list, us);
  return GenerateCastling<1, Checks, false>(pos, list, us);
}

template <EngineColour Us, GenType Type>
ScoredMove* GenerateAll(const EnginePosition& pos, ScoredMove* list, Bitboard target,
                        const EngineCheckInfo* ci = nullptr) {
  constexpr bool Checks = Type == kQuietChecks;
  list = GeneratePawnMoves<Us, Type>(pos, list, target, ci);
  list = GeneratePieceMoves<kKnight, Checks>(pos, list, Us, target, ci);
  list = GeneratePieceMoves<kBishop, Checks>(pos, list, Us, target, ci);
  list = GeneratePieceMoves<kRook, Checks>(pos, list, Us, target, ci);
  list = GeneratePieceMoves<kQueen, Checks>(pos, list, Us, target, ci);
  // GenerateEvasions writes the king's steps itself, and a king can give check only by uncovering
  // one, which GenerateQuietChecks handles.
  if (Type != kQuietChecks && Type != kEvasions)
    list = Serialise(list, pos.KingSquare(Us), LeaperAttacks[kKing][pos.KingSquare(Us)] & target);
  if (Type != kCaptures && Type != kEvasions &&
      pos.CanCastle(CastlingRightOf(Us, 0) | CastlingRightOf(Us, 1)))
    list = GenerateAllCastling<Checks>(pos, list, Us);
  return list;
}

template <GenType Type>
ScoredMove* Generate(const EnginePosition& pos, ScoredMove* list) {
  const EngineColour us = pos.SideToMove();
  // Enemy pieces and empty squares together make up everything not our own, so kCaptures and
  // kQuiets divide the kNonEvasions moves between them.
  const Bitboard target = Type == kCaptures  ? pos.PiecesOf(us ^ 1)
                          : Type == kQuiets  ? ~pos.Pieces()
                                             : ~pos.PiecesOf(us);
  return us == kWhite ? GenerateAll<kWhite, Type>(pos, list, target)
                      : GenerateAll<kBlack, Type>(pos, list, target);
}

}  // namespace

ScoredMove* GenerateCaptures(const EnginePosition& pos, ScoredMove* list) {
  return Generate<kCaptures>(pos, list);
}

ScoredMove* GenerateQuiets(const EnginePosition& pos, ScoredMove* list) {
  return Generate<kQuiets>(pos, list);
}

ScoredMove* GenerateNonEvasions(const EnginePosition& pos, ScoredMove* list) {
  return Generate<kNonEvasions>(pos, list);
}

ScoredMove* GenerateQuietChecks(const EnginePosition& pos, ScoredMove* list) {
  const EngineColour us = pos.SideToMove();
  const EngineCheckInfo ci(pos);
  const Bitboard empty = ~pos.Pieces();

  // Any quiet move off the line gives check for these pieces. Pawns are left out because
  // GeneratePawnMoves handles their uncovered checks.
  Bitboard dc = ci.discoveredCandidates & ~pos.PiecesOf(us, kPawn);
  while (dc) {
    const EngineSquare from = PopLowestSquare(dc);
    Bitboard b = PieceAttacks(pos.PieceOn(from), from, pos.Pieces()) & empty;
    // A king that stays on a line with the enemy king could still block the slider, so those
    // squares are dropped.
    if (TypeOf(pos.PieceOn(from)) == kKing) b &= ~SliderReach[kQueen][ci.enemyKingSquare];
    list = Serialise(list, from, b);
  }
  return us == kWhite ? GenerateAll<kWhite, kQuietChecks>(pos, list, empty, &ci)
                      : GenerateAll<kBlack, kQuietChecks>(pos, list, empty, &ci);
}

// Call this only in check: the loop pops a checker before it tests whether there is one.
ScoredMove* GenerateEvasions(const EnginePosition& pos, ScoredMove* list) {
  const EngineColour us = pos.SideToMove();
  const EngineSquare king = pos.KingSquare(us);
  Bitboard sliderAttacks = 0;
  Bitboard checkers = pos.Checkers();
  int count = 0;
  EngineSquare checker = kNoSquare;
  do {
    ++count;
    checker = PopLowestSquare(checkers);
    // The checker's own square is cut out of the line so that the king may still capture it.
    const EnginePieceType t = TypeOf(pos.PieceOn(checker));
    // The king cannot step back along the checking line either: the king itself hides it.
    if (t == kBishop || t == kRook || t == kQueen)
      sliderAttacks |= LineThrough[checker][king] ^ SquareMask[checker];
  } while (checkers);

  // Squares attacked in other ways stay in the list; GenerateLegalMoves passes every king move to
  // IsLegal.
  list = Serialise(list, king, LeaperAttacks[kKing][king] & ~pos.PiecesOf(us) & ~sliderAttacks);
  // No single capture or block answers two checkers, so only king moves remain.
  if (count > 1) return list;

  // Any other piece must land between checker and king or take the checker.
  const Bitboard target = SquaresBetween[checker][king] | SquareMask[checker];
  return us == kWhite ? GenerateAll<kWhite, kEvasions>(pos, list, target)
                      : GenerateAll<kBlack, kEvasions>(pos, list, target);
}

ScoredMove* GenerateLegalMoves(const EnginePosition& pos, ScoredMove* list) {
  const EngineColour us = pos.SideToMove();
  const Bitboard pinned = pos.PinnedPieces(pos.KingSquare(us), us ^ 1, us);
  const EngineSquare king = pos.KingSquare(us);
  ScoredMove* end = pos.Checkers() ? GenerateEvasions(pos, list) : GenerateNonEvasions(pos, list);
  // An illegal move is overwritten by the last one, and the slot is tested again because list does
  // not advance. A B C D with B illegal becomes A D C, an order callers see.
  while (list != end) {
    // With nothing pinned, only king moves, castling included, and en passant can expose the king,
    // so the rest skip the costlier test.
    if ((pinned || MoveFrom(list->move) == king || MoveKind(list->move) == kMoveEnPassant) &&
        !pos.IsLegal(list->move, pinned))
      list->move = (--end)->move;
    else
      ++list;
  }
  return end;
}
