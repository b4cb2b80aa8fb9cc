// Move generation and move making against the public node counts of the standard test
// positions, with every incrementally kept value checked against a from-scratch computation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_startup.h"
#include "engine/move_generation.h"
#include "engine/perft.h"

namespace {

struct PerftCase {
  const char* name;
  const char* fen;
  std::vector<uint64_t> counts;  // depth 1, 2, ...
  bool chess960 = false;
};

const PerftCase kCases[] = {
    {"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281}},
    {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     {48, 2039, 97862, 4085603}},
    {"Position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238}},
    {"Position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
     {6, 264, 9467, 422333}},
    {"Position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
     {44, 1486, 62379, 2103487}},
    {"Position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
     {46, 2079, 89890, 3894594}},
    // Chess960 castling: king and rook on other files, squares shared by both moves.
    {"Chess960A", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
     {21, 528, 12189, 326672}, true},
    {"Chess960B", "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
     {21, 807, 18002, 667366}, true},
};

class PerftTest : public ::testing::TestWithParam<PerftCase> {
 protected:
  static void SetUpTestSuite() { StartEngineOnce(); }

  // Walks the tree like Perft, but at every node compares the kept keys, material, scores and
  // checkers with values computed from scratch, and after every take-back the whole position
  // and its state record with the snapshot taken before the move.
  uint64_t CheckedPerft(EnginePosition& pos, int depth) {
    ExpectConsistent(pos);
    if (HasFatalFailure()) return 0;
    if (depth == 0) return 1;
    uint64_t nodes = 0;
    const EngineMoveList moves(pos);
    for (const ScoredMove& m : moves) {
      std::vector<unsigned char> before(sizeof(EnginePosition));
      std::memcpy(before.data(), static_cast<const void*>(&pos), sizeof(EnginePosition));
      const EngineStateInfo stateBefore = *pos.currentState;
      const uint64_t nodeCount = pos.nodeCount;

      EngineStateInfo record;
      pos.DoMove(m.move, record);
      nodes += CheckedPerft(pos, depth - 1);
      pos.UndoMove(m.move);

      EXPECT_EQ(pos.nodeCount, nodeCount + 1);
      pos.nodeCount = nodeCount;
      EXPECT_EQ(std::memcmp(before.data(), static_cast<const void*>(&pos), sizeof(EnginePosition)), 0)
          << "move " << m.move << " not taken back exactly in " << pos.GetFen();
      EXPECT_EQ(std::memcmp(&stateBefore, pos.currentState, sizeof(EngineStateInfo)), 0);
      if (HasFailure()) return nodes;
    }
    return nodes;
  }

  void ExpectConsistent(const EnginePosition& pos) {
    const EngineStateInfo& st = *pos.currentState;
    ASSERT_EQ(st.positionKey, pos.ComputeKey()) << pos.GetFen();
    ASSERT_EQ(st.pawnKey, pos.ComputePawnKey()) << pos.GetFen();
    ASSERT_EQ(st.materialKey, pos.ComputeMaterialKey()) << pos.GetFen();
    ASSERT_EQ(st.psqScore, pos.ComputePsqScore()) << pos.GetFen();
    ASSERT_EQ(st.nonPawnMaterial[kWhite], pos.ComputeNonPawnMaterial(kWhite));
    ASSERT_EQ(st.nonPawnMaterial[kBlack], pos.ComputeNonPawnMaterial(kBlack));
    ASSERT_EQ(st.checkers,
              pos.AttackersTo(pos.KingSquare(pos.sideToMove), pos.Pieces()) & pos.PiecesOf(pos.sideToMove ^ 1))
        << pos.GetFen();
    ASSERT_EQ(pos.typeMask[0], pos.colourMask[0] | pos.colourMask[1]);
    for (EngineColour c = kWhite; c <= kBlack; ++c)
      for (EnginePieceType t = kPawn; t <= kKing; ++t)
        for (int i = 0; i < pos.pieceCount[c][t]; ++i) {
          const EngineSquare s = pos.pieceSquares[c][t][i];
          ASSERT_EQ(pos.board[s], MakePiece(c, t));
          ASSERT_EQ(pos.listIndex[s], i);
        }
    // The position read back from its own FEN text has the same key.
    EnginePosition fresh{};
    ASSERT_TRUE(fresh.SetFen(pos.GetFen(), pos.IsChess960(), nullptr));
    ASSERT_EQ(fresh.currentState->positionKey, st.positionKey) << pos.GetFen();
  }
};

TEST_P(PerftTest, NodeCountsToDepthFour) {
  const PerftCase& c = GetParam();
  EnginePosition pos{};
  ASSERT_TRUE(pos.SetFen(c.fen, c.chess960, nullptr));
  for (size_t depth = 1; depth <= c.counts.size(); ++depth)
    EXPECT_EQ(Perft(pos, static_cast<int>(depth)), c.counts[depth - 1]) << "depth " << depth;
  EXPECT_EQ(pos.GetFen(), c.fen);
}

// The full check of every node is costly, so it runs one ply less deep than the counts.
TEST_P(PerftTest, EveryNodeConsistentToDepthThree) {
  const PerftCase& c = GetParam();
  EnginePosition pos{};
  ASSERT_TRUE(pos.SetFen(c.fen, c.chess960, nullptr));
  EXPECT_EQ(CheckedPerft(pos, 3), c.counts[2]);
}

INSTANTIATE_TEST_SUITE_P(Standard, PerftTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Too slow for every test run; run by hand with --gtest_also_run_disabled_tests (or use the
// engine_perft program).
TEST(PerftDeep, DISABLED_StartPositionDepthFive) {
  StartEngineOnce();
  EnginePosition pos{};
  ASSERT_TRUE(pos.SetFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, nullptr));
  EXPECT_EQ(Perft(pos, 5), 4865609u);
}

}  // namespace
