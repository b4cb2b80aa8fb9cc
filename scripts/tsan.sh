#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer in build-tsan/ and runs them (by default the
# base library's, where the thread core lives). Extra arguments go to ctest, e.g. -L base.
# LABELS="channel call" builds only the test binaries of those labels (with the programs
# they start) and runs exactly those labels; JOBS sets the parallel jobs (default: all
# cores). scripts/tsan.supp says which reports are not ours, and why.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# Interceptors called from uninstrumented libraries are not checked (see scripts/tsan.supp).
export TSAN_OPTIONS=${TSAN_OPTIONS:-"halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$PWD/scripts/tsan.supp"}
jobs=${JOBS:-$(nproc)}
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DKMV_SANITIZE=thread \
  -DKMV_BUILD_BENCH=OFF
if [ -n "${LABELS:-}" ]; then
  read -ra labels <<< "$LABELS"
  mapfile -t targets < <(python3 scripts/lib/label_targets.py build-tsan "${labels[@]}")
  [ ${#targets[@]} -gt 0 ] || exit 1
  cmake --build build-tsan -j "$jobs" --target "${targets[@]}"
  set -- -L "^($(IFS='|'; echo "${labels[*]}"))\$" "$@"
else
  cmake --build build-tsan -j "$jobs"
  if [ $# -eq 0 ]; then set -- -L base; fi
fi
cd build-tsan
ctest --output-on-failure -j "$jobs" "$@"
