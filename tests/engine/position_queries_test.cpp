// Pseudo-legality of any move value, static exchange values and draw tests.
#include "engine/piece_square_table.h"
#include "engine_test_support.h"

namespace {

using PositionQueriesTest = EngineTest;

TEST_F(PositionQueriesTest, ExchangeValues) {
  auto knight = Load("4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1");
  // The pawn wins a knight (817) and is then lost to the pawn on c6 (198).
  EXPECT_EQ(knight->ExchangeValue(MakeMove(kSqE4, kSqD5), 0), 817 - 198);
  auto pawn = Load("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1");
  // The queen takes a pawn (198) and is retaken by the c6 pawn, which costs 2521.
  EXPECT_EQ(pawn->ExchangeValue(MakeMove(kSqD1, kSqD5), 0), 198 - 2521);
  auto castle = Load("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  // The target square of a castling move holds the player's own rook, so it must count as 0 and
  // not as a capture.
  EXPECT_EQ(castle->ExchangeValue(MakeMove(kSqE1, kSqH1, kMoveCastling), 0), 0);
  // An undefended piece is simply won; a king may not recapture a defended square.
  EXPECT_EQ(Load("4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1")->ExchangeValue(MakeMove(kSqE4, kSqD5), 0), 817);
  // The king on e6 may retake because nothing backs up the queen. In the next line a rook on d1
  // guards d5, so the king has to leave the queen alone and White keeps the pawn.
  EXPECT_EQ(Load("8/8/4k3/3p4/8/3Q4/8/4K3 w - - 0 1")->ExchangeValue(MakeMove(kSqD3, kSqD5), 0), 198 - 2521);
  EXPECT_EQ(Load("8/8/4k3/3p4/8/3Q4/8/3RK3 w - - 0 1")->ExchangeValue(MakeMove(kSqD3, kSqD5), 0), 198);
  // A threshold marks the exchanges that end below it as lost.
  EXPECT_EQ(Load("8/8/4k3/3p4/8/3Q4/8/3RK3 w - - 0 1")->ExchangeValue(MakeMove(kSqD3, kSqD5), 200), -40336);
  // En passant wins a pawn.
  EXPECT_EQ(Load("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2")->ExchangeValue(MakeMove(kSqE5, kSqD6, kMoveEnPassant), 0),
            198);
  // Pieces behind the first attacker join in (rook battery against a defended pawn).
  auto battery = Load("3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1");
  // Rooks on d2 and d7 trade on d5 and the rooks behind them follow: 198 - 1270 + 1270 - 1270.
  // Stopping after the first recapture gives White the same total.
  EXPECT_EQ(battery->ExchangeValue(MakeMove(kSqD2, kSqD5), 0), 198 - 1270);
}

TEST_F(PositionQueriesTest, ExchangeSignShortcut) {
  auto pos = Load("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
  // A pawn taking a queen cannot lose material, so the answer is a plain 1 instead of the 2521
  // won. The queen taking a defended pawn below gets the full exchange value.
  EXPECT_EQ(pos->ExchangeSign(MakeMove(kSqE4, kSqD5)), 1);
  auto defended = Load("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1");
  EXPECT_EQ(defended->ExchangeSign(MakeMove(kSqD1, kSqD5)), 198 - 2521);
}

TEST_F(PositionQueriesTest, DrawByMaterialAndFiftyMoves) {
  EXPECT_TRUE(Load("4k3/8/8/8/8/8/8/4K3 w - - 0 1")->IsDraw());
  // A lone knight or bishop is too little to win with, but bishop and knight together, a rook or a
  // pawn keep the game alive.
  EXPECT_TRUE(Load("4k3/8/8/8/8/8/8/4KN2 w - - 0 1")->IsDraw());
  EXPECT_TRUE(Load("4k3/8/8/8/8/8/8/4KB2 w - - 0 1")->IsDraw());
  EXPECT_FALSE(Load("4k3/8/8/8/8/8/8/3BKN2 w - - 0 1")->IsDraw());
  EXPECT_FALSE(Load("4k3/8/8/8/8/8/8/4KR2 w - - 0 1")->IsDraw());
  EXPECT_FALSE(Load("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1")->IsDraw());
  EXPECT_TRUE(Load("4k3/8/8/8/8/8/8/R3K3 w - - 100 80")->IsDraw());
  // Mate on the hundredth half-move is still mate.
  EXPECT_FALSE(Load("R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80")->IsDraw());
  EXPECT_FALSE(Load("R5k1/5ppp/8/8/8/8/8/6K1 b - - 99 80")->IsDraw());
}

TEST_F(PositionQueriesTest, RepetitionFourPliesBack) {
  auto pos = Load("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  const EngineMove moves[] = {MakeMove(kSqA1, kSqA2), MakeMove(kSqE8, kSqD8), MakeMove(kSqA2, kSqA1),
                              MakeMove(kSqD8, kSqE8)};
  // One record per ply: each stays in use until its move is taken back, and the repetition test
  // needs the earlier ones. The fourth move restores the starting position, and that single
  // earlier occurrence already counts as a draw.
  EngineStateInfo states[4];
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(pos->IsDraw()) << i;
    pos->DoMove(moves[i], states[i]);
  }
  EXPECT_TRUE(pos->IsDraw());
  pos->UndoMove(moves[3]);
  EXPECT_FALSE(pos->IsDraw());
}

TEST_F(PositionQueriesTest, PseudoLegalRefusals) {
  auto start = Load(kStart);
  EXPECT_FALSE(start->IsPseudoLegal(kMoveNone));
  EXPECT_FALSE(start->IsPseudoLegal(kMoveNull));
  EXPECT_FALSE(start->IsPseudoLegal(MakeMove(kSqE3, kSqE4)));
  EXPECT_FALSE(start->IsPseudoLegal(MakeMove(kSqE7, kSqE5)));
  EXPECT_TRUE(start->IsPseudoLegal(MakeMove(kSqE2, kSqE4)));
  // A pawn reaching the last rank must carry a promotion, so the plain move is refused.
  EXPECT_FALSE(Load("4k3/P7/8/8/8/8/8/4K3 w - - 0 1")->IsPseudoLegal(MakeMove(kSqA7, kSqA8)));
  // Both the knight on f3 and the rook on h1 give check, so no move but one by the king can help.
  auto doubleCheck = Load("4k3/8/8/8/8/5n2/8/R3K2r w - - 0 1");
  EXPECT_FALSE(doubleCheck->IsPseudoLegal(MakeMove(kSqA1, kSqA2)));
}

// Pseudo-legal plus legal is exactly membership of the legal list, for every 16-bit value.
TEST_F(PositionQueriesTest, PseudoLegalAndLegalMatchTheLegalList) {
  const char* fens[] = {
      kStart,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
      "4k3/8/8/8/8/5n2/8/R3K2r w - - 0 1",
      "8/8/8/KPp4r/8/8/8/7k w - c6 0 2",
  };
  for (const char* fen : fens) {
    auto pos = Load(fen);
    const EngineMoveList legal(*pos);
    const Bitboard pinned = pos->PinnedOfColour(pos->sideToMove);
    // The loop also feeds in values that no generator would produce. IsPseudoLegal has to come
    // first, so that IsLegal is asked only about moves that fit the position.
    for (int m = 0; m < 65536; ++m) {
      const bool accepted = pos->IsPseudoLegal(m) && pos->IsLegal(m, pinned);
      ASSERT_EQ(accepted, legal.Contains(m)) << fen << " move " << m;
    }
  }
}

}  // namespace
