# Sourced by the fuzz scripts: installs clang and libFuzzer when missing, then configures the
# fuzz build folder ($build_dir) and builds the named target. Usage: fuzz_build <target>.
fuzz_build() {
  local need=()
  command -v clang++ >/dev/null || need+=(clang)
  dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
  if ((${#need[@]})); then
    local sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
  fi

  # The fuzz targets instrument some libraries only, and clang refuses a precompiled header
  # built with other sanitizer flags: no shared header here.
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
    -DKMV_FUZZ=ON -DKMV_BUILD_TESTS=OFF -DKMV_BUILD_TOOLS=OFF
  cmake --build "$build_dir" --target "$1" -j "${JOBS:-4}"
}
