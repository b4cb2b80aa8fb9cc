#!/usr/bin/env bash
# Builds the engine's FEN and move-making fuzz target with clang and libFuzzer and runs it for a
# bounded time. Usage: scripts/fuzz-engine.sh [seconds] (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}

source scripts/lib/fuzz_build.sh
fuzz_build engine_fen_fuzz

# A seed corpus of real positions, each followed by a few move choices ('*': Chess960).
corpus="$build_dir/engine-fuzz-corpus"
mkdir -p "$corpus"
i=0
while IFS= read -r fen; do
  printf '%s\n\x03\x11\x07\x2a\x00\x05' "$fen" >"$corpus/seed$i"
  i=$((i + 1))
done <<'FENS'
rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1
r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1
r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1
rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8
r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10
4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2
QQQQQQQQ/QQQQQQQ1/8/8/8/8/8/K6k b - - 0 1
*bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9
*2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9
FENS

"$build_dir/bench/engine/engine_fen_fuzz" -max_total_time="$seconds" -max_len=256 \
  -print_final_stats=1 "$corpus"
