// The endgame map and its value and scaling rules.
#include "engine/endgame.h"

#include <set>

#include "engine_test_support.h"

namespace {

class EndgameTest : public EngineTest {
 protected:
  template <int N>
  static Value ValueOf(const char* fen, EngineColour strong) {
    return Endgame<N, Value>(strong).Evaluate(*Load(fen));
  }
  template <int N>
  static int ScaleOf(const char* fen, EngineColour strong) {
    return Endgame<N, ScaleFactor>(strong).Evaluate(*Load(fen));
  }
};

TEST_F(EndgameTest, MapHoldsThirtyFourRulesUnderTheirMaterialKeys) {
  EndgameMap map;
  EXPECT_EQ(map.ValueRuleCount(), 18u);
  EXPECT_EQ(map.ScaleRuleCount(), 16u);
  EXPECT_EQ(EndgameMap::FenOfCode("KRPPKRP", kWhite), "krp1KRPP/8/8/8/8/8/8/8 w - - 0 10");
  EXPECT_EQ(EndgameMap::FenOfCode("KPK", kBlack), "K5kp/8/8/8/8/8/8/8 w - - 0 10");
  EXPECT_EQ(EndgameMap::FenOfCode("KRKP", kWhite), "kp4KR/8/8/8/8/8/8/8 w - - 0 10");
  EXPECT_EQ(EndgameMap::FenOfCode("KRKP", kBlack), "KP4kr/8/8/8/8/8/8/8 w - - 0 10");

  // The key is that of any real position with the same material.
  const uint64_t krkp = Load("8/8/8/3k4/8/1p6/8/R3K3 b - - 0 1")->currentState->materialKey;
  EXPECT_EQ(EndgameMap::KeyOfCode("KRKP", kWhite), krkp);
  auto* rule = map.ProbeValue(krkp);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->StrongSide(), kWhite);
  EXPECT_EQ(map.ProbeValue(EndgameMap::KeyOfCode("KRKP", kBlack))->StrongSide(), kBlack);
  EXPECT_EQ(map.ProbeValue(Load(kStart)->currentState->materialKey), nullptr);
  const uint64_t krpkr = Load("8/8/8/3k4/8/1P6/r7/R3K3 b - - 0 1")->currentState->materialKey;
  ASSERT_NE(map.ProbeScale(krpkr), nullptr);
  EXPECT_EQ(map.ProbeScale(krpkr)->StrongSide(), kWhite);
  EXPECT_EQ(map.ProbeValue(krpkr), nullptr);

  std::set<uint64_t> keys;
  for (const char* code : {"KPK", "KNNK", "KBNK", "KRKP", "KRKB", "KRKN", "KQKP", "KQKR", "KBBKN", "KNPK",
                           "KNPKB", "KRPKR", "KRPKB", "KBPKB", "KBPKN", "KBPPKB", "KRPPKRP"})
    for (EngineColour c : {kWhite, kBlack}) keys.insert(EndgameMap::KeyOfCode(code, c));
  EXPECT_EQ(keys.size(), 34u);
}

