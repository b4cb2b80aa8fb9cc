// Move generation: order, the evasion and castling rules and the five pseudo-legal kinds.
#include "engine_test_support.h"

namespace {

class MoveGenerationTest : public EngineTest {
 protected:
  static std::vector<EngineMove> Generate(ScoredMove* (*generator)(const EnginePosition&, ScoredMove*),
                                          const EnginePosition& pos) {
    ScoredMove buffer[kMaxMoves];
    return Moves(buffer, generator(pos, buffer));
  }

  // Every position of the tree below pos down to the depth.
  static void ForEachPosition(EnginePosition& pos, int depth, const std::function<void(EnginePosition&)>& f) {
    f(pos);
    if (depth == 0) return;
    for (EngineMove m : LegalMoves(pos)) {
      EngineStateInfo st{};
      pos.DoMove(m, st);
      ForEachPosition(pos, depth - 1, f);
      pos.UndoMove(m);
    }
  }
};

TEST_F(MoveGenerationTest, StartPositionOrder) {
  const std::vector<EngineMove> white = {
      MakeMove(kSqA2, kSqA3), MakeMove(kSqB2, kSqB3), MakeMove(kSqC2, kSqC3), MakeMove(kSqD2, kSqD3),
      MakeMove(kSqE2, kSqE3), MakeMove(kSqF2, kSqF3), MakeMove(kSqG2, kSqG3), MakeMove(kSqH2, kSqH3),
      MakeMove(kSqA2, kSqA4), MakeMove(kSqB2, kSqB4), MakeMove(kSqC2, kSqC4), MakeMove(kSqD2, kSqD4),
      MakeMove(kSqE2, kSqE4), MakeMove(kSqF2, kSqF4), MakeMove(kSqG2, kSqG4), MakeMove(kSqH2, kSqH4),
      MakeMove(kSqB1, kSqA3), MakeMove(kSqB1, kSqC3), MakeMove(kSqG1, kSqF3), MakeMove(kSqG1, kSqH3)};
  auto pos = Load(kStart);
  EXPECT_EQ(LegalMoves(*pos), white);
  EXPECT_EQ(Generate(GenerateNonEvasions, *pos), white);

  const std::vector<EngineMove> black = {
      MakeMove(kSqA7, kSqA6), MakeMove(kSqB7, kSqB6), MakeMove(kSqC7, kSqC6), MakeMove(kSqD7, kSqD6),
      MakeMove(kSqE7, kSqE6), MakeMove(kSqF7, kSqF6), MakeMove(kSqG7, kSqG6), MakeMove(kSqH7, kSqH6),
      MakeMove(kSqA7, kSqA5), MakeMove(kSqB7, kSqB5), MakeMove(kSqC7, kSqC5), MakeMove(kSqD7, kSqD5),
      MakeMove(kSqE7, kSqE5), MakeMove(kSqF7, kSqF5), MakeMove(kSqG7, kSqG5), MakeMove(kSqH7, kSqH5),
      MakeMove(kSqB8, kSqA6), MakeMove(kSqB8, kSqC6), MakeMove(kSqG8, kSqF6), MakeMove(kSqG8, kSqH6)};
  EXPECT_EQ(LegalMoves(*Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1")), black);
}

TEST_F(MoveGenerationTest, DoubleCheckAllowsKingMovesOnly) {
  auto pos = Load("4k3/8/8/8/8/5n2/8/R3K2r w - - 0 1");
  ASSERT_TRUE(MoreThanOne(pos->Checkers()));
  const auto moves = LegalMoves(*pos);
  ASSERT_FALSE(moves.empty());
  for (EngineMove m : moves) EXPECT_EQ(MoveFrom(m), kSqE1);
}

TEST_F(MoveGenerationTest, EnPassantAnswersOnlyThePawnCheck) {
  auto pawnCheck = Load("8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1");
  EXPECT_TRUE(Has(LegalMoves(*pawnCheck), MakeMove(kSqE4, kSqD3, kMoveEnPassant)));
  auto queenCheck = Load("8/8/8/8/k2Pp3/8/8/3QK3 b - d3 0 1");
  ASSERT_TRUE(queenCheck->Checkers());
  EXPECT_FALSE(Has(Generate(GenerateEvasions, *queenCheck), MakeMove(kSqE4, kSqD3, kMoveEnPassant)));
}

TEST_F(MoveGenerationTest, KingInCheckByARook) {
  // The square behind the king on the rook's line stays attacked.
  EXPECT_EQ(Sorted(LegalMoves(*Load("4k3/8/8/8/8/8/8/r3K3 w - - 0 1"))),
            Sorted({MakeMove(kSqE1, kSqD2), MakeMove(kSqE1, kSqE2), MakeMove(kSqE1, kSqF2)}));
  EXPECT_TRUE(Has(LegalMoves(*Load("4k3/8/8/8/8/8/8/3rK3 w - - 0 1")), MakeMove(kSqE1, kSqD1)));
  // Defended by the bishop: the king may not take.
  EXPECT_EQ(Sorted(LegalMoves(*Load("4k3/8/8/8/8/8/2b5/3rK3 w - - 0 1"))),
            Sorted({MakeMove(kSqE1, kSqE2), MakeMove(kSqE1, kSqF2)}));
}

TEST_F(MoveGenerationTest, PromotionOrderPerKind) {
  auto pos = Load("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  auto promotions = [](const std::vector<EngineMove>& moves) {
    std::vector<EngineMove> result;
    for (EngineMove m : moves)
      if (MoveKind(m) == kMovePromotion) result.push_back(m);
    return result;
  };
  auto all = [](EngineSquare to, std::initializer_list<EnginePieceType> types) {
    std::vector<EngineMove> result;
    for (EnginePieceType t : types) result.push_back(MakePromotion(kSqB7, to, t));
    return result;
  };
  std::vector<EngineMove> expected = all(kSqA8, {kQueen, kRook, kBishop, kKnight});
  for (EngineMove m : all(kSqB8, {kQueen, kRook, kBishop, kKnight})) expected.push_back(m);
  EXPECT_EQ(promotions(Generate(GenerateNonEvasions, *pos)), expected);
  EXPECT_EQ(promotions(Generate(GenerateCaptures, *pos)),
            (std::vector<EngineMove>{MakePromotion(kSqB7, kSqA8, kQueen), MakePromotion(kSqB7, kSqB8, kQueen)}));
  expected = all(kSqA8, {kRook, kBishop, kKnight});
  for (EngineMove m : all(kSqB8, {kRook, kBishop, kKnight})) expected.push_back(m);
  EXPECT_EQ(promotions(Generate(GenerateQuiets, *pos)), expected);
  // Black promotes downwards.
  EXPECT_TRUE(Has(LegalMoves(*Load("4k3/8/8/8/8/8/p7/4K3 b - - 0 1")), MakePromotion(kSqA2, kSqA1, kKnight)));
}

TEST_F(MoveGenerationTest, CastlingNeedsSafeKingPath) {
  const EngineMove kingSide = MakeMove(kSqE1, kSqH1, kMoveCastling);
  const EngineMove queenSide = MakeMove(kSqE1, kSqA1, kMoveCastling);
  struct Case {
    const char* fen;
    bool kingSide;
    bool queenSide;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},
      {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},   // f1 attacked
      {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},  // g1 attacked
      {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},   // d1 attacked
      {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},  // c1 attacked
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},   // only b1 attacked
      {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, false},  // in check
      {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", false, false},  // path occupied
      {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", false, false},     // no rights
  };
  for (const Case& c : cases) {
    const auto moves = LegalMoves(*Load(c.fen));
    EXPECT_EQ(Has(moves, kingSide), c.kingSide) << c.fen;
    EXPECT_EQ(Has(moves, queenSide), c.queenSide) << c.fen;
  }
  EXPECT_TRUE(Has(LegalMoves(*Load("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1")), MakeMove(kSqE8, kSqA8, kMoveCastling)));

  // Chess960: the castling rook on b1 hides the a1 rook's attack on c1 until it moves.
  EnginePosition shielded{};
  ASSERT_TRUE(shielded.SetFen("4k3/8/8/8/8/8/8/rR2K3 w B - 0 1", true, nullptr));
  EXPECT_FALSE(Has(LegalMoves(shielded), MakeMove(kSqE1, kSqB1, kMoveCastling)));
  ASSERT_TRUE(shielded.SetFen("4k3/8/8/8/8/8/8/1R2K3 w B - 0 1", true, nullptr));
  EXPECT_TRUE(Has(LegalMoves(shielded), MakeMove(kSqE1, kSqB1, kMoveCastling)));
}

// The boards' questions: for each legal move whether it checks and mates (played on the position
// while its own list is being walked), and mate or stalemate in the position itself.
TEST_F(MoveGenerationTest, MateAndStalemateAsTheBoardsAskForThem) {
  auto pos = Load("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2");
  const uint64_t key = pos->currentState->positionKey;
  ScoredMove buffer[kMaxMoves + 1];
  ScoredMove* end = GenerateLegalMoves(*pos, buffer);
  end->move = kMoveNone;
  const EngineCheckInfo info(*pos);
  std::vector<EngineMove> mates;
  for (const ScoredMove* it = buffer; it->move != kMoveNone; ++it) {
    if (!pos->GivesCheck(it->move, info)) continue;
    EngineStateInfo st{};
    pos->DoMove(it->move, st);
    if (EngineMoveList(*pos).Size() == 0) mates.push_back(it->move);
    pos->UndoMove(it->move);
  }
  EXPECT_EQ(mates, std::vector<EngineMove>{MakeMove(kSqD8, kSqH4)});
  EXPECT_EQ(pos->currentState->positionKey, key);

  EngineStateInfo st{};
  pos->DoMove(MakeMove(kSqD8, kSqH4), st);
  EXPECT_TRUE(pos->Checkers());
  EXPECT_EQ(EngineMoveList(*pos).Size(), 0);

  auto stalemate = Load("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_FALSE(stalemate->Checkers());
  EXPECT_EQ(EngineMoveList(*stalemate).Size(), 0);
}

TEST_F(MoveGenerationTest, PseudoLegalKindsAgreeWithEachOther) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  int checked = 0;
  for (const char* fen : fens) {
    auto pos = Load(fen);
    ForEachPosition(*pos, 2, [&](EnginePosition& p) {
      const auto legal = LegalMoves(p);
      if (p.Checkers()) {
        const auto evasions = Generate(GenerateEvasions, p);
        for (EngineMove m : legal) ASSERT_TRUE(Has(evasions, m)) << p.GetFen();
        return;
      }
      const auto all = Generate(GenerateNonEvasions, p);
      auto parts = Generate(GenerateCaptures, p);
      for (EngineMove m : Generate(GenerateQuiets, p)) parts.push_back(m);
      ASSERT_EQ(Sorted(parts), Sorted(all)) << p.GetFen();
      for (EngineMove m : legal) ASSERT_TRUE(Has(all, m)) << p.GetFen();

      // Quiet checks: non-captures from the full list that give check.
      const EngineCheckInfo info(p);
      for (EngineMove m : Generate(GenerateQuietChecks, p)) {
        ASSERT_TRUE(Has(all, m)) << p.GetFen() << " " << m;
        ASSERT_FALSE(p.IsCapture(m)) << p.GetFen() << " " << m;
        ASSERT_TRUE(p.GivesCheck(m, info)) << p.GetFen() << " " << m;
      }
      // Every quiet, non-promoting, non-king move that gives check is among them.
      const auto quietChecks = Generate(GenerateQuietChecks, p);
      for (EngineMove m : all) {
        if (!p.IsCapture(m) && MoveKind(m) == kMoveNormal && TypeOf(p.PieceOn(MoveFrom(m))) != kKing &&
            p.GivesCheck(m, info)) {
          ASSERT_TRUE(Has(quietChecks, m)) << p.GetFen() << " " << m;
        }
      }
      ++checked;
    });
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace
