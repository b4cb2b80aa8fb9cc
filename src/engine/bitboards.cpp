/*
 * Fills the lookup tables for board geometry and piece attacks, and offers bit scans and bit
 * counts on 64-bit boards. InitBitboards must run before the tables or the two table-driven scans
 * are used. Its steps depend on each other: square, file and rank masks come first, then
 * distances, which the ray walk and the step attacks need to detect wrapping, then the magic
 * search, whose slider tables finally give the reach, between and line sets. The tables are
 * globals that start at zero, so several are built with |= and pairs that are never set stay
 * empty.
 */
#include "engine/bitboards.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/engine_random.h"

int HighBitOfByte[256];
EngineSquare LowBitIndex[64];
Bitboard SquareMask[64];
Bitboard FileMask[8];
Bitboard RankMask[8];
Bitboard NeighbourFilesMask[8];
Bitboard RanksAheadMask[2][8];
Bitboard FileAheadMask[2][64];
Bitboard PawnAttackZone[2][64];
Bitboard FreePawnZone[2][64];
int32_t ChebyshevDistance[64][64];
// The second index is the distance minus one: entry 0 holds the adjacent squares, and entry 7
// stays empty because no distance exceeds 7.
Bitboard DistanceRing[64][8];
Bitboard LeaperAttacks[16][64];
Bitboard SliderReach[8][64];
Bitboard SquaresBetween[64][64];
Bitboard LineThrough[64][64];

Bitboard RookMask[64];
Bitboard BishopMask[64];
uint64_t RookMagic[64];
uint64_t BishopMagic[64];
int32_t RookShift[64];
int32_t BishopShift[64];
Bitboard* RookAttackBlock[64];
Bitboard* BishopAttackBlock[64];
Bitboard RookAttackTable[kRookAttackTableSize];
Bitboard BishopAttackTable[kBishopAttackTableSize];

namespace {

constexpr uint32_t kLowBitMultiplier = 0x783A9B23;
constexpr int kMagicRotations[8] = {0xC77, 0x888, 0x51E, 0xE22, 0x82B, 0x51C, 0x994, 0xF9C};

// The xor keeps the lowest set bit and the bits below it, so the slot depends on that bit alone: 8
// and 24 both give 0xF. The top six bits of the product give a slot from 0 to 63.
uint32_t FoldToLowBitSlot(Bitboard b) {
  const Bitboard x = b ^ (b - 1);
  const uint32_t fold = static_cast<uint32_t>(x) ^ static_cast<uint32_t>(x >> 32);
  return (fold * kLowBitMultiplier) >> 26;
}

Bitboard SlidingAttack(const int directions[4], EngineSquare s, Bitboard occupied) {
  Bitboard attack = 0;
  for (int i = 0; i < 4; ++i) {
    // A step that wraps round the board edge lands far away: from square 7, +1 gives 8, at
    // distance 7, which ends the ray. IsOnBoard must be tested first, as it guards the table
    // index.
    for (int next = s + directions[i];
         IsOnBoard(next) && ChebyshevDistance[next][next - directions[i]] == 1;
         next += directions[i]) {
      attack |= SquareMask[next];
      // The blocker's own square is already in the set, so an occupied square counts as attacked
      // whatever stands on it.
      if (occupied & SquareMask[next]) break;
    }
  }
  return attack;
}

// Zero is handled apart because a shift by 64 is undefined.
uint64_t RotateRight(uint64_t x, int k) { return k == 0 ? x : (x >> k) | (x << (64 - k)); }

uint64_t SparseRandom(EngineRandom& rng, int rotations) {
  const int s1 = rotations & 63;
  const int s2 = (rotations >> 6) & 63;
  // Drawn in its own statement so that the order of the generator calls is fixed; only this value
  // gets both rotations.
  const uint64_t first = rng.Next();
  uint64_t m = RotateRight(first, s1) & rng.Next();
  m = RotateRight(m, s2);
  return m & rng.Next();
}

void FindMagics(Bitboard table[], Bitboard* blocks[], uint64_t magics[], Bitboard masks[],
                int32_t shifts[], const int directions[4]) {
  EngineRandom rng(73);
  std::vector<Bitboard> occupancy(4096);
  std::vector<Bitboard> reference(4096);
  blocks[0] = table;
  for (EngineSquare s = 0; s < 64; ++s) {
    // A piece on an edge square cannot change the attack set, since the ray ends there anyway.
    // Edges the slider itself stands on are kept out of this exclusion.
    const Bitboard edges = ((RankMask[0] | RankMask[7]) & ~RankMask[RankOf(s)]) |
                           ((FileMask[0] | FileMask[7]) & ~FileMask[FileOf(s)]);
    masks[s] = SlidingAttack(directions, s, 0) & ~edges;
    // A rook on square 0 has 12 relevant squares, hence shift 20 and 4096 entries, which is also
    // the size of the two work vectors.
    shifts[s] = 32 - CountBitsMax15ByHalves(masks[s]);

    int size = 0;
    Bitboard b = 0;
    do {
      occupancy[size] = b;
      reference[size] = SlidingAttack(directions, s, b);
      ++size;
      // Steps through each subset of the mask and returns to 0 after the last: mask 5 gives 0, 1,
      // 4, 5.
      b = (b - masks[s]) & masks[s];
    } while (b);
    // Blocks are packed end to end, so the shared table must hold the sum of the subset counts.
    if (s < 63) blocks[s + 1] = blocks[s] + size;

    Bitboard* block = blocks[s];
    for (;;) {
      do {
        // Candidates whose product with the mask has fewer than six bits set in the top byte are
        // rejected before the costly trial.
        magics[s] = SparseRandom(rng, kMagicRotations[RankOf(s)]);
      } while (CountBitsMax15ByHalves((magics[s] * masks[s]) >> 56) < 6);
      for (int i = 0; i < size; ++i) block[i] = 0;
      int i = 0;
      for (; i < size; ++i) {
        Bitboard& entry = block[MagicIndex(occupancy[i], masks[s], magics[s], shifts[s])];
        // Zero can mean "unused" because a slider attacks at least one square from anywhere. Two
        // occupancies may share an entry if their attacks are equal; otherwise a new magic is
        // tried on a cleared block.
        if (entry && entry != reference[i]) break;
        entry = reference[i];
      }
      if (i == size) break;
    }
  }
}

}  // namespace

