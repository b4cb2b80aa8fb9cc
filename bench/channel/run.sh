#!/usr/bin/env bash
# Builds kmv_channel_bench, installs Node's "ws" client into the build folder (not kept
# in the repository) and runs both loads against one service double.
#   bench/channel/run.sh [round trips]      (BUILD_DIR: build folder, default build;
#                                            JOBS: parallel build jobs)
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=$(realpath -m "${BUILD_DIR:-build}")
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target kmv_channel_bench
node_dir=$build_dir/bench/channel/node
if [ ! -d "$node_dir/node_modules/ws" ]; then
  mkdir -p "$node_dir"
  (cd "$node_dir" && npm install --no-save --no-audit --no-fund ws >/dev/null)
fi
"$build_dir/bench/channel/kmv_channel_bench" "${1:-20000}" --node-modules "$node_dir"
