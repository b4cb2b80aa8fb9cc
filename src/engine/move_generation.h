// Move generation: five pseudo-legal kinds for the search and the legal list for everyone.
// The order in which moves come out is part of the contract (it is the order of the legal
// move lists the boards see).
#pragma once

#include "engine/engine_position.h"

struct ScoredMove {
  EngineMove move;
  int32_t score;
};

// Room for every pseudo-legal move of any position SetFen accepts: at most sixteen pieces a
// side, so at most a king and fifteen queens (10 + 15 * 27 = 415 moves).
constexpr int kMaxMoves = 512;

ScoredMove* GenerateCaptures(const EnginePosition& pos, ScoredMove* list);
ScoredMove* GenerateQuiets(const EnginePosition& pos, ScoredMove* list);
ScoredMove* GenerateQuietChecks(const EnginePosition& pos, ScoredMove* list);
ScoredMove* GenerateEvasions(const EnginePosition& pos, ScoredMove* list);
ScoredMove* GenerateNonEvasions(const EnginePosition& pos, ScoredMove* list);
ScoredMove* GenerateLegalMoves(const EnginePosition& pos, ScoredMove* list);

// The legal moves of a position, ended by move 0.
class EngineMoveList {
 public:
  explicit EngineMoveList(const EnginePosition& pos)
      : cur_(moves_), last_(GenerateLegalMoves(pos, moves_)) {
    last_->move = kMoveNone;
  }

  int Size() const { return static_cast<int>(last_ - moves_); }
  bool Contains(EngineMove m) const {
    for (const ScoredMove* it = moves_; it != last_; ++it)
      if (it->move == m) return true;
    return false;
  }
  const ScoredMove* begin() const { return moves_; }
  const ScoredMove* end() const { return last_; }
  // Reading pointer: the next move, or 0 at the end.
  EngineMove Next() { return cur_ != last_ ? (cur_++)->move : kMoveNone; }

 private:
  ScoredMove moves_[kMaxMoves + 1];
  ScoredMove* cur_;
  ScoredMove* last_;
};