// An empty board gives 63, as it folds to the same slot as bit 63.
EngineSquare LowestSquareByTable(Bitboard b) { return LowBitIndex[FoldToLowBitSlot(b)]; }

// Halves the search until one byte is left: for bit 43 it adds 32, then 8, then looks up byte 8
// for 3. An empty board gives 0, the same as square 0.
EngineSquare HighestSquareByTable(Bitboard b) {
  const uint32_t high = static_cast<uint32_t>(b >> 32);
  uint32_t x = high ? high : static_cast<uint32_t>(b);
  int result = high ? 32 : 0;
  if (x > 0xFFFF) {
    x >>= 16;
    result += 16;
  }
  if (x > 0xFF) {
    x >>= 8;
    result += 8;
  }
  return result + HighBitOfByte[x];
}

namespace {

// Per 32-bit half: the number of set bits of each nibble.
void NibbleSums(Bitboard b, uint32_t* low, uint32_t* high) {
  uint32_t v = static_cast<uint32_t>(b);
  uint32_t w = static_cast<uint32_t>(b >> 32);
  // Leaves in each bit pair its own count: 3 becomes 3 - 1 = 2.
  v -= (v >> 1) & 0x55555555;
  w -= (w >> 1) & 0x55555555;
  *low = (v & 0x33333333) + ((v >> 2) & 0x33333333);
  *high = (w & 0x33333333) + ((w >> 2) & 0x33333333);
}

}  // namespace

int CountBitsByHalves(Bitboard b) {
  uint32_t v, w;
  NibbleSums(b, &v, &w);
  v = (v + (v >> 4)) & 0x0F0F0F0F;
  w = (w + (w >> 4)) & 0x0F0F0F0F;
  // The multiplication adds the four byte counts into the top byte, which has room for the maximum
  // of 64.
  return static_cast<int>(((v + w) * 0x01010101) >> 24);
}

// Sums the nibbles straight into the top four bits, saving a step, so the result holds only for
// boards with at most 15 bits set.
int CountBitsMax15ByHalves(Bitboard b) {
  uint32_t v, w;
  NibbleSums(b, &v, &w);
  return static_cast<int>(((v + w) * 0x11111111) >> 28);
}

