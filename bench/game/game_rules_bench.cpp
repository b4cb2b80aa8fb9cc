// Speed of the board rules: Go placements and command-list replays on 19 lines, and the
// chess position adapter's legal-move queries beside the engine's own generator.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/engine_position.h"
#include "engine/engine_startup.h"
#include "engine/move_generation.h"
#include "game/go_rule_wrapper.h"
#include "game/position_adapter.h"
#include "testing/game/board_commands.h"

namespace {

// A fixed pseudo-random sequence, the same in every run.
struct Lcg {
  uint32_t state = 12345;
  uint32_t Next() { return state = state * 1664525u + 1013904223u; }
};

// A long 19-line game in rule mode with many captures: random points of a corner region
// (a small one fills up and captures quickly), keeping the accepted ones.
std::vector<game::GridPoint> AcceptedGoGame(int moves, int region, int* captures) {
  game::GoRuleWrapper rules(19, true, false);
  std::vector<game::GridPoint> game_moves;
  Lcg lcg;
  *captures = 0;
  for (int tries = 0; static_cast<int>(game_moves.size()) < moves && tries < moves * 50; ++tries) {
    const game::GridPoint p(lcg.Next() % region, (lcg.Next() >> 8) % region);
    const int colour = static_cast<int>(game_moves.size() % 2);
    const game::ChangeRecord r = rules.OperateForReplay(rules, colour, game::GridPoint(), p);
    if (!r.ok) continue;
    for (const game::ChangeEntry& e : r.changes) *captures += e.kind == game::Change && e.after == -1;
    game_moves.push_back(p);
  }
  return game_moves;
}

void BM_GoPlacements19(benchmark::State& state) {
  int captures = 0;
  const std::vector<game::GridPoint> moves = AcceptedGoGame(static_cast<int>(state.range(0)), 9, &captures);
  game::GoRuleWrapper rules(19, true, false);
  int64_t refused = 0;
  for (auto _ : state) {
    rules.SetBoardSize(19, true, false);  // empties the board
    for (size_t i = 0; i < moves.size(); ++i)
      refused += !rules.OperateForReplay(rules, static_cast<int>(i % 2), game::GridPoint(), moves[i]).ok;
  }
  if (refused) state.SkipWithError("the replayed game was refused");
  state.counters["captures"] = captures;
  state.counters["placements/s"] = benchmark::Counter(
      static_cast<double>(moves.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GoPlacements19)->Arg(300)->Unit(benchmark::kMicrosecond);

// ReplayCommands of a board log of a lesson in free mode with automatic capture: a game over
// the whole board played out, then its stones taken back to the bowls one by one, again and
// again until the list holds the number of commands (no clear, so nothing is skipped).
void BM_GoReplayCommands(benchmark::State& state) {
  int captures = 0;
  const size_t total = static_cast<size_t>(state.range(0));
  const std::vector<game::GridPoint> moves = AcceptedGoGame(300, 19, &captures);
  game::GoRuleWrapper end_of_game(19, true, false);
  for (size_t i = 0; i < moves.size(); ++i)
    end_of_game.OperateForReplay(end_of_game, static_cast<int>(i % 2), game::GridPoint(), moves[i]);
  const std::vector<game::GoStone> left = end_of_game.GetStones();
  ChessCmdInfo auto_take = kmvtest::MakeCommand(74, 1);
  auto_take.cmdValue = 1;
  std::vector<ChessCmdInfo> cmds = {kmvtest::MakeCommand(67, 2, 0), auto_take};
  while (cmds.size() < total) {
    for (size_t i = 0; i < moves.size() && cmds.size() < total; ++i)
      cmds.push_back(kmvtest::MakeCommand(46, 0, static_cast<int>(i % 2), -1, -1, moves[i].column,
                                          moves[i].row));
    for (const game::GoStone& st : left)
      if (cmds.size() < total)
        cmds.push_back(kmvtest::MakeCommand(46, 0, st.colour, st.column, st.row, -1, -1));
  }
  const ChessCmdInfoVector log(cmds);
  {
    game::GoRuleWrapper check(19, false, true);
    check.ReplayCommands(CollectCommandPointers(log));
    if (total > 1000 && check.GetMoveCount() < static_cast<int>(total) / 2)
      state.SkipWithError("the command list was not replayed");
  }
  const ChessCmdInfoList list = CollectCommandPointers(log);
  for (auto _ : state) {
    game::GoRuleWrapper rules(19, true, false);
    rules.ReplayCommands(list);
    benchmark::DoNotOptimize(rules.GetMoveCount());
  }
  state.counters["commands"] = static_cast<double>(cmds.size());
  state.counters["captures"] = captures;
}
BENCHMARK(BM_GoReplayCommands)->Arg(302)->Arg(10000)->Unit(benchmark::kMillisecond);

// The moves of a 100-move game (200 plies at most), picked pseudo-randomly among the legal ones.
std::vector<int32_t> ChessGame() {
  stk::PositionAdapter adapter(true);
  std::vector<int32_t> moves;
  Lcg lcg;
  for (int ply = 0; ply < 200; ++ply) {
    const std::vector<stk::LegalMoveInfo> legal = adapter.GetLegalMoves();
    if (legal.empty()) break;
    const stk::LegalMoveInfo m = legal[lcg.Next() % legal.size()];
    moves.push_back(m.move);
    adapter.DoMove(m.move);
  }
  return moves;
}

void BM_AdapterLegalMoves(benchmark::State& state) {
  StartEngineOnce();
  const std::vector<int32_t> moves = ChessGame();
  stk::PositionAdapter adapter(true);
  int64_t queries = 0;
  for (auto _ : state) {
    adapter.Reset(true);
    for (int32_t m : moves) {
      adapter.RefreshLegalMoves();
      benchmark::DoNotOptimize(adapter.GetLegalMoves().size());
      adapter.DoMove(m);
      ++queries;
    }
  }
  state.counters["plies"] = static_cast<double>(moves.size());
  state.counters["queries/s"] = benchmark::Counter(static_cast<double>(queries), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdapterLegalMoves)->Unit(benchmark::kMicrosecond);

// The peer: the engine's own generator over the same game, with make-move on an engine
// position (no move records built).
void BM_EngineLegalMoves(benchmark::State& state) {
  StartEngineOnce();
  const std::vector<int32_t> moves = ChessGame();
  ScoredMove buffer[kMaxMoves + 1];
  std::vector<EngineStateInfo> records(moves.size() + 1);
  int64_t queries = 0;
  for (auto _ : state) {
    EnginePosition pos{};
    pos.SetFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, nullptr);
    for (size_t i = 0; i < moves.size(); ++i) {
      benchmark::DoNotOptimize(GenerateLegalMoves(pos, buffer));
      pos.DoMove(static_cast<EngineMove>(moves[i]), records[i]);
      ++queries;
    }
  }
  state.counters["queries/s"] = benchmark::Counter(static_cast<double>(queries), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineLegalMoves)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
