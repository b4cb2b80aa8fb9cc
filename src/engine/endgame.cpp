/*
 * Scores endgames recognised by material, either with a value outright or with a factor that
 * scales one. The EndgameMap constructor turns piece codes into material keys and stores one rule
 * object per strong colour; a probe hands back a rule and its Evaluate reads the position. Kinds
 * left out of the map live in constant pairs indexed by colour. Rules take piece squares from the
 * position's lists without checking that the pieces exist, so they may run only on material that
 * fits them. The distance and attack tables must be filled by InitBitboards before any Evaluate
 * call.
 */
#include "engine/endgame.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/engine_services.h"
#include "engine/move_generation.h"
#include "engine/piece_square_table.h"

// Indexed by the weak king's square: 100 in the corners, 20 in the centre. The table is the same
// under both mirrorings, so callers need not flip squares for colour.
const int32_t EdgeBonus[64] = {
    100, 90, 80, 70, 70, 80, 90, 100,
    90,  70, 60, 50, 50, 60, 70, 90,
    80,  60, 40, 30, 30, 40, 60, 80,
    70,  50, 30, 20, 20, 30, 50, 70,
    70,  50, 30, 20, 20, 30, 50, 70,
    80,  60, 40, 30, 30, 40, 60, 80,
    90,  70, 60, 50, 50, 60, 70, 90,
    100, 90, 80, 70, 70, 80, 90, 100,
};

// Favours the a1 and h8 corners (200) over a8 and h1 (130), which suits a dark-squared bishop. It
// is unchanged by a half turn of the board but not by a rank flip, and KBNK relies on that.
const int32_t CornerBonus[64] = {
    200, 190, 180, 170, 160, 150, 140, 130,
    190, 180, 170, 160, 150, 140, 130, 140,
    180, 170, 155, 140, 140, 125, 140, 150,
    170, 160, 140, 120, 110, 140, 150, 160,
    160, 150, 140, 110, 120, 140, 160, 170,
    150, 140, 125, 140, 140, 155, 170, 180,
    140, 130, 140, 150, 160, 170, 180, 190,
    130, 140, 150, 160, 170, 180, 190, 200,
};

// Indexed by the distance between the kings, more for closer ones. Kings can never stand next to
// each other, so entries 0 and 1 stay zero.
const int32_t CloseBonus[8] = {0, 0, 100, 80, 60, 40, 20, 10};
// The opposite slope, indexed by the distance from the weak king to its knight: the further apart
// they are, the better for the strong side.
const int32_t AwayBonus[8] = {0, 5, 20, 40, 60, 80, 90, 100};

