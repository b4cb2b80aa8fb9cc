// Square sets and the read-only attack tables every other engine file looks squares up in.
// InitBitboards fills them once per process; afterwards they are only read.
#pragma once

#include "engine/engine_types.h"

extern int HighBitOfByte[256];
extern EngineSquare LowBitIndex[64];
extern Bitboard SquareMask[64];
extern Bitboard FileMask[8];
extern Bitboard RankMask[8];
extern Bitboard NeighbourFilesMask[8];
extern Bitboard RanksAheadMask[2][8];
extern Bitboard FileAheadMask[2][64];
extern Bitboard PawnAttackZone[2][64];
extern Bitboard FreePawnZone[2][64];
extern int32_t ChebyshevDistance[64][64];
extern Bitboard DistanceRing[64][8];
extern Bitboard LeaperAttacks[16][64];
extern Bitboard SliderReach[8][64];
extern Bitboard SquaresBetween[64][64];
extern Bitboard LineThrough[64][64];

extern Bitboard RookMask[64];
extern Bitboard BishopMask[64];
extern uint64_t RookMagic[64];
extern uint64_t BishopMagic[64];
extern int32_t RookShift[64];
extern int32_t BishopShift[64];
extern Bitboard* RookAttackBlock[64];
extern Bitboard* BishopAttackBlock[64];

constexpr int kRookAttackTableSize = 102400;
constexpr int kBishopAttackTableSize = 5248;
extern Bitboard RookAttackTable[kRookAttackTableSize];
extern Bitboard BishopAttackTable[kBishopAttackTableSize];

void InitBitboards();

// The index needs only 32-bit multiplications; the magics found at start-up depend on it.
inline uint32_t MagicIndex(Bitboard occupied, Bitboard mask, uint64_t magic, int shift) {
  const Bitboard m = occupied & mask;
  return (static_cast<uint32_t>(m) * static_cast<uint32_t>(magic) ^
          static_cast<uint32_t>(m >> 32) * static_cast<uint32_t>(magic >> 32)) >>
         shift;
}

inline Bitboard RookAttacks(EngineSquare s, Bitboard occupied) {
  return RookAttackBlock[s][MagicIndex(occupied, RookMask[s], RookMagic[s], RookShift[s])];
}

inline Bitboard BishopAttacks(EngineSquare s, Bitboard occupied) {
  return BishopAttackBlock[s][MagicIndex(occupied, BishopMask[s], BishopMagic[s], BishopShift[s])];
}

inline Bitboard QueenAttacks(EngineSquare s, Bitboard occupied) {
  return RookAttacks(s, occupied) | BishopAttacks(s, occupied);
}

inline Bitboard PieceAttacks(EnginePiece code, EngineSquare s, Bitboard occupied) {
  switch (TypeOf(code)) {
    case kBishop: return BishopAttacks(s, occupied);
    case kRook: return RookAttacks(s, occupied);
    case kQueen: return QueenAttacks(s, occupied);
    default: return LeaperAttacks[code][s];
  }
}

// The bit scans use the processor's instructions; they agree with the table methods that
// InitBitboards builds (LowBitIndex, HighBitOfByte).
inline EngineSquare LowestSquare(Bitboard b) { return __builtin_ctzll(b); }
inline EngineSquare HighestSquare(Bitboard b) { return 63 - __builtin_clzll(b); }
inline EngineSquare PopLowestSquare(Bitboard& b) {
  const EngineSquare s = LowestSquare(b);
  b &= b - 1;
  return s;
}
inline int CountBits(Bitboard b) { return __builtin_popcountll(b); }
inline int CountBitsMax15(Bitboard b) { return __builtin_popcountll(b); }
inline bool MoreThanOne(Bitboard b) { return (b & (b - 1)) != 0; }

// The table methods themselves, kept for checking the instructions against them.
EngineSquare LowestSquareByTable(Bitboard b);
EngineSquare HighestSquareByTable(Bitboard b);
int CountBitsByHalves(Bitboard b);
int CountBitsMax15ByHalves(Bitboard b);

inline bool Aligned(EngineSquare a, EngineSquare b, EngineSquare c) {
  return (LineThrough[a][b] & SquareMask[c]) != 0;
}

// Shifts a set one step in a direction, dropping what would wrap around a side file.
template <int Delta>
constexpr Bitboard ShiftBy(Bitboard b) {
  constexpr Bitboard kNotFileA = ~0x0101010101010101ULL;
  constexpr Bitboard kNotFileH = ~0x8080808080808080ULL;
  return Delta == 8    ? b << 8
         : Delta == -8 ? b >> 8
         : Delta == 9  ? (b & kNotFileH) << 9
         : Delta == 7  ? (b & kNotFileA) << 7
         : Delta == -7 ? (b & kNotFileH) >> 7
         : Delta == -9 ? (b & kNotFileA) >> 9
                       : 0;
}
