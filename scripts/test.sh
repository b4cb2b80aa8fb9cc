#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test with ctest.
# BUILD_DIR and JOBS may be set from outside; extra arguments go to ctest (and leave out
# the sanitizer pass, which only a whole run makes).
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
# A failed run ends with what its failed tests reported, so that the failure stands at the
# end of a long output, where a reader of its tail finds it.
status=0
(cd "$build_dir" && ctest --output-on-failure -j "$jobs" "$@") || status=$?
if [ "$status" -ne 0 ]; then
  bash scripts/lib/failure_lines.sh "$build_dir/Testing/Temporary/LastTest.log" || true
  exit "$status"
fi

# A whole run also builds the unit tests of the lesson, the settings, the class courses,
# the homepage, my students, the chat windows, the lesson commands, the classroom panels
# and the classroom with the address and undefined-behaviour sanitizers and runs them: a
# freed device set read by a settings check, a card's shadow deleted while Qt hid the
# card under the pointer, and a classroom's record download that kept its fetcher after
# the window had gone, once passed every ordinary build. The classroom's failure tests
# (label classroom_failures: a dozen cuts of the teacher's connection in one process,
# over ten minutes under the sanitizers) stay out. SANITIZER_PASS=0 leaves it out.
# On a machine so slow that the ordinary run alone took most of an hour, the pass would
# not end in time: it is then left out, and the run says so.
if [ $# -eq 0 ] && [ "${SANITIZER_PASS:-1}" != 0 ]; then
  if [ "$SECONDS" -gt 3300 ]; then
    echo "test.sh: the sanitizer pass is left out: the ordinary run took ${SECONDS} s" >&2
  else
    LABELS="lesson setting class_course homepage my_student im_ui command classroom_panels classroom" \
      SANITIZERS=address,undefined \
      JOBS="$jobs" bash scripts/asan.sh
  fi
fi
