// Move generation speed: the legal list alone, and a perft with make/unmake at every node.
#include <benchmark/benchmark.h>

#include "engine/engine_startup.h"
#include "engine/move_generation.h"
#include "engine/perft.h"

namespace {

const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

void BM_GenerateLegalMoves(benchmark::State& state) {
  StartEngineOnce();
  EnginePosition pos{};
  pos.SetFen(kPositions[state.range(0)], false, nullptr);
  // The generator gets only a pointer and no size, so the buffer must have room for the longest
  // list a position can give.
  ScoredMove moves[kMaxMoves];
  int64_t count = 0;
  for (auto _ : state) {
    ScoredMove* end = GenerateLegalMoves(pos, moves);
    benchmark::DoNotOptimize(end);
    // The returned pointer is one past the last move, so the difference is the length of the list.
    count += end - moves;
  }
  state.counters["moves/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
}
// Both ends of the range are included, so 0 to 5 covers the six entries of kPositions; a new
// position needs this range and the one for BM_Perft extended.
BENCHMARK(BM_GenerateLegalMoves)->DenseRange(0, 5);

void BM_Perft(benchmark::State& state) {
  StartEngineOnce();
  EnginePosition pos{};
  pos.SetFen(kPositions[state.range(0)], false, nullptr);
  uint64_t nodes = 0;
  // One position serves all iterations, so Perft must leave it as it found it. From the starting
  // position each pass adds 8,902 nodes.
  for (auto _ : state) nodes += Perft(pos, 3);
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Perft)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