void InitBitboards() {
  for (int i = 0, k = 0; i < 8; ++i)
    while (k < (2 << i)) HighBitOfByte[k++] = i;

  for (EngineSquare s = 0; s < 64; ++s) SquareMask[s] = 1ULL << s;
  for (EngineSquare s = 0; s < 64; ++s) LowBitIndex[FoldToLowBitSlot(SquareMask[s])] = s;

  for (int f = 0; f < 8; ++f) FileMask[f] = 0x0101010101010101ULL << f;
  for (int r = 0; r < 8; ++r) RankMask[r] = 0xFFULL << (8 * r);
  for (int f = 0; f < 8; ++f)
    NeighbourFilesMask[f] = (f > 0 ? FileMask[f - 1] : 0) | (f < 7 ? FileMask[f + 1] : 0);

  RanksAheadMask[kBlack][0] = 0;
  for (int r = 1; r < 8; ++r) {
    RanksAheadMask[kBlack][r] = RanksAheadMask[kBlack][r - 1] | RankMask[r - 1];
    // Black's ranks ahead of r are 0 to r - 1, so the complement is what lies ahead of r - 1 for
    // White: r = 3 gives ranks 3 to 7 for rank 2.
    RanksAheadMask[kWhite][r - 1] = ~RanksAheadMask[kBlack][r];
  }
  RanksAheadMask[kWhite][7] = 0;

  for (EngineColour c = kWhite; c <= kBlack; ++c)
    for (EngineSquare s = 0; s < 64; ++s) {
      FileAheadMask[c][s] = RanksAheadMask[c][RankOf(s)] & FileMask[FileOf(s)];
      PawnAttackZone[c][s] = RanksAheadMask[c][RankOf(s)] & NeighbourFilesMask[FileOf(s)];
      FreePawnZone[c][s] = FileAheadMask[c][s] | PawnAttackZone[c][s];
    }

  for (EngineSquare s1 = 0; s1 < 64; ++s1)
    for (EngineSquare s2 = 0; s2 < 64; ++s2) {
      const int d = std::max(std::abs(FileOf(s1) - FileOf(s2)), std::abs(RankOf(s1) - RankOf(s2)));
      ChebyshevDistance[s1][s2] = d;
      if (s1 != s2) DistanceRing[s1][d - 1] |= SquareMask[s2];
    }

  // Steps by piece type from White's side, ended by 0; types with an empty row get no entries
  // here.
  static const int kSteps[7][9] = {
      {0},
      {7, 9, 0},
      {17, 15, 10, 6, -6, -10, -15, -17, 0},
      {0},
      {0},
      {0},
      {9, 7, -7, -9, 8, 1, -1, -8, 0},
  };
  for (EngineColour c = kWhite; c <= kBlack; ++c)
    for (EnginePieceType t = kPawn; t <= kKing; ++t)
      for (EngineSquare s = 0; s < 64; ++s)
        for (int k = 0; kSteps[t][k]; ++k) {
          const int to = s + (c == kWhite ? kSteps[t][k] : -kSteps[t][k]);
          // Real steps cover a distance of at most 2, so a larger one means the step wrapped: 7 +
          // 9 = 16 is at distance 7.
          if (IsOnBoard(to) && ChebyshevDistance[s][to] < 3)
            LeaperAttacks[MakePiece(c, t)][s] |= SquareMask[to];
        }

  static const int kRookDirections[4] = {8, 1, -8, -1};
  static const int kBishopDirections[4] = {9, -7, -9, 7};
  FindMagics(RookAttackTable, RookAttackBlock, RookMagic, RookMask, RookShift, kRookDirections);
  FindMagics(BishopAttackTable, BishopAttackBlock, BishopMagic, BishopMask, BishopShift,
             kBishopDirections);

  for (EngineSquare s = 0; s < 64; ++s) {
    SliderReach[kBishop][s] = BishopAttacks(s, 0);
    SliderReach[kRook][s] = RookAttacks(s, 0);
    SliderReach[kQueen][s] = SliderReach[kBishop][s] | SliderReach[kRook][s];
  }

  for (EngineSquare s1 = 0; s1 < 64; ++s1)
    for (EngineSquare s2 = 0; s2 < 64; ++s2) {
      // A square is not in its own reach, so this also keeps the division below from dividing by
      // zero.
      if (!(SliderReach[kQueen][s1] & SquareMask[s2])) continue;
      // From 0 to 27 the distance is 3 and the step 9, so 9 and 18 lie between.
      const int step = (s2 - s1) / ChebyshevDistance[s1][s2];
      for (int s = s1 + step; s != s2; s += step) SquaresBetween[s1][s2] |= SquareMask[s];
      // Only the slider type that joins the two squares is used; intersecting queen reaches would
      // add squares off the line. Neither reach contains its own origin, so both ends are added
      // back.
      const EnginePieceType t = (SliderReach[kBishop][s1] & SquareMask[s2]) ? kBishop : kRook;
      LineThrough[s1][s2] =
          (SliderReach[t][s1] & SliderReach[t][s2]) | SquareMask[s1] | SquareMask[s2];
    }
}
