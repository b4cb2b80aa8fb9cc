#!/usr/bin/env bash
# Manual readers' speed and memory: games per second over 10,000 PGN games (five files of
# 2,000, the most one import reads of a file) beside pgn-extract checking the same five
# files, SGF files per second over 1,000 game records, and the reader's peak memory against
# one file's size. What is missing (pgn-extract included) is installed first
# (scripts/install-deps.sh).
# Usage: scripts/bench-manual.sh [build folder] (default build); JOBS: parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export KMV_MANUAL_BENCH_DIR=${KMV_MANUAL_BENCH_DIR:-$(mktemp -d)}

bash scripts/install-deps.sh
cmake --build "$build" --target manual_read_bench manual_read -j "${JOBS:-$(nproc)}"
"$build/bench/manual/manual_read_bench" --benchmark_min_time=2
pgns=("$KMV_MANUAL_BENCH_DIR"/games-{1..5}.pgn)

# Debian installs it among the games. Timed silent; then an untimed run says how many games
# it read and how many it matched (found legal): both must be the 10,000 the reader read.
extract=$(PATH=$PATH:/usr/games command -v pgn-extract)
# Timed as the bench's games/s is: by processor time (its rates divide by it), so that a
# loaded machine slows neither side more than the other; the wall time beside it.
timing=$(python3 - "$extract" "${pgns[@]}" <<'PY'
import os, sys, time
start = time.monotonic()
pid = os.fork()
if pid == 0:
    fd = os.open(os.devnull, os.O_WRONLY); os.dup2(fd, 2)
    os.execv(sys.argv[1], [sys.argv[1], '-s', '-o', '/dev/null'] + sys.argv[2:])
_, status, usage = os.wait4(pid, 0)
wall = time.monotonic() - start
if status != 0: sys.exit('pgn-extract failed')
cpu = usage.ru_utime + usage.ru_stime
print('%.0f games/s by processor time (%.2f s), %.0f by wall time (%.2f s)'
      % (10000 / cpu, cpu, 10000 / wall, wall))
PY
)
counted=$("$extract" -o /dev/null "${pgns[@]}" 2>&1 | grep -oE '[0-9]+ games matched out of [0-9]+' |
  tail -1)
if [ "$counted" != "10000 games matched out of 10000" ]; then
  echo "pgn-extract did not check the reader's 10,000 games: ${counted:-no count}" >&2
  exit 1
fi
echo "pgn-extract: 10000 games in 5 files, $timing"
pgn=${pgns[0]}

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
