#!/usr/bin/env bash
# Manual readers' speed and memory: games per second over one PGN file of 10,000 games beside
# pgn-extract checking the same file, SGF files per second over 1,000 game records, and the
# reader's peak memory against the file's size. What is missing (pgn-extract included) is
# installed first (scripts/install-deps.sh).
# Usage: scripts/bench-manual.sh [build folder] (default build); JOBS: parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export KMV_MANUAL_BENCH_DIR=${KMV_MANUAL_BENCH_DIR:-$(mktemp -d)}

bash scripts/install-deps.sh
cmake --build "$build" --target manual_read_bench manual_read -j "${JOBS:-$(nproc)}"
"$build/bench/manual/manual_read_bench" --benchmark_min_time=2
pgn="$KMV_MANUAL_BENCH_DIR/games.pgn"

# Debian installs it among the games.
extract=$(PATH=$PATH:/usr/games command -v pgn-extract)
start=$(date +%s.%N)
"$extract" -s -o /dev/null "$pgn" 2>/dev/null
end=$(date +%s.%N)
python3 -c "print('pgn-extract: %.0f games/s' % (10000 / ($end - $start)))"

# Peak memory of a whole import of the file, less that of a program that reads nothing.
python3 - "$build/tools/manual_read/manual_read" "$pgn" <<'PY'
import os, resource, subprocess, sys
def peak(path):
    pid = os.fork()
    if pid == 0:
        fd = os.open(os.devnull, os.O_WRONLY); os.dup2(fd, 1)
        os.execv(sys.argv[1], [sys.argv[1], path])
    _, _, usage = os.wait4(pid, 0)
    return usage.ru_maxrss * 1024
grown = peak(sys.argv[2]) - peak('/nonexistent.pgn')
size = os.path.getsize(sys.argv[2])
print('peak memory of reading: %.1f MB for a %.1f MB file (%.2fx)' % (grown / 1e6, size / 1e6, grown / size))
PY
