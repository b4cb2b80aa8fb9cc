/*
 * Holds the material values and joins them with positional bonuses into one packed score per
 * colour, piece type and square. Only white's bonuses for files a to d are written out; the other
 * files are mirrored on lookup, and InitPieceSquareTable derives black's scores by flipping the
 * board and changing the sign. It must run before any lookup, because until then PieceSquareTable
 * and the black material entries are zero.
 */
#include "engine/piece_square_table.h"

// Black codes are the type plus 8, so entries 9 to 14 start as zero and are filled later. The king
// counts 0, as it is never traded.
Value MidgameValue[16] = {0, kPawnValueMidgame, kKnightValueMidgame, kBishopValueMidgame,
                          kRookValueMidgame, kQueenValueMidgame, 0};
Value EndgameValue[16] = {0, kPawnValueEndgame, kKnightValueEndgame, kBishopValueEndgame,
                          kRookValueEndgame, kQueenValueEndgame, 0};
Score PieceSquareTable[2][8][64];

namespace {

#define S(mg, eg) PackScore(mg, eg)
// Files a..d per rank 1..8; files e..h mirror them.
const Score kBase[7][8][4] = {
    {},
    {// pawn
     {S(0, 0), S(0, 0), S(0, 0), S(0, 0)},
     {S(-20, -8), S(-6, -8), S(4, -8), S(14, -8)},
     {S(-20, -8), S(-6, -8), S(9, -8), S(34, -8)},
     {S(-20, -8), S(-6, -8), S(17, -8), S(54, -8)},
     {S(-20, -8), S(-6, -8), S(17, -8), S(34, -8)},
     {S(-20, -8), S(-6, -8), S(9, -8), S(14, -8)},
     {S(-20, -8), S(-6, -8), S(4, -8), S(14, -8)},
     {S(0, 0), S(0, 0), S(0, 0), S(0, 0)}},
    {// knight
     {S(-135, -104), S(-107, -79), S(-80, -55), S(-67, -42)},
     {S(-93, -79), S(-67, -55), S(-39, -30), S(-25, -17)},
     {S(-53, -55), S(-25, -30), S(1, -6), S(13, 5)},
     {S(-25, -42), S(1, -17), S(27, 5), S(41, 18)},
     {S(-11, -42), S(13, -17), S(41, 5), S(55, 18)},
     {S(-11, -55), S(13, -30), S(41, -6), S(55, 5)},
     {S(-53, -79), S(-25, -55), S(1, -30), S(13, -17)},
     {S(-193, -104), S(-67, -79), S(-39, -55), S(-25, -42)}},
    {// bishop
     {S(-40, -59), S(-40, -42), S(-35, -35), S(-30, -26)},
     {S(-17, -42), S(0, -26), S(-4, -18), S(0, -11)},
     {S(-13, -35), S(-4, -18), S(8, -11), S(4, -4)},
     {S(-8, -26), S(0, -11), S(4, -4), S(17, 4)},
     {S(-8, -26), S(0, -11), S(4, -4), S(17, 4)},
     {S(-13, -35), S(-4, -18), S(8, -11), S(4, -4)},
     {S(-17, -42), S(0, -26), S(-4, -18), S(0, -11)},
     {S(-17, -59), S(-17, -42), S(-13, -35), S(-8, -26)}},
    {// rook
     {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
     {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
     {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
     {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
     {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
     {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
     {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
     {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)}},
    {// queen
     {S(8, -80), S(8, -54), S(8, -42), S(8, -30)},
     {S(8, -54), S(8, -30), S(8, -18), S(8, -6)},
     {S(8, -42), S(8, -18), S(8, -6), S(8, 6)},
     {S(8, -30), S(8, -6), S(8, 6), S(8, 18)},
     {S(8, -30), S(8, -6), S(8, 6), S(8, 18)},
     {S(8, -42), S(8, -18), S(8, -6), S(8, 6)},
     {S(8, -54), S(8, -30), S(8, -18), S(8, -6)},
     {S(8, -80), S(8, -54), S(8, -42), S(8, -30)}},
    {// king
     {S(287, 18), S(311, 77), S(262, 105), S(214, 135)},
     {S(262, 77), S(287, 135), S(238, 165), S(190, 193)},
     {S(214, 105), S(238, 165), S(190, 193), S(142, 222)},
     {S(190, 135), S(214, 193), S(167, 222), S(119, 251)},
     {S(167, 135), S(190, 193), S(142, 222), S(94, 251)},
     {S(142, 105), S(167, 165), S(119, 193), S(69, 222)},
     {S(119, 77), S(142, 135), S(94, 165), S(46, 193)},
     {S(94, 18), S(119, 77), S(69, 105), S(21, 135)}},
};
#undef S

}  // namespace

// Types outside pawn to king score 0, which also keeps the index inside kBase; the square is not
// checked and must be 0 to 63. A knight on g1 (file 6) reads column 7 - 6 = 1, the same entry as
// b1.
Score PieceSquareBase(EnginePieceType t, EngineSquare s) {
  if (t < kPawn || t > kKing) return 0;
  const int file = FileOf(s);
  return kBase[t][RankOf(s)][file < 4 ? file : 7 - file];
}

void InitPieceSquareTable() {
  for (EnginePieceType t = kPawn; t <= kKing; ++t) {
    MidgameValue[t + 8] = MidgameValue[t];
    EndgameValue[t + 8] = EndgameValue[t];
    // Both halves add in one step because the scores are packed: a white pawn on d2 gets (198 +
    // 14, 258 - 8) = (212, 250).
    const Score v = PackScore(MidgameValue[t], EndgameValue[t]);
    for (EngineSquare s = 0; s < 64; ++s) {
      PieceSquareTable[kWhite][t][s] = v + PieceSquareBase(t, s);
      // Flipping the rank turns d2 (11) into d7 (51), so a black pawn there gets (-212, -250) and
      // equal set-ups cancel out.
      PieceSquareTable[kBlack][t][s ^ 56] = -PieceSquareTable[kWhite][t][s];
    }
  }
}
