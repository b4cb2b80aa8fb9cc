#!/usr/bin/env bash
# Prints, for each test a ctest log (Testing/Temporary/LastTest.log) has as failed, the lines
# of its output that say what failed: each GoogleTest failure with the lines after it, and the
# simulation's failed seeds; 60 lines a test at most.
#   scripts/lib/failure_lines.sh LOG
set -uo pipefail
log=${1:?ctest log}
[ -f "$log" ] || { echo "failure_lines.sh: no $log" >&2; exit 0; }
awk '
  function keep(line) { if (n < 60) kept[n++] = substr(line, 1, 300) }
  /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); n = 0; after = 0; next }
  /^<end of output>/ { after = 0; next }
  /^Test (Passed|Skipped)/ { n = 0; next }
  /^Test Failed/ || /^Test Time[Oo]ut/ {
    print "=== " name ": " $0
    for (i = 0; i < n; i++) print kept[i]
    n = 0
    next
  }
  / Failure$/ { keep($0); after = 8; next }
  after > 0 { keep($0); after--; next }
  /^\[  FAILED  \]|^\[failed seed\]|^\[two lessons\]|played two lessons|time limit/ { keep($0) }
' "$log"
