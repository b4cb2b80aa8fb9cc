// The position adapter: legal-move records, promotion by code, results, state pooling.
#include "game/position_adapter.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using stk::LegalMoveInfo;
using stk::PositionAdapter;

// Squares run from 0 to 63, so 64 means no square, and move 0 means no move.
bool IsEmpty(const LegalMoveInfo& m) {
  return m.move == 0 && m.from == 64 && m.to == 64 && m.captureSquare == 64 && m.promotionPiece == 0 &&
         !m.castleKingSide && !m.castleQueenSide && !m.isCapture && !m.isPromotion && !m.givesCheck &&
         !m.givesMate;
}

TEST(PositionAdapterTest, StartPositionEitherSide) {
  for (bool white : {true, false}) {
    PositionAdapter adapter(white);
    const auto moves = adapter.GetLegalMoves();
    ASSERT_EQ(moves.size(), 20u);
    int knightMoves = 0;
    // 1, 6, 57 and 62 are the knights' home squares, b1, g1, b8 and g8. Either side has 16 pawn
    // moves and 4 knight moves, 20 in all.
    for (const LegalMoveInfo& m : moves) knightMoves += (m.from == 1 || m.from == 6 || m.from == 57 || m.from == 62);
    EXPECT_EQ(knightMoves, 4);
    int result = -1;
    EXPECT_FALSE(adapter.GetGameResult(&result));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(adapter.InCheck());
  }
  PositionAdapter adapter(true);
  int board[64];
  adapter.GetBoard(board);
  // White's back rank from a1 to h1: 4 rook, 2 knight, 3 bishop, 5 queen, 6 king. A pawn is 1, and
  // black pieces have the same codes plus 8.
  const int back[8] = {4, 2, 3, 5, 6, 3, 2, 4};
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(board[s], back[s]);
    EXPECT_EQ(board[8 + s], 1);
    EXPECT_EQ(board[48 + s], 9);
    EXPECT_EQ(board[56 + s], back[s] + 8);
  }
  for (int s = 16; s < 48; ++s) EXPECT_EQ(board[s], 0);
  EXPECT_TRUE(IsEmpty(adapter.FindMove(12, 36)));  // e2-e5
  EXPECT_FALSE(adapter.IsLegal(12, 36));
  EXPECT_TRUE(adapter.IsLegal(12, 28));
}

