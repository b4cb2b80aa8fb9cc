// Shared set-up of the engine tests: the engine started once, positions read from FEN.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_startup.h"
#include "engine/move_generation.h"

class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngineOnce(); }

  // A position read from text; the test fails at once when the text is refused.
  static std::unique_ptr<EnginePosition> Load(const std::string& fen) {
    auto pos = std::make_unique<EnginePosition>();
    std::string error;
    EXPECT_TRUE(pos->SetFen(fen, false, nullptr, &error)) << fen << ": " << error;
    return pos;
  }

  static std::vector<EngineMove> Moves(const ScoredMove* begin, const ScoredMove* end) {
    std::vector<EngineMove> moves;
    for (const ScoredMove* it = begin; it != end; ++it) moves.push_back(it->move);
    return moves;
  }

  static std::vector<EngineMove> LegalMoves(const EnginePosition& pos) {
    const EngineMoveList list(pos);
    return Moves(list.begin(), list.end());
  }

  static std::vector<EngineMove> Sorted(std::vector<EngineMove> moves) {
    std::sort(moves.begin(), moves.end());
    return moves;
  }

  static bool Has(const std::vector<EngineMove>& moves, EngineMove m) {
    return std::find(moves.begin(), moves.end(), m) != moves.end();
  }

  static constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
};