namespace {

int Distance(EngineSquare a, EngineSquare b) { return ChebyshevDistance[a][b]; }
int FileDistance(EngineSquare a, EngineSquare b) { return std::abs(FileOf(a) - FileOf(b)); }
int RankDistance(EngineSquare a, EngineSquare b) { return std::abs(RankOf(a) - RankOf(b)); }
// Parity of file plus rank: a1 gives 0 (dark), b1 gives 1 (light). One step along a file or rank
// changes the result; a diagonal step does not.
int SquareColour(EngineSquare s) { return (FileOf(s) ^ RankOf(s)) & 1; }
bool OppositeColours(EngineSquare a, EngineSquare b) { return SquareColour(a) != SquareColour(b); }

EngineSquare FirstOf(const EnginePosition& pos, EngineColour c, EnginePieceType t) {
  // Reads slot 0 with no count check, so the material must include at least one such piece. With
  // several, which one comes first depends on the list order.
  return pos.pieceSquares[c][t][0];
}

// Turns squares so that the strong side plays up the board as white with its pawn on a..d.
EngineSquare Normalise(const EnginePosition& pos, EngineColour strong, EngineSquare s) {
  // The test looks at the strong pawn, not at s, so all squares of a position turn together and
  // keep their distances. Black's pawn on g3 (22) becomes 17 by the file mirror, then 41, b6, by
  // the rank flip.
  if (FileOf(FirstOf(pos, strong, kPawn)) >= 4) s ^= 7;
  if (strong == kBlack) s ^= 56;
  return s;
}

// Rules compute r from the strong side's view; this turns it to the view of the side to move.
// Every value rule with a score other than a draw must pass through it.
Value SignFor(const EnginePosition& pos, EngineColour strong, Value r) {
  return pos.sideToMove == strong ? r : -r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Value rules

template <>
Value Endgame<KNNK, Value>::Evaluate(const EnginePosition&) const {
  // Two knights cannot force mate against a bare king, so the placement does not matter.
  return kValueDraw;
}

template <>
Value Endgame<KXK, Value>::Evaluate(const EnginePosition& pos) const {
  // Must come before the material sum, or leaving the bare king without a move would score as a
  // large advantage. The moves are generated only when the weak side is to move.
  if (pos.sideToMove == weakSide_ && EngineMoveList(pos).Size() == 0) return kValueDraw;
  const EngineSquare kS = pos.KingSquare(strongSide_);
  const EngineSquare kW = pos.KingSquare(weakSide_);
  // The two bonuses give the search a gradient when material stays the same: a weak king in the
  // corner with the other king two squares away adds 200, a centre king four squares away only 80.
  Value r = pos.NonPawnMaterial(strongSide_) + pos.pieceCount[strongSide_][kPawn] * kPawnValueEndgame +
            EdgeBonus[kW] + CloseBonus[Distance(kS, kW)];
  // Adds the win bonus where mate can be forced. Two bishops on the same colour cannot mate, hence
  // the colour test on the first two listed.
  if (pos.pieceCount[strongSide_][kQueen] || pos.pieceCount[strongSide_][kRook] ||
      (pos.pieceCount[strongSide_][kBishop] >= 2 &&
       OppositeColours(pos.pieceSquares[strongSide_][kBishop][0], pos.pieceSquares[strongSide_][kBishop][1])))
    r += kValueKnownWin;
  return SignFor(pos, strongSide_, r);
}

template <>
Value Endgame<KBNK, Value>::Evaluate(const EnginePosition& pos) const {
  EngineSquare kS = pos.KingSquare(strongSide_);
  EngineSquare kW = pos.KingSquare(weakSide_);
  // A light-squared bishop mates in the other pair of corners.
  if (SquareColour(FirstOf(pos, strongSide_, kBishop)) == 1) {
    // Flipping the rank swaps square colours, so the dark-square table also serves a light bishop:
    // a weak king on h1 (7) becomes 63 and scores 200 instead of 130. Both kings must flip, or
    // their distance would change.
    kS ^= 56;
    kW ^= 56;
  }
  return SignFor(pos, strongSide_, kValueKnownWin + CloseBonus[Distance(kS, kW)] + CornerBonus[kW]);
}

template <>
Value Endgame<KPK, Value>::Evaluate(const EnginePosition& pos) const {
  // The win table is asked with the strong side as white and its pawn on files a to d, so all
  // three squares go through Normalise.
  const EngineSquare kS = Normalise(pos, strongSide_, pos.KingSquare(strongSide_));
  const EngineSquare kW = Normalise(pos, strongSide_, pos.KingSquare(weakSide_));
  const EngineSquare pawn = Normalise(pos, strongSide_, FirstOf(pos, strongSide_, kPawn));
  // The side to move is translated as well: kWhite here means the strong side, whatever its real
  // colour.
  if (!KpkTableProbe(kS, pawn, kW, pos.sideToMove == strongSide_ ? kWhite : kBlack)) return kValueDraw;
  // The pawn's rank adds 1 to 6 points, so among won positions the one with the further advanced
  // pawn scores higher.
  return SignFor(pos, strongSide_, kValueKnownWin + kPawnValueEndgame + RankOf(pawn));
}

template <>
Value Endgame<KRKP, Value>::Evaluate(const EnginePosition& pos) const {
  // 0 for white and 56 for black: after the flip the strong side plays up the board and the weak
  // pawn runs down to rank index 0.
  const int flip = strongSide_ * 56;
  const EngineSquare kS = pos.KingSquare(strongSide_) ^ flip;
  const EngineSquare kW = pos.KingSquare(weakSide_) ^ flip;
  const EngineSquare rook = FirstOf(pos, strongSide_, kRook) ^ flip;
  const EngineSquare pawn = FirstOf(pos, weakSide_, kPawn) ^ flip;
  const EngineSquare queening = MakeSquare(FileOf(pawn), 0);
  // The square the pawn steps to next. A pawn is never on rank index 0 here, so the result stays
  // on the board.
  const EngineSquare front = pawn - 8;
  const int weakToMove = pos.sideToMove == weakSide_ ? 1 : 0;
  const int strongToMove = 1 - weakToMove;
  Value r;
  // On the same file a smaller square number means the strong king stands in the pawn's way, which
  // is scored close to a full rook.
  if (kS < pawn && FileOf(kS) == FileOf(pawn))
    r = kRookValueEndgame - Distance(kS, pawn);
  else if (Distance(kW, pawn) >= 3 + weakToMove && Distance(kW, rook) >= 3)
    r = kRookValueEndgame - Distance(kS, pawn);
  else if (RankOf(kW) <= 2 && Distance(kW, pawn) == 1 && RankOf(kS) >= 3 &&
           Distance(kS, pawn) > 2 + strongToMove)
    r = 80 - 8 * Distance(kS, pawn);
  else
    r = 200 - 8 * Distance(kS, front) + 8 * Distance(kW, front) + 8 * Distance(pawn, queening);
  return SignFor(pos, strongSide_, r);
}

template <>
Value Endgame<KRKB, Value>::Evaluate(const EnginePosition& pos) const {
  // Rook against bishop is normally drawn, so no material is counted, just 20 to 100 for pushing
  // the weak king to the edge.
  return SignFor(pos, strongSide_, EdgeBonus[pos.KingSquare(weakSide_)]);
}

template <>
Value Endgame<KRKN, Value>::Evaluate(const EnginePosition& pos) const {
  const EngineSquare kW = pos.KingSquare(weakSide_);
  // Again no material term; a knight cut off from its king is the main chance to win, so that
  // distance adds up to 100.
  return SignFor(pos, strongSide_,
                 EdgeBonus[kW] + AwayBonus[Distance(kW, FirstOf(pos, weakSide_, kKnight))]);
}

template <>
Value Endgame<KQKP, Value>::Evaluate(const EnginePosition& pos) const {
  const EngineSquare kS = pos.KingSquare(strongSide_);
  const EngineSquare kW = pos.KingSquare(weakSide_);
  const EngineSquare pawn = FirstOf(pos, weakSide_, kPawn);
  Value r = CloseBonus[Distance(kS, kW)];
  const int file = FileOf(pawn);
  // One step from promotion with its king adjacent, a pawn on the a, c, f or h file can usually
  // hold against a queen through stalemate tricks. Such positions keep just the king closeness
  // bonus, without the material difference.
  const bool drawish = RelativeRank(weakSide_, pawn) == 6 && Distance(kW, pawn) == 1 &&
                       (file == 0 || file == 2 || file == 5 || file == 7);
  if (!drawish) r += kQueenValueEndgame - kPawnValueEndgame;
  return SignFor(pos, strongSide_, r);
}

template <>
Value Endgame<KQKR, Value>::Evaluate(const EnginePosition& pos) const {
  const EngineSquare kS = pos.KingSquare(strongSide_);
  const EngineSquare kW = pos.KingSquare(weakSide_);
  // The material difference stands in for a win bonus; the other terms reward driving the weak
  // king to the edge with the strong king near.
  return SignFor(pos, strongSide_, kQueenValueEndgame - kRookValueEndgame + EdgeBonus[kW] +
                                       CloseBonus[Distance(kS, kW)]);
}

template <>
Value Endgame<KBBKN, Value>::Evaluate(const EnginePosition& pos) const {
  const EngineSquare kS = pos.KingSquare(strongSide_);
  const EngineSquare kW = pos.KingSquare(weakSide_);
  // Counted as won from the start; the bonuses steer towards a cornered weak king, separated from
  // its knight, with the strong king close.
  return SignFor(pos, strongSide_,
                 kValueKnownWin + CornerBonus[kW] +
                     AwayBonus[Distance(kW, FirstOf(pos, weakSide_, kKnight))] +
                     CloseBonus[Distance(kS, kW)]);
}

template <>
Value Endgame<KmmKm, Value>::Evaluate(const EnginePosition&) const {
  // A constant draw, so neither the squares nor the side to move are consulted.
  return kValueDraw;
}

// ---------------------------------------------------------------------------------------------
// Scaling rules

template <>
ScaleFactor Endgame<KBPsK, ScaleFactor>::Evaluate(const EnginePosition& pos) const {
  const Bitboard pawns = pos.PiecesOf(strongSide_, kPawn);
  const int file = FileOf(FirstOf(pos, strongSide_, kPawn));
  const EngineSquare bishop = FirstOf(pos, strongSide_, kBishop);
  const EngineSquare kW = pos.KingSquare(weakSide_);
  // True if all strong pawns share the first pawn's side file. Testing the first pawn's file alone
  // would miss pawns elsewhere that could win.
  if ((file == 0 || file == 7) && !(pawns & ~FileMask[file])) {
    const EngineSquare queening = RelativeSquare(strongSide_, MakeSquare(file, 7));
    // The bishop can never control the queening corner and the weak king already guards it. White
    // pawns on the a-file with a dark bishop cannot win against a king on b7, as a8 is light.
    if (OppositeColours(queening, bishop) && Distance(queening, kW) <= 1) return kScaleFactorDraw;
  }
  // The second fortress is on the b or g file, and here the pawns of both sides must all be on it.
  // The count of at least one weak pawn also protects the bit scan below, which is undefined for
  // an empty set.
  if ((file == 1 || file == 6) && !(pos.Pieces(kPawn) & ~FileMask[file]) &&
      pos.NonPawnMaterial(weakSide_) == 0 && pos.pieceCount[weakSide_][kPawn] >= 1) {
    const Bitboard weakPawns = pos.PiecesOf(weakSide_, kPawn);
    const EngineSquare rearmost = weakSide_ == kWhite ? LowestSquare(weakPawns) : HighestSquare(weakPawns);
    const EngineSquare kS = pos.KingSquare(strongSide_);
    // For white as strong side: black pawn b7 fixed by a white pawn on b6, black's king on the
    // last two ranks within two squares of b7 and no further from it than white's king. The bishop
    // must be unable to attack b7, or white must have a single pawn.
    if (RelativeRank(strongSide_, rearmost) == 6 &&
        (pawns & SquareMask[rearmost + PawnPush(weakSide_)]) &&
        (OppositeColours(bishop, rearmost) || pos.pieceCount[strongSide_][kPawn] == 1) &&
        RelativeRank(strongSide_, kW) >= 6 && Distance(rearmost, kW) <= 2 &&
        Distance(rearmost, kW) <= Distance(rearmost, kS))
      return kScaleFactorDraw;
  }
  return kScaleFactorNone;
}

template <>
ScaleFactor Endgame<KQKRPs, ScaleFactor>::Evaluate(const EnginePosition& pos) const {
  const EngineSquare kW = pos.KingSquare(weakSide_);
  const EngineSquare kS = pos.KingSquare(strongSide_);
  const EngineSquare rook = FirstOf(pos, weakSide_, kRook);
  // The fortress needs the rook on its third rank, shutting out the strong king. Squares a strong
  // pawn on the rook's square would attack are those from which a weak pawn defends it, and that
  // pawn must touch its king: white king g1, pawn g2, rook f3.
  if (RelativeRank(weakSide_, kW) <= 1 && RelativeRank(weakSide_, kS) >= 3 &&
      RelativeRank(weakSide_, rook) == 2 &&
      (pos.PiecesOf(weakSide_, kPawn) & LeaperAttacks[MakePiece(strongSide_, kPawn)][rook] &
       LeaperAttacks[MakePiece(kWhite, kKing)][kW]))
    return kScaleFactorDraw;
  return kScaleFactorNone;
}

template <>
ScaleFactor Endgame<KRPKR, ScaleFactor>::Evaluate(const EnginePosition& pos) const {
  // From here on all squares are seen with the strong pawn on files a to d moving up, so plain
  // comparisons of ranks and square numbers work for both colours.
  const EngineSquare kS = Normalise(pos, strongSide_, pos.KingSquare(strongSide_));
  const EngineSquare kW = Normalise(pos, strongSide_, pos.KingSquare(weakSide_));
  const EngineSquare rook = Normalise(pos, strongSide_, FirstOf(pos, strongSide_, kRook));
  const EngineSquare pawn = Normalise(pos, strongSide_, FirstOf(pos, strongSide_, kPawn));
  const EngineSquare weakRook = Normalise(pos, strongSide_, FirstOf(pos, weakSide_, kRook));
  const int f = FileOf(pawn);
  const int r = RankOf(pawn);
  const EngineSquare queening = MakeSquare(f, 7);
  // One when the strong side is to move; below it stands for the step its king could gain before
  // the defender replies.
  const int tempo = pos.sideToMove == strongSide_ ? 1 : 0;

  // Third-rank defence: the weak king holds the queening square while its rook on the sixth rank
  // keeps the strong king, still on ranks 1 to 5, from advancing.
  if (r <= 4 && Distance(kW, queening) <= 1 && kS <= kSqH5 &&
      (RankOf(weakRook) == 5 || (r <= 2 && RankOf(rook) != 5)))
    return kScaleFactorDraw;
  // Once the pawn is on the sixth rank, the defending rook must check from behind on the first
  // rank, or, if it is to move, from at least three files to the side.
  if (r == 5 && Distance(kW, queening) <= 1 && RankOf(kS) + tempo <= 5 &&
      (RankOf(weakRook) == 0 || (!tempo && FileDistance(weakRook, pawn) >= 3)))
    return kScaleFactorDraw;
  if (r >= 5 && kW == queening && RankOf(weakRook) == 0 && (!tempo || Distance(kS, pawn) >= 2))
    return kScaleFactorDraw;
  // The strong rook is stuck in front of its own pawn. The weak king must be on g7 or h7, since
  // elsewhere the rook could often leave a8 with a check or a skewer.
  if (pawn == kSqA7 && rook == kSqA8 && (kW == kSqH7 || kW == kSqG7) && FileOf(weakRook) == 0 &&
      (RankOf(weakRook) <= 2 || FileOf(kS) >= 3 || RankOf(kS) <= 4))
    return kScaleFactorDraw;
  // The weak king blocks the pawn directly, and even with a move in hand the strong king cannot
  // get next to the pawn or the weak rook.
  if (r <= 4 && kW == pawn + 8 && Distance(kS, pawn) - tempo >= 2 &&
      Distance(kS, weakRook) - tempo >= 2)
    return kScaleFactorDraw;
  // Pawn on the seventh, rook behind it and the strong king winning the race to the queening
  // square: nearly the full factor, less 2 for each king step left.
  if (r == 6 && f != 0 && FileOf(rook) == f && rook != queening &&
      Distance(kS, queening) < Distance(kW, queening) - 2 + tempo &&
      Distance(kS, queening) < Distance(kW, rook) + tempo)
    return ScaleFactor(kScaleFactorMax - 2 * Distance(kS, queening));
  if (r == 6 && f == 0) return kScaleFactorNone;
  // The same plan with the pawn further back, so the strong king must also win the race to the
  // square before the pawn. A pawn on d5 with its king on c7 gives the maximum less 8 * 3 and 2 *
  // 1, so 26 below it.
  if (f != 0 && FileOf(rook) == f && rook < pawn &&
      Distance(kS, queening) < Distance(kW, queening) - 2 + tempo &&
      Distance(kS, pawn + 8) < Distance(kW, pawn + 8) - 2 + tempo &&
      (Distance(kW, rook) + tempo >= 3 ||
       (Distance(kS, queening) < Distance(kW, rook) + tempo &&
        Distance(kS, pawn + 8) < Distance(kW, rook) + tempo)))
    return ScaleFactor(kScaleFactorMax - 8 * Distance(pawn, queening) - 2 * Distance(kS, queening));
  // An early pawn with the weak king ahead: 10 if it is on the same file; on a neighbouring file
  // 18 down to 10 as the strong king's distance grows from 3 to 7.
  if (r <= 3 && kW > pawn) {
    if (FileOf(kW) == f) return ScaleFactor(10);
    if (FileDistance(kW, pawn) == 1 && Distance(kS, kW) > 2) return ScaleFactor(24 - 2 * Distance(kS, kW));
  }
  return kScaleFactorNone;
}

template <>
ScaleFactor Endgame<KRPKB, ScaleFactor>::Evaluate(const EnginePosition& pos) const {
  // There is a single pawn in this material, so this lets through just pawns on the a or h file.
  if (!(pos.Pieces(kPawn) & (FileMask[0] | FileMask[7]))) return kScaleFactorNone;
  const EngineSquare pawn = FirstOf(pos, strongSide_, kPawn);
  const EngineSquare bishop = FirstOf(pos, weakSide_, kBishop);
  const EngineSquare kS = pos.KingSquare(strongSide_);
  const EngineSquare kW = pos.KingSquare(weakSide_);
  const int push = PawnPush(strongSide_);
  const int rank = RelativeRank(strongSide_, pawn);
  if (rank == 4) {
    // The queening corner is three steps ahead and so has the other colour than the pawn's square.
    // The drawing chances counted here need a bishop on the pawn's colour.
    if (OppositeColours(bishop, pawn)) return kScaleFactorNone;
    const int d = Distance(pawn + 3 * push, kW);
    // The stronger reduction applies with the weak king within two squares of the corner, unless
    // it sits in the corner with the strong king two ranks straight below.
    if (d <= 2 && !(d == 0 && kW == kS + 2 * push)) return ScaleFactor(24);
    return ScaleFactor(48);
  }
  // On the sixth rank the bishop must bear on the square before the pawn from at least two files
  // away, with its king at the corner. SliderReach takes no occupancy, so pieces in between are
  // not considered.
  if (rank == 5 && Distance(pawn + 2 * push, kW) <= 1 &&
      (SliderReach[kBishop][bishop] & SquareMask[pawn + push]) && FileDistance(bishop, pawn) >= 2)
    return ScaleFactor(8);
  return kScaleFactorNone;
}

template <>
ScaleFactor Endgame<KRPPKRP, ScaleFactor>::Evaluate(const EnginePosition& pos) const {
  const EngineSquare p1 = pos.pieceSquares[strongSide_][kPawn][0];
  const EngineSquare p2 = pos.pieceSquares[strongSide_][kPawn][1];
  const Bitboard weakPawns = pos.PiecesOf(weakSide_, kPawn);
  // The weak pawn has to stand in the zone of both strong pawns; if either one is free of it,
  // nothing is scaled.
  if (!(weakPawns & FreePawnZone[strongSide_][p1]) || !(weakPawns & FreePawnZone[strongSide_][p2]))
    return kScaleFactorNone;
  const EngineSquare kW = pos.KingSquare(weakSide_);
  const int m = std::max(RelativeRank(strongSide_, p1), RelativeRank(strongSide_, p2));
  // The weak king is in front of both pawns and within a file of each. The factor then grows with
  // the more advanced pawn, from 10 up to 40 on the sixth rank; on the seventh the switch falls
  // through to no scaling.
  if (FileDistance(kW, p1) <= 1 && FileDistance(kW, p2) <= 1 && RelativeRank(strongSide_, kW) > m) {
    switch (m) {
      case 1:
      case 2: return ScaleFactor(10);
      case 3: return ScaleFactor(15);
      case 4: return ScaleFactor(20);
      case 5: return ScaleFactor(40);
      default: break;
    }
  }
  return kScaleFactorNone;
}

template <>
ScaleFactor Endgame<KPsK, ScaleFactor>::Evaluate(const EnginePosition& pos) const {
  const Bitboard pawns = pos.PiecesOf(strongSide_, kPawn);
  const EngineSquare kW = pos.KingSquare(weakSide_);
  // Drawn when all pawns are on one side file with the weak king between them and the corner, at
  // most one file off: pawns a4 and a5 against a king on b7. As they share a file, the first pawn
  // serves for the distance.
  if (!(pawns & ~RanksAheadMask[weakSide_][RankOf(kW)]) &&
      (!(pawns & ~FileMask[0]) || !(pawns & ~FileMask[7])) &&
      FileDistance(kW, FirstOf(pos, strongSide_, kPawn)) <= 1)
    return kScaleFactorDraw;
  return kScaleFactorNone;
}

namespace {

// The weak king blocks the pawn's file in front of it on the right colour or far enough back.
bool KingBlocksPawn(const EnginePosition& pos, EngineColour strong, EngineSquare pawn,
                    EngineSquare strongBishop) {
  const EngineSquare kW = pos.KingSquare(strong ^ 1);
  // Up to the sixth rank the king holds whatever the bishop's colour; further back it could be
  // checked away. Against a white pawn on e4 a king on e6 draws always, on e7, a dark square, only
  // against a light bishop.
  return FileOf(kW) == FileOf(pawn) && RelativeRank(strong, pawn) < RelativeRank(strong, kW) &&
         (OppositeColours(kW, strongBishop) || RelativeRank(strong, kW) <= 5);
}

}  // namespace

template <>
ScaleFactor Endgame<KBPKB, ScaleFactor>::Evaluate(const EnginePosition& pos) const {
  const EngineSquare pawn = FirstOf(pos, strongSide_, kPawn);
  const EngineSquare strongBishop = FirstOf(pos, strongSide_, kBishop);
  const EngineSquare weakBishop = FirstOf(pos, weakSide_, kBishop);
  const EngineSquare kW = pos.KingSquare(weakSide_);
  if (KingBlocksPawn(pos, strongSide_, pawn, strongBishop)) return kScaleFactorDraw;
  // With bishops on the same colour the king's blockade above is the one drawing pattern tested;
  // the rules below rest on the strong bishop being unable to challenge the weak one.
  if (!OppositeColours(strongBishop, weakBishop)) return kScaleFactorNone;
  if (RelativeRank(strongSide_, pawn) <= 4) return kScaleFactorDraw;
  const Bitboard path = FileAheadMask[strongSide_][pawn];
  if (path & SquareMask[kW]) return kScaleFactorDraw;
  // The bishop must reach a square on the pawn's path through the present pieces. The distance of
  // 3 keeps it out of easy reach of a king next to the pawn.
  if ((BishopAttacks(weakBishop, pos.Pieces()) & path) && Distance(weakBishop, pawn) >= 3)
    return kScaleFactorDraw;
  return kScaleFactorNone;
}

template <>
ScaleFactor Endgame<KBPPKB, ScaleFactor>::Evaluate(const EnginePosition& pos) const {
  const EngineSquare strongBishop = FirstOf(pos, strongSide_, kBishop);
  const EngineSquare weakBishop = FirstOf(pos, weakSide_, kBishop);
  if (!OppositeColours(strongBishop, weakBishop)) return kScaleFactorNone;
  const EngineSquare p1 = pos.pieceSquares[strongSide_][kPawn][0];
  const EngineSquare p2 = pos.pieceSquares[strongSide_][kPawn][1];
  const EngineSquare kW = pos.KingSquare(weakSide_);
  const int push = PawnPush(strongSide_);
  EngineSquare block1, block2;
  // block1 is the square before the leading pawn, block2 the square beside that pawn on the
  // other's file: pawns e4 and d5 give d6 and e5. On equal ranks p2 counts as the leader and
  // block2 is p1's own square.
  if (RelativeRank(strongSide_, p1) > RelativeRank(strongSide_, p2)) {
    block1 = p1 + push;
    block2 = MakeSquare(FileOf(p2), RankOf(p1));
  } else {
    block1 = p2 + push;
    block2 = MakeSquare(FileOf(p1), RankOf(p2));
  }
  const Bitboard weakBishops = pos.PiecesOf(weakSide_, kBishop);
  switch (FileDistance(p1, p2)) {
    case 0:
      // Doubled pawns need one blockader: a king on their file, at or beyond block1, on a square
      // the strong bishop cannot attack.
      if (FileOf(kW) == FileOf(block1) &&
          RelativeRank(strongSide_, kW) >= RelativeRank(strongSide_, block1) &&
          OppositeColours(kW, strongBishop))
        return kScaleFactorDraw;
      return kScaleFactorNone;
    case 1:
      // Neighbouring files need both squares held, the king on block1 and the bishop on or aiming
      // at block2. If the pawns are two or more ranks apart, the king alone is enough.
      if (kW == block1 && OppositeColours(kW, strongBishop) &&
          (weakBishop == block2 || (BishopAttacks(block2, pos.Pieces()) & weakBishops) ||
           RankDistance(p1, p2) >= 2))
        return kScaleFactorDraw;
      // The same blockade with the roles swapped; a gap in ranks does not help here, so the bishop
      // must cover block1.
      if (kW == block2 && OppositeColours(kW, strongBishop) &&
          (weakBishop == block1 || (BishopAttacks(block1, pos.Pieces()) & weakBishops)))
        return kScaleFactorDraw;
      return kScaleFactorNone;
    default:
      return kScaleFactorNone;
  }
}

template <>
ScaleFactor Endgame<KBPKN, ScaleFactor>::Evaluate(const EnginePosition& pos) const {
  if (KingBlocksPawn(pos, strongSide_, FirstOf(pos, strongSide_, kPawn), FirstOf(pos, strongSide_, kBishop)))
    return kScaleFactorDraw;
  return kScaleFactorNone;
}

template <>
ScaleFactor Endgame<KNPK, ScaleFactor>::Evaluate(const EnginePosition& pos) const {
  const EngineSquare pawn = Normalise(pos, strongSide_, FirstOf(pos, strongSide_, kPawn));
  const EngineSquare kW = Normalise(pos, strongSide_, pos.KingSquare(weakSide_));
  // With the pawn on the seventh, the knight cannot drive a king away from the corner. Normalise
  // makes this one test cover both side files and both colours.
  if (pawn == kSqA7 && Distance(kSqA8, kW) <= 1) return kScaleFactorDraw;
  return kScaleFactorNone;
}

template <>
ScaleFactor Endgame<KNPKB, ScaleFactor>::Evaluate(const EnginePosition& pos) const {
  const EngineSquare pawn = FirstOf(pos, strongSide_, kPawn);
  // The bishop covers a square on the pawn's path, so the factor is simply the weak king's
  // distance to the pawn: 1 when adjacent, 7 at most.
  if (BishopAttacks(FirstOf(pos, weakSide_, kBishop), pos.Pieces()) & FileAheadMask[strongSide_][pawn])
    return ScaleFactor(Distance(pos.KingSquare(weakSide_), pawn));
  return kScaleFactorNone;
}

template <>
ScaleFactor Endgame<KPKP, ScaleFactor>::Evaluate(const EnginePosition& pos) const {
  const EngineSquare kS = Normalise(pos, strongSide_, pos.KingSquare(strongSide_));
  const EngineSquare kW = Normalise(pos, strongSide_, pos.KingSquare(weakSide_));
  const EngineSquare pawn = Normalise(pos, strongSide_, FirstOf(pos, strongSide_, kPawn));
  // A pawn past the fourth rank and off the side file is left unscaled. For the rest, a position
  // that is no win even without the weak pawn is taken as a draw.
  if (RankOf(pawn) >= 4 && FileOf(pawn) != 0) return kScaleFactorNone;
  // The win table ignores the weak side's pawn.
  return KpkTableProbe(kS, pawn, kW, pos.sideToMove == strongSide_ ? kWhite : kBlack)
             ? kScaleFactorNone
             : kScaleFactorDraw;
}

// These six kinds are not registered in EndgameMap. Element order must stay white, black, because
// the index is the strong side's colour.
const Endgame<KXK, Value> EvaluateKXK[2] = {Endgame<KXK, Value>(kWhite), Endgame<KXK, Value>(kBlack)};
const Endgame<KmmKm, Value> EvaluateKmmKm[2] = {Endgame<KmmKm, Value>(kWhite),
                                                Endgame<KmmKm, Value>(kBlack)};
const Endgame<KBPsK, ScaleFactor> ScaleKBPsK[2] = {Endgame<KBPsK, ScaleFactor>(kWhite),
                                                   Endgame<KBPsK, ScaleFactor>(kBlack)};
const Endgame<KQKRPs, ScaleFactor> ScaleKQKRPs[2] = {Endgame<KQKRPs, ScaleFactor>(kWhite),
                                                     Endgame<KQKRPs, ScaleFactor>(kBlack)};
const Endgame<KPsK, ScaleFactor> ScaleKPsK[2] = {Endgame<KPsK, ScaleFactor>(kWhite),
                                                 Endgame<KPsK, ScaleFactor>(kBlack)};
const Endgame<KPKP, ScaleFactor> ScaleKPKP[2] = {Endgame<KPKP, ScaleFactor>(kWhite),
                                                 Endgame<KPKP, ScaleFactor>(kBlack)};

// ---------------------------------------------------------------------------------------------
// The map

std::string EndgameMap::FenOfCode(const std::string& code, EngineColour c) {
  // Splits at the second king, so a code must start with K and hold another one; without it substr
  // throws. KRPKR with white strong gives "kr3KRP" as the first rank.
  const size_t second = code.find('K', 1);
  std::string weak = code.substr(second);
  std::string strong = code.substr(0, second);
  std::string& lower = c == kWhite ? weak : strong;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // The digit fills the rank up to eight squares, so a code can have at most seven letters;
  // KRPPKRP just fits with a 1.
  return weak + static_cast<char>('8' - code.size()) + strong + "/8/8/8/8/8/8/8 w - - 0 10";
}

uint64_t EndgameMap::KeyOfCode(const std::string& code, EngineColour c) {
  // Only the piece counts matter; the text puts every piece, pawns included, on the eighth
  // rank, which FEN reading refuses, so the placement is read here directly.
  const std::string fen = FenOfCode(code, c);
  EnginePosition scratch;
  scratch.Clear();
  EngineSquare s = kSqA8;
  // Reads the first rank alone: in "kr3KRP" k and r go to a8 and b8, the 3 moves s on to f8, and
  // the rest fill f8 to h8.
  for (const char ch : fen) {
    if (ch == '/' || ch == ' ') break;
    if (ch >= '1' && ch <= '8') {
      s += ch - '0';
      continue;
    }
    // The position of a letter in PieceChars is the piece code, with the colour above the low
    // three bits and the type in them. Every letter of a code must occur there.
    const int index = static_cast<int>(std::string(PieceChars).find(ch));
    scratch.PutPiece(s++, index >> 3, index & 7);
  }
  return scratch.ComputeMaterialKey();
}

template <int N>
void EndgameMap::AddValue(const std::string& code) {
  // Each code gets two entries, because swapping the colours gives another key. Registering a key
  // again would replace the earlier rule.
  valueMap_[KeyOfCode(code, kWhite)] = std::make_unique<Endgame<N, Value>>(kWhite);
  valueMap_[KeyOfCode(code, kBlack)] = std::make_unique<Endgame<N, Value>>(kBlack);
}

template <int N>
void EndgameMap::AddScale(const std::string& code) {
  scaleMap_[KeyOfCode(code, kWhite)] = std::make_unique<Endgame<N, ScaleFactor>>(kWhite);
  scaleMap_[KeyOfCode(code, kBlack)] = std::make_unique<Endgame<N, ScaleFactor>>(kBlack);
}

// The template argument picks the rule and the text picks the key, and nothing checks that they
// agree. A mismatch would run a rule on material lacking the pieces it reads through FirstOf.
EndgameMap::EndgameMap() {
  AddValue<KPK>("KPK");
  AddValue<KNNK>("KNNK");
  AddValue<KBNK>("KBNK");
  AddValue<KRKP>("KRKP");
  AddValue<KRKB>("KRKB");
  AddValue<KRKN>("KRKN");
  AddValue<KQKP>("KQKP");
  AddValue<KQKR>("KQKR");
  AddValue<KBBKN>("KBBKN");
  AddScale<KNPK>("KNPK");
  AddScale<KNPKB>("KNPKB");
  AddScale<KRPKR>("KRPKR");
  AddScale<KRPKB>("KRPKB");
  AddScale<KBPKB>("KBPKB");
  AddScale<KBPKN>("KBPKN");
  AddScale<KBPPKB>("KBPPKB");
  AddScale<KRPPKRP>("KRPPKRP");
}

// Null means that no value rule is known for this material, so callers must test it. The map keeps
// ownership and the pointer is valid as long as the map lives.
EndgameBase<Value>* EndgameMap::ProbeValue(uint64_t key) const {
  const auto it = valueMap_.find(key);
  return it != valueMap_.end() ? it->second.get() : nullptr;
}

// Same contract as ProbeValue, with a separate map, so one key could have a rule in each.
EndgameBase<ScaleFactor>* EndgameMap::ProbeScale(uint64_t key) const {
  const auto it = scaleMap_.find(key);
  return it != scaleMap_.end() ? it->second.get() : nullptr;
}
