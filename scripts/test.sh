#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test with ctest.
# BUILD_DIR and JOBS may be set from outside; extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

# A test that cannot fail is caught before anything is installed or built.
bash scripts/lib/check_no_qtry.sh

bash scripts/install-deps.sh

export LANG=C.UTF-8 LC_ALL=C.UTF-8
build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release ${CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$jobs"
cd "$build_dir"
ctest --output-on-failure -j "$jobs" "$@"
