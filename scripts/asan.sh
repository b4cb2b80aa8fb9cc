#!/usr/bin/env bash
# Builds the tests with AddressSanitizer (leak checking included) in build-asan/ and runs
# them, by default every label. Extra arguments go to ctest, e.g. -L nim.
# Leaks are reported, except the start-up objects Qt's platform plugin keeps (scripts/lsan.supp).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export ASAN_OPTIONS=${ASAN_OPTIONS:-"detect_leaks=1 fast_unwind_on_malloc=0"}
export LSAN_OPTIONS=${LSAN_OPTIONS:-"suppressions=$PWD/scripts/lsan.supp print_suppressions=0"}
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DKMV_SANITIZE=address \
  -DKMV_BUILD_BENCH=OFF
cmake --build build-asan -j "${JOBS:-$(nproc)}"
cd build-asan
ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
