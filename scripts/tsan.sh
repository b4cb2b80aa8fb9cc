#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer in build-tsan/ and runs them (by default the
# base library's, where the thread core lives). Extra arguments go to ctest, e.g. -L base.
# scripts/tsan.supp says which reports are not ours, and why.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# Interceptors called from uninstrumented libraries are not checked (see scripts/tsan.supp).
export TSAN_OPTIONS=${TSAN_OPTIONS:-"halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$PWD/scripts/tsan.supp"}
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DKMV_SANITIZE=thread \
  -DKMV_BUILD_BENCH=OFF
cmake --build build-tsan -j "${JOBS:-$(nproc)}"
cd build-tsan
if [ $# -eq 0 ]; then set -- -L base; fi
ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