TEST_F(EndgameTest, ValueRules) {
  // Bare king: stalemate of the weak side is exactly 0.
  EXPECT_EQ(ValueOf<KXK>("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", kWhite), 0);
  // Two bishops of one colour earn no known-win bonus; of both colours they do.
  const Value sameColour = ValueOf<KXK>("7k/8/8/8/8/4B3/8/2B1K3 w - - 0 1", kWhite);
  EXPECT_LT(sameColour, kValueKnownWin);
  EXPECT_GT(ValueOf<KXK>("7k/8/8/8/8/8/8/2BBK3 w - - 0 1", kWhite), kValueKnownWin);
  EXPECT_EQ(sameColour, 2 * 836 + EdgeBonus[kSqH8] + CloseBonus[ChebyshevDistance[kSqE1][kSqH8]]);
  EXPECT_EQ(ValueOf<KXK>("7k/8/8/8/8/4B3/8/2B1K3 b - - 0 1", kWhite), -sameColour);
  EXPECT_EQ(ValueOf<KXK>("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", kWhite),
            1270 + kValueKnownWin + EdgeBonus[kSqE8] + CloseBonus[7]);

  EXPECT_EQ(ValueOf<KNNK>("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", kWhite), 0);
  EXPECT_EQ(ValueOf<KmmKm>("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", kWhite), 0);

  // KBNK with a dark-squared bishop (c1) uses the corner table as it stands, with a light one
  // (f1) flipped.
  EXPECT_EQ(ValueOf<KBNK>("k7/8/8/8/8/8/8/1NB1K3 w - - 0 1", kWhite),
            kValueKnownWin + CloseBonus[ChebyshevDistance[kSqE1][kSqA8]] + CornerBonus[kSqA8]);
  EXPECT_EQ(ValueOf<KBNK>("k7/8/8/8/8/8/8/1N2KB2 w - - 0 1", kWhite),
            kValueKnownWin + CloseBonus[ChebyshevDistance[kSqE8][kSqA1]] + CornerBonus[kSqA1]);

  // KPK: the win table is not filled in this program, so every position scores 0.
  EXPECT_EQ(ValueOf<KPK>("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", kWhite), 0);
  EXPECT_EQ(ValueOf<KPK>("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", kWhite), 0);

  // KQKP: a c-pawn on its seventh rank with its king beside it earns no 2300.
  const Value cPawn = ValueOf<KQKP>("8/8/8/7K/8/8/2pk4/Q7 w - - 0 1", kWhite);
  EXPECT_EQ(cPawn, CloseBonus[ChebyshevDistance[kSqH5][kSqD2]]);
  EXPECT_EQ(ValueOf<KQKP>("8/8/8/7K/8/8/3pk3/Q7 w - - 0 1", kWhite),
            CloseBonus[ChebyshevDistance[kSqH5][kSqE2]] + 2300);
  EXPECT_EQ(ValueOf<KQKP>("8/8/8/7K/8/8/2pk4/Q7 b - - 0 1", kWhite), -cPawn);

  EXPECT_EQ(ValueOf<KRKB>("4k3/8/8/8/8/8/b7/R3K3 w - - 0 1", kWhite), EdgeBonus[kSqE8]);
  EXPECT_EQ(ValueOf<KRKB>("4k3/8/8/8/8/8/b7/R3K3 b - - 0 1", kWhite), -EdgeBonus[kSqE8]);
  EXPECT_EQ(ValueOf<KRKN>("4k3/8/8/8/8/8/n7/R3K3 w - - 0 1", kWhite),
            EdgeBonus[kSqE8] + AwayBonus[ChebyshevDistance[kSqE8][kSqA2]]);
  EXPECT_EQ(ValueOf<KQKR>("4k3/8/8/8/8/8/r7/Q3K3 w - - 0 1", kWhite), 1280 + EdgeBonus[kSqE8] + CloseBonus[7]);
  EXPECT_EQ(ValueOf<KBBKN>("4k3/8/8/8/8/8/n7/2B1KB2 b - - 0 1", kWhite),
            -(kValueKnownWin + CornerBonus[kSqE8] + AwayBonus[ChebyshevDistance[kSqE8][kSqA2]] + CloseBonus[7]));
  // Black strong: squares are seen from black's side.
  EXPECT_EQ(ValueOf<KRKB>("r3k3/8/8/8/8/8/8/4KB2 b - - 0 1", kBlack), EdgeBonus[kSqE1]);
}

TEST_F(EndgameTest, RookAgainstPawn) {
  // The strong king in front of the pawn.
  EXPECT_EQ(ValueOf<KRKP>("7k/8/8/8/4p3/8/8/R3K3 w - - 0 1", kWhite), 1278 - 3);
  EXPECT_EQ(ValueOf<KRKP>("r3k3/8/8/4P3/8/8/8/7K b - - 0 1", kBlack), 1278 - 3);
  // Far from both the pawn and the rook, the weak king cannot help.
  EXPECT_EQ(ValueOf<KRKP>("7k/8/8/8/8/1p6/8/R3K3 w - - 0 1", kWhite), 1278 - ChebyshevDistance[kSqE1][kSqB3]);
}