TEST(PositionAdapterTest, PromotionByCode) {
  PositionAdapter adapter(true);
  adapter.SetFen("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  // a7-a8: the queen wins; the knight only when asked by the mover's code.
  const LegalMoveInfo queen = adapter.FindMove(48, 56);
  EXPECT_TRUE(queen.isPromotion);
  EXPECT_EQ(queen.promotionPiece, 5);
  EXPECT_FALSE(queen.isCapture);
  LegalMoveInfo knight;
  ASSERT_TRUE(adapter.FindPromotionMove(48, 56, 2, &knight));
  EXPECT_EQ(knight.promotionPiece, 2);
  LegalMoveInfo untouched;
  // 10 is the black knight. A code of the wrong side finds nothing and leaves the output record as
  // it was.
  EXPECT_FALSE(adapter.FindPromotionMove(48, 56, 10, &untouched));
  EXPECT_TRUE(IsEmpty(untouched));
  // a7xb8 captures and promotes.
  const LegalMoveInfo capture = adapter.FindMove(48, 57);
  EXPECT_TRUE(capture.isCapture && capture.isPromotion);
  EXPECT_EQ(capture.captureSquare, 57);
  // The new queen on b8 checks the king on e8 along the empty c8 and d8.
  EXPECT_TRUE(capture.givesCheck);
  // Black promotes with black codes.
  adapter.SetFen("4k3/8/8/8/8/8/p7/4K3 b - - 0 1");
  // The default is the queen again, in black's code: 5 + 8 = 13.
  EXPECT_EQ(adapter.FindMove(8, 0).promotionPiece, 13);
  // 12 is the black rook. The output record is optional: null only asks whether the move exists.
  EXPECT_TRUE(adapter.FindPromotionMove(8, 0, 12, nullptr));
}

TEST(PositionAdapterTest, CastlingAndEnPassantRecords) {
  PositionAdapter adapter(true);
  adapter.SetFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  // Castling is addressed as the king moving onto its own rook's square, e1 to h1 (4 to 7) or e1
  // to a1 (4 to 0). It still must not be recorded as a capture.
  const LegalMoveInfo kingSide = adapter.FindMove(4, 7);
  EXPECT_TRUE(kingSide.castleKingSide);
  EXPECT_FALSE(kingSide.castleQueenSide || kingSide.isCapture);
  EXPECT_EQ(kingSide.captureSquare, 64);
  const LegalMoveInfo queenSide = adapter.FindMove(4, 0);
  EXPECT_TRUE(queenSide.castleQueenSide);
  EXPECT_FALSE(queenSide.castleKingSide || queenSide.isCapture);

  adapter.SetFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
  const LegalMoveInfo ep = adapter.FindMove(36, 43);
  EXPECT_TRUE(ep.isCapture);
  // The pawn goes from e5 to d6 (43), but the captured one stands on d5 (35), so captureSquare
  // differs from the target square.
  EXPECT_EQ(ep.captureSquare, 35);
  adapter.SetFen("4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 2");
  EXPECT_EQ(adapter.FindMove(28, 19).captureSquare, 27);
}

TEST(PositionAdapterTest, MatesAndStalemate) {
  // Fool's mate: black mates white.
  PositionAdapter adapter(true);
  // f2-f3, e7-e5, g2-g4; the queen then mates from d8 (59) to h4 (31).
  for (auto [from, to] : {std::pair{13, 21}, {52, 36}, {14, 30}}) adapter.DoMove(adapter.FindMove(from, to).move);
  const LegalMoveInfo mate = adapter.FindMove(59, 31);
  EXPECT_TRUE(mate.givesCheck);
  EXPECT_TRUE(mate.givesMate);
  EXPECT_FALSE(adapter.FindMove(61, 52).givesCheck);
  EXPECT_EQ(adapter.DoMove(mate.move).move, mate.move);
  EXPECT_TRUE(adapter.InCheck());
  int result = 0;
  EXPECT_TRUE(adapter.GetGameResult(&result));
  // Result codes: 0 while the game goes on, 1 when white has won, 2 when black has won, 3 for a
  // draw.
  EXPECT_EQ(result, 2);

  // Ra1-a8 mates on the back rank, since the king's own pawns block its way out.
  adapter.SetFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  adapter.DoMove(adapter.FindMove(0, 56).move);
  EXPECT_TRUE(adapter.GetGameResult(&result));
  EXPECT_EQ(result, 1);

  // Stalemate: the king on h8 is not attacked but has no square to go to.
  adapter.SetFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_TRUE(adapter.GetGameResult(nullptr));
  EXPECT_TRUE(adapter.GetGameResult(&result));
  EXPECT_EQ(result, 3);
}

TEST(PositionAdapterTest, EmptyMovePlaysNothingAndStatesAreReused) {
  PositionAdapter adapter(true);
  EXPECT_EQ(adapter.GetLegalMoves().size(), 20u);
  EXPECT_TRUE(IsEmpty(adapter.DoMove(0)));
  EXPECT_TRUE(IsEmpty(adapter.DoMove(65)));
  EXPECT_EQ(adapter.GetLegalMoves().size(), 20u);
  int board[64];
  adapter.GetBoard(board);
  EXPECT_EQ(board[12], 1);

  const int line[][2] = {{12, 28}, {52, 36}, {6, 21}, {57, 42}, {5, 26}, {62, 45}, {11, 19}, {51, 43}};
  auto play = [&] {
    for (const auto& m : line) {
      const LegalMoveInfo info = adapter.FindMove(m[0], m[1]);
      // A failed ASSERT leaves only this lambda, not the whole test.
      ASSERT_NE(info.move, 0) << m[0] << "-" << m[1];
      adapter.DoMove(info.move);
    }
  };
  play();
  const size_t made = adapter.PooledStates();
  EXPECT_GE(made, 8u);
  for (int round = 0; round < 3; ++round) {
    adapter.Reset(true);
    play();
  }
  // Reset gives the states back to the pool. If it did not, three more rounds of eight moves would
  // make the count grow.
  EXPECT_EQ(adapter.PooledStates(), made);
  adapter.Reset(false);
  EXPECT_EQ(adapter.GetLegalMoves().front().from, 48);  // a7-a6 first: black to move
}

// The pool grows by five at a time, and only when no object is free.
TEST(ObjectPoolTest, GrowsByItsCountAndReusesReleased) {
  stk::ObjectPool<int> pool(5, true);
  int* a = pool.Acquire();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(*a, 0);
  EXPECT_EQ(pool.Size(), 5u);
  std::vector<int*> taken{a};
  for (int i = 0; i < 4; ++i) taken.push_back(pool.Acquire());
  EXPECT_EQ(pool.Size(), 5u);
  taken.push_back(pool.Acquire());
  EXPECT_EQ(pool.Size(), 10u);
  for (int i = 0; i < 4; ++i) taken.push_back(pool.Acquire());
  // Ten different addresses: nothing is handed out twice, even across the growth.
  EXPECT_EQ(std::set<int*>(taken.begin(), taken.end()).size(), 10u);
  EXPECT_TRUE(pool.Release(taken[2]));
  EXPECT_EQ(pool.Acquire(), taken[2]);
  EXPECT_FALSE(pool.Release(nullptr));
  int outside = 0;
  // A pointer the pool did not make is refused and does not enter it.
  EXPECT_FALSE(pool.Release(&outside));
  EXPECT_EQ(pool.Size(), 10u);
}

}  // namespace
