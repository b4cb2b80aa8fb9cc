#!/usr/bin/env bash
# Builds the manual readers' fuzz target (PGN and SGF) with clang and libFuzzer and runs it for
# a bounded time. Usage: scripts/fuzz-manual.sh [seconds] (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}

source scripts/lib/fuzz_build.sh
fuzz_build manual_fuzz

# Seeds: the first byte picks the reader (even PGN, odd SGF).
corpus="$build_dir/manual-fuzz-corpus"
mkdir -p "$corpus"
seed() { printf '%b' "$2" >"$corpus/$1"; }
seed pgn1 '\x00[Event "a"]\n[Result "1-0"]\n1. e4 e5 2. Nf3 {Nc3; d4} Nc6 (2... d6 3. d4) 3. Bb5 $1 a6!? 4. O-O 1-0\n'
seed pgn2 '\x00[Result "*"]\r\n[FEN "8/8/8/8/8/8/8/K6k w - - 0 1"]\r\n1. Kb1 *\r\n%escape\n1. d4 ; comment (\n d5 2. c4 dxc4 3. e4 b5 4. a4 c6 5. axb5 cxb5 6. Qf3 *\n'
seed pgn3 '\x00[Result "*"]\n1. e4 d5 2. exd5 Qxd5 3. Nc3 Qa5 4. d4 c6 5. Nf3 Bf5 6. Bc4 e6 7. Bd2 Bb4 8. O-O-O e8=Q 0-0 *\n'
seed sgf1 '\x01(;GM[1]FF[4]SZ[19]KM[6.5]AB[dd][pp]AW[dp];B[qd]C[a\\]b];W[]BM[1](;B[tt];W[aa:cc])(;AddBlack[ab]PL[W]W[ba]))(;B[cc])'
seed sgf2 '\x01(B[aa];W[bb](;SZ[13:9]LB[aa:x]KI[11];TB[cc][dd]AE[aa])(;FF[3]VW[aa][cc]M[ee]L[ff]))'
seed sgf3 '\x01junk[aa](;SZ[21]B[ta];W[Aa];B[ss]W[rr];AB[aa:ss])'

"$build_dir/bench/manual/manual_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