TEST_F(EndgameTest, RookAndPawnAgainstRook) {
  // Ra8, Pa7, defending king on g7 or h7, defending rook on the a-file on ranks 1..3: drawn
  // wherever the strong king stands.
  for (const char* fen : {"R7/P5k1/8/8/8/8/8/r3K3 w - - 0 1", "R7/P6k/8/8/8/r7/8/2K5 b - - 0 1",
                          "R7/P5k1/8/2K5/8/8/r7/8 w - - 0 1"})
    EXPECT_EQ(ScaleOf<KRPKR>(fen, kWhite), 0) << fen;
  // With the rook on a4 only when the strong king is on files d..h or ranks 1..5.
  EXPECT_EQ(ScaleOf<KRPKR>("R7/P5k1/1K6/8/r7/8/8/8 w - - 0 1", kWhite), 255);
  EXPECT_EQ(ScaleOf<KRPKR>("R7/P5k1/4K3/8/r7/8/8/8 w - - 0 1", kWhite), 0);
  // Mirrored to the h-file and to black: the same verdicts.
  EXPECT_EQ(ScaleOf<KRPKR>("7R/1k5P/8/8/8/8/8/4K2r w - - 0 1", kWhite), 0);
  EXPECT_EQ(ScaleOf<KRPKR>("R3k3/8/8/8/8/8/p5K1/r7 b - - 0 1", kBlack), 0);
  // A rule that does not apply gives 255, never 64.
  EXPECT_EQ(ScaleOf<KRPKR>("8/8/8/4k3/8/1P6/r7/R3K3 w - - 0 1", kWhite), 255);
}

