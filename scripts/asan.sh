#!/usr/bin/env bash
# Builds the tests with AddressSanitizer (leak checking included) in build-asan/ and runs
# them, by default every label. Extra arguments go to ctest, e.g. -L nim.
# SANITIZERS=address,undefined adds the undefined-behaviour checks (build-asan-ubsan/);
# any report of either ends the test that made it. LABELS="lesson setting" builds only
# the test binaries of those labels (with the programs they start) and runs exactly those
# labels; JOBS sets the parallel jobs (default: all cores).
# Leaks are reported, except the start-up objects Qt's platform plugin keeps (scripts/lsan.supp).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# Whole stacks at each allocation (the leak rules match on them: Qt's libraries keep no
# frame pointers), but only 16 frames deep: every frame is unwound from its debug tables at
# each allocation, and at the default 30 a chat test that builds a thousand bubbles ran
# for minutes.
export ASAN_OPTIONS=${ASAN_OPTIONS:-"detect_leaks=1 fast_unwind_on_malloc=0 malloc_context_size=16"}
export LSAN_OPTIONS=${LSAN_OPTIONS:-"suppressions=$PWD/scripts/lsan.supp print_suppressions=0"}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-"halt_on_error=1 print_stacktrace=1"}
sanitizers=${SANITIZERS:-address}
case "$sanitizers" in
  address) build_dir=build-asan ;;
  address,undefined) build_dir=build-asan-ubsan ;;
  *) echo "asan.sh: SANITIZERS is address or address,undefined, not '$sanitizers'" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKMV_SANITIZE="$sanitizers" \
  -DKMV_BUILD_BENCH=OFF
if [ -n "${LABELS:-}" ]; then
  read -ra labels <<< "$LABELS"
  mapfile -t targets < <(python3 scripts/lib/label_targets.py "$build_dir" "${labels[@]}")
  [ ${#targets[@]} -gt 0 ] || exit 1
  cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"
  set -- -L "^($(IFS='|'; echo "${labels[*]}"))\$" "$@"
  # A pass that selects fewer tests than it built binaries checks nothing: refuse it.
  selected=$(cd "$build_dir" && ctest -N "$@" | sed -n 's/^Total Tests: //p')
  if [ "${selected:-0}" -lt ${#targets[@]} ]; then
    echo "asan.sh: the labels select ${selected:-0} tests of ${#targets[@]} binaries" >&2
    exit 1
  fi
else
  cmake --build "$build_dir" -j "$jobs"
fi
cd "$build_dir"
ctest --output-on-failure -j "$jobs" "$@"
