#!/usr/bin/env bash
# Runs the classroom simulation over many seeds: COUNT seeds from FROM, split over JOBS
# processes of the test binary (each with its own service double), in chunks of CHUNK
# seeds a process. Prints every failing seed with what failed, and the totals: the named
# exception's count by kind and what it cost the seated students by kind, the known faults
# counted by kind, how many lessons met each hard case and played each action, and the
# named exceptions in honest lessons. With KMV_SIM_TWICE=1 each seed
# runs twice and the seeds whose two runs played two lessons are named.
#   testing/classroom_sim/run_seeds.sh BUILD_DIR FROM COUNT [JOBS] [CHUNK]
# (SIM_BINARY names another binary; SIM_LOGS=dir sums up an earlier run's logs)
set -uo pipefail
build=${1:?build dir}
from=${2:?first seed}
count=${3:?seed count}
jobs=${4:-4}
chunk=${5:-50}
binary=${SIM_BINARY:-"$build/tests/classroom/kmv_classroom_sim_tests"}
[ -x "$binary" ] || { echo "no $binary" >&2; exit 2; }
out=$(mktemp -d)
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8 KMV_TEST_TIME_LIMIT_S=100000
run_chunk() {
  local first=$1 n=$2
  KMV_SIM_FROM=$first KMV_SIM_SEEDS=$n "$binary" >"$out/chunk_$first.log" 2>&1
}
next=$from
end=$((from + count))
# SIM_LOGS=dir: sums up the logs of an earlier run (stopped or not) instead of running.
[ -n "${SIM_LOGS:-}" ] && { out=$SIM_LOGS; next=$end; }
while [ "$next" -lt "$end" ]; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  n=$chunk
  [ $((next + n)) -gt "$end" ] && n=$((end - next))
  run_chunk "$next" "$n" &
  next=$((next + n))
done
wait
ran=$(cat "$out"/chunk_*.log | grep -c '^\[seed\]')
failed=$(cat "$out"/chunk_*.log | grep '^\[failed seed\]' | awk '{print $3}' | sort -n | tr '\n' ' ')
exceptions=$(cat "$out"/chunk_*.log | grep -c '^\[exception\]')
echo "seeds run: $ran of $count (from $from)"
echo "failed seeds: ${failed:-none}"
echo "named exceptions: $exceptions"
cat "$out"/chunk_*.log | grep '^\[exception kind\]' | sed 's/^\[exception kind\] //' |
  awk -F': ' '{n[$1] += $2} END {for (k in n) printf "exceptions, %s: %d\n", k, n[k]}'
cat "$out"/chunk_*.log | grep '^\[exception cost\]' | sed 's/^\[exception cost\] //' |
  awk -F': ' '{n[$1] += $2} END {for (k in n) printf "what the exceptions cost, %s: %d\n", k, n[k]}'
judged=$(cat "$out"/chunk_*.log | grep '^\[exception judged out\]' | awk '{n += $4} END {print n + 0}')
echo "gap moves a seated player's own move judged out: $judged"
cat "$out"/chunk_*.log | grep '^\[loss\]' | sed 's/^\[loss\] //' |
  awk -F': ' '{n[$1] += $2; l[$1]++} END {for (k in n) printf "lost by design, %s: %d in %d lessons\n", k, n[k], l[k]}'
cat "$out"/chunk_*.log | grep '^\[known fault\]' | sed 's/^\[known fault\] //' |
  awk -F': ' '{n[$1] += $2; l[$1]++} END {for (k in n) printf "known fault, %s: %d in %d lessons\n", k, n[k], l[k]}'
twice=$(cat "$out"/chunk_*.log | grep '^\[two lessons\]' | awk '{print $3}' | sort -n | tr '\n' ' ')
[ -n "${KMV_SIM_TWICE:-}" ] && echo "seeds that played two lessons (KMV_SIM_TWICE): ${twice:-none}"
cat "$out"/chunk_*.log | grep '^\[case\]' | sed 's/^\[case\] //' | sort | uniq -c |
  awk -v ran="$ran" '{n = $1; $1 = ""; printf "lessons with%s: %d of %d\n", $0, n, ran}'
# Each action the lessons must play, in how many lessons (at least one in five, or "short").
cat "$out"/chunk_*.log | grep '^\[played\]' | sed 's/^\[played\] //' | sort | uniq -c |
  awk -v ran="$ran" '{n = $1; $1 = ""; printf "played%s: %d of %d (%.0f%%)%s\n", $0, n, ran, 100 * n / ran,
                      5 * n < ran ? ", short of one in five" : ""}'
# The named exceptions in honest lessons (none is owed), from each lesson's lines up to its
# "[seed]" line.
cat "$out"/chunk_*.log | awk '/^\[exception\]/ {e++} /^\[case\] no hostile member/ {h = 1}
  /^\[seed\]/ {if (h) {lessons++; if (e) {bad++; n += e}} e = 0; h = 0}
  END {printf "honest lessons: %d, with named exceptions: %d (%d exceptions)\n", lessons, bad, n}'
grep -h "Failure\|seed [0-9]* (" "$out"/chunk_*.log | grep -v '^\[' | sort | uniq | head -200
echo "logs: $out"
