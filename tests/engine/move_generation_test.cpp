// Move generation: order, the evasion and castling rules and the five pseudo-legal kinds.
#include <sstream>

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

// Moves written by hand: origin and destination, then "q", "r", "b" or "n" for a promotion,
// "ep" for en passant, "oo" for castling (the king's square to its rook's).
std::vector<EngineMove> Line(const std::string& text) {
  std::vector<EngineMove> moves;
  std::istringstream in(text);
  for (std::string t; in >> t;) {
    const EngineSquare from = MakeSquare(t[0] - 'a', t[1] - '1');
    const EngineSquare to = MakeSquare(t[2] - 'a', t[3] - '1');
    const std::string kind = t.substr(4);
    if (kind.empty()) moves.push_back(MakeMove(from, to));
    else if (kind == "ep") moves.push_back(MakeMove(from, to, kMoveEnPassant));
    else if (kind == "oo") moves.push_back(MakeMove(from, to, kMoveCastling));
    else moves.push_back(MakePromotion(from, to, kind == "q" ? kQueen : kind == "r" ? kRook : kind == "b" ? kBishop : kKnight));
  }
  return moves;
}

std::string Text(const std::vector<EngineMove>& moves) {
  std::string text;
  for (EngineMove m : moves) {
    text += SquareName(MoveFrom(m)) + SquareName(MoveTo(m));
    if (MoveKind(m) == kMovePromotion) text += " pnbrqk"[PromotionType(m)];
    if (MoveKind(m) == kMoveEnPassant) text += "ep";
    if (MoveKind(m) == kMoveCastling) text += "oo";
    text += ' ';
  }
  return text;
}

// The order in which moves come out, written from the generation order: pawns (single pushes,
// double pushes, promotions toward Right, toward Left, by pushing, captures toward Right, toward
// Left, en passant), then knights, bishops, rooks, queens in piece-list order (the order of the
// FEN text, a8 first), each piece's and pawn step's destinations lowest square first, then the
// king, then castling king side before queen side. Captures put the queen promotions first.
TEST_F(MoveGenerationTest, GenerationOrderOfEveryStage) {
  struct Case {
    const char* fen;
    const char* nonEvasions;
    const char* captures;
    const char* quiets;
  } cases[] = {
      {"5r1n/6P1/k7/3pP3/8/p1p5/1P6/7K w - d6 0 1",
       "b2b3 e5e6 b2b4 g7h8q g7h8r g7h8b g7h8n g7f8q g7f8r g7f8b g7f8n g7g8q g7g8r g7g8b g7g8n "
       "b2c3 b2a3 e5d6ep h1g1 h1g2 h1h2",
       "g7h8q g7f8q g7g8q b2c3 b2a3 e5d6ep",
       "b2b3 e5e6 b2b4 g7h8r g7h8b g7h8n g7f8r g7f8b g7f8n g7g8r g7g8b g7g8n h1g1 h1g2 h1h2"},
      // The same mirrored for black: Right is toward the a-file, destinations still lowest first.
      {"7k/1p6/P1P5/8/3Pp3/K7/6p1/5R1N b - d3 0 1",
       "e4e3 b7b6 b7b5 g2f1q g2f1r g2f1b g2f1n g2h1q g2h1r g2h1b g2h1n g2g1q g2g1r g2g1b g2g1n "
       "b7a6 b7c6 e4d3ep h8g7 h8h7 h8g8",
       "g2f1q g2h1q g2g1q b7a6 b7c6 e4d3ep",
       "e4e3 b7b6 b7b5 g2f1r g2f1b g2f1n g2h1r g2h1b g2h1n g2g1r g2g1b g2g1n h8g7 h8h7 h8g8"},
      // Knights in list order (a6 before h3), then bishop, rook, queen; the boxed king has none.
      {"k7/8/N6B/8/8/7N/6PQ/6RK w - - 0 1",
       "g2g3 g2g4 a6b4 a6c5 a6c7 a6b8 h3f2 h3f4 h3g5 h6c1 h6d2 h6e3 h6f4 h6g5 h6g7 h6f8 "
       "g1a1 g1b1 g1c1 g1d1 g1e1 g1f1 h2g3 h2f4 h2e5 h2d6 h2c7 h2b8",
       "", nullptr},
      // Rooks a1 then h1, the king, then castling king side before queen side.
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
       "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 "
       "h1h8 e1d1 e1f1 e1d2 e1e2 e1f2 e1h1oo e1a1oo",
       "", nullptr},
      {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1",
       "a8a1 a8a2 a8a3 a8a4 a8a5 a8a6 a8a7 a8b8 a8c8 a8d8 h8h1 h8h2 h8h3 h8h4 h8h5 h8h6 h8h7 h8f8 "
       "h8g8 e8d7 e8e7 e8f7 e8d8 e8f8 e8h8oo e8a8oo",
       "", nullptr},
  };
  for (const Case& c : cases) {
    auto pos = Load(c.fen);
    ASSERT_FALSE(pos->Checkers()) << c.fen;
    // Nothing is pinned and every king move is legal: the legal list keeps the order.
    EXPECT_EQ(Text(Generate(GenerateNonEvasions, *pos)), Text(Line(c.nonEvasions))) << c.fen;
    EXPECT_EQ(Text(LegalMoves(*pos)), Text(Line(c.nonEvasions))) << c.fen;
    EXPECT_EQ(Text(Generate(GenerateCaptures, *pos)), Text(Line(c.captures))) << c.fen;
    if (c.quiets) {
      EXPECT_EQ(Text(Generate(GenerateQuiets, *pos)), Text(Line(c.quiets))) << c.fen;
    }
  }
}

// Evasions: king steps first (off the checking line), then the blocks and the capture of the
// checker. The legal filter fills the place of a removed move with the move that is last then.
TEST_F(MoveGenerationTest, EvasionOrderAndTheLegalFilter) {
  auto pos = Load("k3r3/8/7b/1B6/8/2N5/8/4K3 w - - 0 1");
  ASSERT_TRUE(pos->Checkers());
  EXPECT_EQ(Text(Generate(GenerateEvasions, *pos)), Text(Line("e1d1 e1f1 e1d2 e1f2 c3e2 c3e4 b5e2 b5e8")));
  // d2 is the h6 bishop's: b5e8, last at that moment, takes its place.
  EXPECT_EQ(Text(LegalMoves(*pos)), Text(Line("e1d1 e1f1 b5e8 e1f2 c3e2 c3e4 b5e2")));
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
