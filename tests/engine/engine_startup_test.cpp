// The engine's process-wide start-up and the objects that exist before it.
#include "engine/engine_startup.h"

#include <thread>

#include "engine/engine_option.h"
#include "engine/engine_services.h"
#include "engine/engine_thread.h"
#include "engine_test_support.h"

namespace {

TEST(EngineStartupTest, RunsOnceWhoeverCallsFirst) {
  std::thread other([] { StartEngineOnce(); });
  StartEngineOnce();
  other.join();
  ASSERT_EQ(EngineOptions.Size(), 32u);
  EngineOptions.Lookup("Skill Level").Assign("7");
  StartEngineOnce();  // a second board: the table is not filled again
  EXPECT_EQ(EngineOptions.Size(), 32u);
  EXPECT_EQ(EngineOptions.Lookup("Skill Level").AsInt(), 7);
  EXPECT_EQ(RookAttacks(kSqA1, 0), FileMask[0] ^ RankMask[0]);
  EXPECT_EQ(ZobristPiece[kWhite][kPawn][kSqA1], 0xA23F7E2075FC0663ULL);
}

TEST(EngineStartupTest, ObjectsBeforeAnySearch) {
  for (const auto& byPiece : CounterMoves)
    for (const auto& bySquare : byPiece) {
      EXPECT_EQ(bySquare[0], kMoveNone);
      EXPECT_EQ(bySquare[1], kMoveNone);
    }
  // The generic endgame rules exist without start-up, one per strong side.
  EXPECT_EQ(EvaluateKXK[0].StrongSide(), kWhite);
  EXPECT_EQ(EvaluateKXK[1].StrongSide(), kBlack);
  EXPECT_EQ(ScaleKPKP[1].StrongSide(), kBlack);
  EXPECT_EQ(Threads.timer, nullptr);
}

}  // namespace
