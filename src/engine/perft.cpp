/*
 * Counts the positions at a given depth by recursion, playing and undoing each legal move on one
 * shared position.
 */
#include "engine/perft.h"

#include "engine/move_generation.h"

uint64_t Perft(EnginePosition& pos, int depth) {
  if (depth <= 0) return 1;
  ScoredMove moves[kMaxMoves];
  ScoredMove* const end = GenerateLegalMoves(pos, moves);
  const EngineCheckInfo info(pos);
  // One record serves all siblings, since each move is undone before the next.
  EngineStateInfo record;
  uint64_t nodes = 0;
  for (ScoredMove* it = moves; it != end; ++it) {
    pos.DoMoveWithCheckInfo(it->move, record, info, pos.GivesCheck(it->move, info));
    nodes += depth > 1 ? Perft(pos, depth - 1) : 1;
    pos.UndoMove(it->move);
  }
  return nodes;
}
