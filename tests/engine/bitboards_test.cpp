// Attack tables and bit operations.
#include "engine/bitboards.h"

#include "engine/engine_random.h"
#include "engine_test_support.h"

namespace {

class BitboardsTest : public EngineTest {
 protected:
  // Independent ray walk: what a slider on s attacks through the occupancy.
  static Bitboard SlowAttacks(EngineSquare s, Bitboard occupied, bool rook) {
    static const int kRook[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static const int kBishop[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    Bitboard result = 0;
    // Both arrays have the same type, so the conditional yields the array itself and the range-for
    // can walk its four {file step, rank step} pairs.
    for (const auto& d : rook ? kRook : kBishop) {
      // Starts one step away from s, so the slider's own square is never in the result.
      int f = FileOf(s) + d[0], r = RankOf(s) + d[1];
      while (f >= 0 && f < 8 && r >= 0 && r < 8) {
        result |= 1ULL << MakeSquare(f, r);
        // Tested after the square is added: the first occupied square counts as attacked, whatever
        // stands there, and the ray ends on it.
        if (occupied & (1ULL << MakeSquare(f, r))) break;
        f += d[0];
        r += d[1];
      }
    }
    return result;
  }

  static Bitboard Set(std::initializer_list<EngineSquare> squares) {
    Bitboard b = 0;
    for (EngineSquare s : squares) b |= SquareMask[s];
    return b;
  }
};

TEST_F(BitboardsTest, RandomSequenceAndFirstDraw) {
  // Pins the generator's output for a fixed seed, so a change to its seeding or algorithm shows up
  // here.
  EngineRandom rng(73);
  EXPECT_EQ(rng.Next(), 0xA23F7E2075FC0663ULL);
}

TEST_F(BitboardsTest, MagicMasksAndTableSizes) {
  // The mask leaves out the last square of each ray, since a piece there cannot shorten the
  // attack: a2..a7 and b1..g1 make 12. The shift is 32 minus that count, here 20, and 22 for the
  // 10 squares of e4.
  EXPECT_EQ(CountBits(RookMask[kSqA1]), 12);
  EXPECT_EQ(RookShift[kSqA1], 20);
  EXPECT_EQ(CountBits(RookMask[kSqH8]), 12);
  EXPECT_EQ(CountBits(RookMask[kSqE4]), 10);
  EXPECT_EQ(RookShift[kSqE4], 22);
  EXPECT_EQ(CountBits(BishopMask[kSqA1]), 6);
  EXPECT_EQ(CountBits(BishopMask[kSqE4]), 9);
  EXPECT_EQ(BishopShift[kSqE4], 23);
  // A square's block holds one entry for each subset of its mask, 4096 for the 12 bits of h8. The
  // block of square 63 must end exactly at the end of the table, so a wrong mask or size constant
  // fails here.
  EXPECT_EQ(RookAttackBlock[63] + (1 << CountBits(RookMask[63])), RookAttackTable + kRookAttackTableSize);
  EXPECT_EQ(BishopAttackBlock[63] + (1 << CountBits(BishopMask[63])),
            BishopAttackTable + kBishopAttackTableSize);
}

TEST_F(BitboardsTest, SliderLookupsMatchRayWalkForRandomOccupancies) {
  EngineRandom rng(11);
  for (EngineSquare s = 0; s < 64; ++s)
    for (int i = 0; i < 300; ++i) {
      // ANDing two draws sets each bit with a chance of one in four, about 16 occupied squares, so
      // both short and long rays occur.
      const Bitboard occupied = rng.Next() & rng.Next();
      ASSERT_EQ(RookAttacks(s, occupied), SlowAttacks(s, occupied, true)) << s;
      ASSERT_EQ(BishopAttacks(s, occupied), SlowAttacks(s, occupied, false)) << s;
    }
  // The blockers on a4 and d1 are included, the squares behind them are not.
  EXPECT_EQ(RookAttacks(kSqA1, Set({kSqA4, kSqD1})), Set({kSqA2, kSqA3, kSqA4, kSqB1, kSqC1, kSqD1}));
  EXPECT_EQ(SliderReach[kQueen][kSqD4], SliderReach[kRook][kSqD4] | SliderReach[kBishop][kSqD4]);
}

TEST_F(BitboardsTest, LeaperAttacks) {
  // Edge files show that attacks do not wrap round the board: a pawn on a2 attacks b3 alone.
  EXPECT_EQ(LeaperAttacks[MakePiece(kWhite, kPawn)][kSqA2], Set({kSqB3}));
  EXPECT_EQ(LeaperAttacks[MakePiece(kBlack, kPawn)][kSqH7], Set({kSqG6}));
  EXPECT_EQ(LeaperAttacks[MakePiece(kWhite, kKnight)][kSqA1], Set({kSqB3, kSqC2}));
  EXPECT_EQ(LeaperAttacks[MakePiece(kBlack, kKing)][kSqH8], Set({kSqG8, kSqG7, kSqH7}));
  // Sliders have empty entries in this table because their attacks depend on the occupancy.
  EXPECT_EQ(LeaperAttacks[MakePiece(kWhite, kRook)][kSqD4], 0u);
  EXPECT_EQ(PieceAttacks(MakePiece(kWhite, kPawn), kSqE4, 0), Set({kSqD5, kSqF5}));
}

TEST_F(BitboardsTest, LinesAndBetween) {
  EXPECT_EQ(SquaresBetween[kSqA1][kSqH8], Set({kSqB2, kSqC3, kSqD4, kSqE5, kSqF6, kSqG7}));
  // Squares that share no rank, file or diagonal have nothing between them.
  EXPECT_EQ(SquaresBetween[kSqA1][kSqB3], 0u);
  EXPECT_EQ(SquaresBetween[kSqA1][kSqA1], 0u);
  // Unlike SquaresBetween, the line includes both given squares and runs on to the edges of the
  // board.
  EXPECT_EQ(LineThrough[kSqC3][kSqE5], Set({kSqA1, kSqB2, kSqC3, kSqD4, kSqE5, kSqF6, kSqG7, kSqH8}));
  EXPECT_EQ(LineThrough[kSqA1][kSqA1], 0u);
  EXPECT_EQ(LineThrough[kSqB1][kSqB5], FileMask[1]);
  EXPECT_TRUE(Aligned(kSqA1, kSqC3, kSqH8));
  EXPECT_FALSE(Aligned(kSqA1, kSqC3, kSqH7));
}

TEST_F(BitboardsTest, PawnMasksAndDistances) {
  EXPECT_EQ(RanksAheadMask[kWhite][7], 0u);
  EXPECT_EQ(RanksAheadMask[kBlack][0], 0u);
  EXPECT_EQ(RanksAheadMask[kWhite][0], ~RankMask[0]);
  // Indices count from 0, so e4 is file 4, rank 3; the zone covers files d to f on every rank
  // ahead of it.
  EXPECT_EQ(FreePawnZone[kWhite][kSqE4],
            (FileMask[3] | FileMask[4] | FileMask[5]) & (RankMask[4] | RankMask[5] | RankMask[6] | RankMask[7]));
  EXPECT_EQ(FileAheadMask[kBlack][kSqE4], Set({kSqE3, kSqE2, kSqE1}));
  EXPECT_EQ(NeighbourFilesMask[0], FileMask[1]);
  EXPECT_EQ(ChebyshevDistance[kSqA1][kSqH8], 7);
  // Index 0 holds the squares at distance 1. The greatest distance is 7, at index 6, which leaves
  // index 7 empty.
  EXPECT_EQ(DistanceRing[kSqA1][0], Set({kSqA2, kSqB1, kSqB2}));
  EXPECT_EQ(DistanceRing[kSqA1][7], 0u);
}

TEST_F(BitboardsTest, BitScansAgreeWithTableMethods) {
  EXPECT_EQ(HighestSquareByTable(1), 0);
  EXPECT_EQ(HighestSquareByTable(SquareMask[kSqH8]), 63);
  // Bytes 0 and 1 both give 0, so this table alone cannot tell an empty byte from one with its
  // lowest bit set.
  EXPECT_EQ(HighBitOfByte[0], 0);
  EXPECT_EQ(HighBitOfByte[1], 0);
  EXPECT_EQ(HighBitOfByte[3], 1);
  EXPECT_EQ(HighBitOfByte[255], 7);
  for (EngineSquare s = 0; s < 64; ++s) {
    EXPECT_EQ(LowestSquareByTable(SquareMask[s]), s);
    EXPECT_EQ(HighestSquareByTable(SquareMask[s]), s);
  }
  EngineRandom rng(5);
  for (int i = 0; i < 2000; ++i) {
    Bitboard b = rng.Next();
    // Odd rounds keep about one bit in eight, some 8 squares, so the CountBitsMax15 branch below
    // is reached regularly.
    if (i % 2) b &= rng.Next() & rng.Next();
    // An empty board has no lowest or highest square to compare.
    if (!b) continue;
    ASSERT_EQ(LowestSquare(b), LowestSquareByTable(b));
    ASSERT_EQ(HighestSquare(b), HighestSquareByTable(b));
    ASSERT_EQ(CountBits(b), CountBitsByHalves(b));
    if (CountBits(b) <= 15) {
      ASSERT_EQ(CountBitsMax15(b), CountBitsMax15ByHalves(b));
    }
    // PopLowestSquare clears the bit it returns, so it works on a copy: 1100 in binary returns 2
    // and leaves 1000.
    Bitboard copy = b;
    ASSERT_EQ(PopLowestSquare(copy), LowestSquare(b));
    ASSERT_EQ(copy, b & (b - 1));
    ASSERT_EQ(MoreThanOne(b), CountBits(b) > 1);
  }
}

}  // namespace