TEST_F(EndgameTest, OtherScalingRules) {
  // 15: no rook-file pawn at all: no verdict.
  EXPECT_EQ(ScaleOf<KRPKB>("4k3/8/8/8/3P4/8/b7/R3K3 w - - 0 1", kWhite), 255);
  // 15: a rook pawn on its fifth rank with a bishop of its colour; the defending king near the
  // corner halves the factor again.
  EXPECT_EQ(ScaleOf<KRPKB>("8/1kb5/8/P7/8/8/8/R3K3 w - - 0 1", kWhite), 24);
  EXPECT_EQ(ScaleOf<KRPKB>("8/2b5/8/P7/8/8/8/R3K2k w - - 0 1", kWhite), 48);
  EXPECT_EQ(ScaleOf<KRPKB>("8/1k1b4/8/P7/8/8/8/R3K3 w - - 0 1", kWhite), 255);
  // 15: on its sixth rank, the bishop on the pawn's path from two files away.
  EXPECT_EQ(ScaleOf<KRPKB>("1k6/8/P7/2b5/8/8/8/R3K3 w - - 0 1", kWhite), 8);
  // 16: a passed pawn: no verdict whatever the kings do.
  EXPECT_EQ(ScaleOf<KRPPKRP>("8/8/4k3/8/1PP5/p7/r7/R3K3 w - - 0 1", kWhite), 255);
  // 21: pawn on a7 with the defending king on or beside a8 draws; a6 does not.
  EXPECT_EQ(ScaleOf<KNPK>("k7/P7/8/8/8/8/8/4K1N1 w - - 0 1", kWhite), 0);
  EXPECT_EQ(ScaleOf<KNPK>("8/Pk6/8/8/8/8/8/4K1N1 w - - 0 1", kWhite), 0);
  EXPECT_EQ(ScaleOf<KNPK>("k7/8/P7/8/8/8/8/4K1N1 w - - 0 1", kWhite), 255);
  EXPECT_EQ(ScaleOf<KNPK>("4k2K/n7/8/8/8/8/7p/8 b - - 0 1", kBlack), 255);
  EXPECT_EQ(ScaleOf<KNPK>("k7/8/8/8/8/8/n6p/7K b - - 0 1", kBlack), 0);
  // 22: the bishop covers the pawn's path; the factor is the king's distance from the pawn.
  EXPECT_EQ(ScaleOf<KNPKB>("8/8/4b3/8/8/2Pk4/8/K5N1 w - - 0 1", kWhite), 1);
  EXPECT_EQ(ScaleOf<KNPKB>("7k/8/8/8/8/2P5/1b6/4K1N1 w - - 0 1", kWhite), 255);
  // 23: the king-and-pawn table is empty, so a pawn on ranks 1..4 or on the a-file draws.
  EXPECT_EQ(ScaleOf<KPKP>("4k3/8/8/p7/8/4P3/8/4K3 w - - 0 1", kWhite), 0);
  EXPECT_EQ(ScaleOf<KPKP>("4k3/8/4P3/p7/8/8/8/4K3 w - - 0 1", kWhite), 255);
  EXPECT_EQ(ScaleOf<KPKP>("4k3/P7/8/8/8/7p/8/4K3 w - - 0 1", kWhite), 0);
  // 17: pawns on the rook file with the king in front.
  EXPECT_EQ(ScaleOf<KPsK>("k7/8/P7/P7/8/8/8/4K3 w - - 0 1", kWhite), 0);
  EXPECT_EQ(ScaleOf<KPsK>("4k3/8/P7/P7/8/8/8/4K3 w - - 0 1", kWhite), 255);
  // 18: the defending king blocks the file on the wrong colour for the bishop.
  EXPECT_EQ(ScaleOf<KBPKB>("3k4/8/8/3P4/8/8/4b3/3BK3 w - - 0 1", kWhite), 0);
  // 20: the same test alone.
  EXPECT_EQ(ScaleOf<KBPKN>("3k4/8/8/3P4/8/8/4n3/3BK3 w - - 0 1", kWhite), 0);
  EXPECT_EQ(ScaleOf<KBPKN>("7k/8/8/3P4/8/8/4n3/3BK3 w - - 0 1", kWhite), 255);
  // 12: rook pawn with the wrong bishop and the defending king in the corner.
  EXPECT_EQ(ScaleOf<KBPsK>("7k/8/7P/8/8/8/8/3BK3 w - - 0 1", kWhite), 0);
  EXPECT_EQ(ScaleOf<KBPsK>("7k/8/7P/8/8/8/8/2B1K3 w - - 0 1", kWhite), 255);
  // 19: two pawns on one file blocked by the king on the right colour.
  EXPECT_EQ(ScaleOf<KBPPKB>("8/3k4/8/3P1b2/3P4/8/8/2B1K3 w - - 0 1", kWhite), 0);
  EXPECT_EQ(ScaleOf<KBPPKB>("3k4/8/8/3P1b2/3P4/8/8/2B1K3 w - - 0 1", kWhite), 255);
  // 19: pawns on neighbouring files, the king in front of the leading one and the bishop
  // holding the other's square (standing on it or seeing it).
  EXPECT_EQ(ScaleOf<KBPPKB>("8/8/3k4/3Pb3/4P3/8/8/4KB2 w - - 0 1", kWhite), 0);
  EXPECT_EQ(ScaleOf<KBPPKB>("7b/8/3k4/3P4/4P3/8/8/4KB2 w - - 0 1", kWhite), 0);
  EXPECT_EQ(ScaleOf<KBPPKB>("8/b7/3k4/3P4/4P3/8/8/4KB2 w - - 0 1", kWhite), 255);
  // 19: same-coloured bishops give no verdict.
  EXPECT_EQ(ScaleOf<KBPPKB>("4k3/8/8/2PP4/8/8/8/2B1Kb2 w - - 0 1", kWhite), 255);
  // 13: the rook on its third rank guarded by a pawn next to the king.
  EXPECT_EQ(ScaleOf<KQKRPs>("4k3/5p2/4r3/8/8/8/8/3QK3 w - - 0 1", kWhite), 0);
  EXPECT_EQ(ScaleOf<KQKRPs>("4k3/8/4r3/8/8/8/8/3QK3 w - - 0 1", kWhite), 255);
}

}  // namespace
