#!/usr/bin/env bash
# Installs what is missing, builds, starts the local service double and the client
# pointed at it, the way any deployment is pointed elsewhere: "res/setting.xml" beside the
# program and the setting "reading_setting" = "true". The client runs on the user's
# display; without one it runs under xvfb-run and a screenshot is saved to look at.
# Each run deploys the client in a folder of its own (build/runs/run.*, removed at its
# end), so that several runs on one build folder keep their own settings and CA; the
# screenshot, the demo's steps and the double's log are moved to the build folder at the
# run's end. A run's folder is locked while the run or a process it started lives; a run
# that starts removes the folders of runs that are gone (one ended by SIGKILL leaves its
# folder). Stopped (SIGTERM, SIGINT, SIGHUP), the script ends the client, xvfb-run's X
# server and the service double before it exits; killed (SIGKILL), it leaves none of them
# running: each ends by itself once the script is gone (scripts/lib/run_client.sh).
#
# With --demo-call, a simulated student calls once the demo teacher has signed in (the
# demo teacher's number and password are filled in on the login page): accept, press
# start, and it answers each of your moves on the Go board from its script, then ends the
# lesson, which asks for the teacher's evaluation of the student (the script tells the
# service double so first, and stops when the double refuses). Without a display the demo
# plays the teacher's side itself (accept and start clicked through the X server of
# xvfb-run, as a person's clicks arrive; then it rates the student, opens the homepage and
# takes two demands); its steps go to build/demo-call-trace.txt and its screenshot is
# taken mid-lesson, with stones on the board.
#
# With --demo-class, once the demo teacher has signed in, a class-course room in progress
# opens with six simulated students, who greet the teacher in the chat: press the class
# button to start, seat two students with the seat panel's add buttons and start a duel
# with its start button: the two play it (one student on both seats plays both sides),
# each on his own turn once the room gave him back the last stone. Without a display the
# demo plays the teacher's side itself (its seating takes a detour: the first student on
# the bottom seat, on the top too, off the top again, the second on the top; the duel on
# the board KMV_DEMO_DUEL_LINES names, 9, 13 or 19 lines, 19 without it), its
# clicks on the class button and the seat panel's buttons sent through the X server of
# xvfb-run at the buttons' screen points, as a person's arrive; its steps go to
# build/demo-class-trace.txt and its screenshot is taken mid-duel. A demo step
# that does not come within its time ends the demo with a "failed ..." line, and this
# script then exits with 1.
#
# With --demo-chat, once the demo teacher has signed in and opened the chat of the demo
# student 林小雨, her 1,000 messages arrive in one delivery, as a reconnect's offline
# messages do. Without a display the demo plays the teacher's side itself (the chat button,
# her row); its steps go to build/demo-chat-trace.txt and its screenshot is taken once the
# last message is shown.
#
# The script exits with the client's own failure, display or not: its exit status (128 +
# the signal when it crashed), or 1 for a demo's failed step (scripts/lib/run_client.sh).
#
#   BUILD_DIR   build folder (build)          RUN_DATA   the client's data folder
#   JOBS        parallel build jobs           SHOT_SECONDS  wait before the screenshot (6;
#                                                           the demo takes its own in the
#                                                           lesson)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

usage="usage: scripts/run.sh [--demo-call | --demo-class | --demo-chat]"
demo_call=
demo_class=
demo_chat=
for arg in "$@"; do
  case "$arg" in
    --demo-call) demo_call=1 ;;
    --demo-class) demo_class=1 ;;
    --demo-chat) demo_chat=1 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
if [ "$demo_call$demo_class$demo_chat" != "" ] && [ "$demo_call$demo_class$demo_chat" != 1 ]; then
  echo "$usage" >&2; exit 2
fi

bash scripts/install-deps.sh

export LANG=C.UTF-8 LC_ALL=C.UTF-8
build_dir=$(realpath -m "${BUILD_DIR:-build}")
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release ${CMAKE_ARGS:-} >/dev/null
program=kalmorvend_tea
[ -n "$demo_call" ] && program=kmv_demo_call
[ -n "$demo_class" ] && program=kmv_demo_class
[ -n "$demo_chat" ] && program=kmv_demo_chat
cmake --build "$build_dir" -j "$jobs" --target "$program" kmv_service_double kmv_screen_grab

# A data folder of its own, so that the run never touches the user's real settings.
run_data=$(realpath -m "${RUN_DATA:-$build_dir/run-data}")
export XDG_DATA_HOME=$run_data
# The IM stand-in gives the demo teacher, at login, the students, class-course groups and
# chats that the service double answers for (one fixture for both).
export KMV_NIM_SIM_DEMO=$root/testing/service/fixtures/demo_im.json

# The run's own deployment of the client (scripts/lib/run_deployment.sh): another run on
# this build folder never replaces the settings or the CA this run's client reads. What
# the run leaves to look at is written there too, and moved to the build folder at its
# end (replacing an earlier run's).
source scripts/lib/run_deployment.sh
source scripts/lib/run_client.sh
mkdir -p "$build_dir/runs"
sweep_run_deployments "$build_dir/runs"
run_dir=$(mktemp -d "$build_dir/runs/run.XXXXXX")
lock_run_deployment "$run_dir"
outputs=(service-double.log run-screenshot.png demo-call-trace.txt demo-class-trace.txt
  demo-chat-trace.txt)
service_pid=
client_pid=
xvfb_pid=
cleanup() {
  stop_run_client
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  local name
  for name in "${outputs[@]}"; do
    if [ -f "$run_dir/$name" ] && mv -f "$run_dir/$name" "$build_dir/$name"; then
      echo "kept: $build_dir/$name"
    fi
  done
  remove_run_deployment "$run_dir"
}
trap cleanup EXIT
# A signal ends the script through its exit handler.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
make_run_deployment "$build_dir" "$program" "$run_dir"

# The service double on a free port; its throw-away CA becomes the client's "all.pem". It
# ends with the script, however the script ends, and holds no lock on the run's folder.
service_out=$run_dir/service-out.txt
ENDS_WITH_PARENT_PID=$$ scripts/lib/ends_with_parent --signal TERM \
  "$build_dir/testing/service/kmv_service_double" --port 0 --ca-out "$run_dir/all.pem" \
  >"$service_out" 2>"$run_dir/service-double.log" {run_lock}>&- &
service_pid=$!
for _ in $(seq 100); do
  grep -q "port=" "$service_out" && break
  kill -0 "$service_pid" 2>/dev/null || { echo "the service double did not start" >&2; exit 1; }
  sleep 0.1
done
port=$(sed -n 's/.* port=\([0-9]*\) .*/\1/p' "$service_out" | head -n1)
socket_port=$(sed -n 's/.* socket_port=\([0-9]*\).*/\1/p' "$service_out" | head -n1)
[ -n "$port" ] && [ -n "$socket_port" ] || { echo "no port from the service double" >&2; exit 1; }
echo "service double: https://127.0.0.1:$port"
# The demo's pictures are served by the double.
export KMV_NIM_SIM_BASE_URL=https://127.0.0.1:$port

source scripts/lib/run_settings.sh
write_run_settings "$run_dir" "$run_data" "$port" "$socket_port" "$run_dir/all.pem"
# The web engine's sandbox does not run as root.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
client=$run_dir/$program
shot_seconds=${SHOT_SECONDS:-6}
demo=$demo_call$demo_class$demo_chat
if [ -n "$demo" ]; then
  # The demo teacher's number and password go into the login page.
  fixture=testing/service/fixtures/demo_teacher.json
  KMV_DEMO_MOBILE=$(sed -n 's/.*"mobile": *"\([^"]*\)".*/\1/p' "$fixture")
  KMV_DEMO_PASSWORD=$(sed -n 's/.*"password": *"\([^"]*\)".*/\1/p' "$fixture")
  export KMV_DEMO_MOBILE KMV_DEMO_PASSWORD
fi
if [ -n "$demo_call" ]; then
  # The demo lesson asks for the teacher's evaluation once it ends. The double refuses a
  # POST without a body (400); any refusal stops the run here.
  if ! answer=$(curl -sS --fail-with-body --cacert "$run_dir/all.pem" -X POST --data '' \
    "https://127.0.0.1:$port/__test/lesson?action=appraise&value=1" 2>&1); then
    echo "the service double refused the demo lesson's evaluation: $answer" >&2
    exit 1
  fi
  echo "the demo lesson will ask for its evaluation"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export KMV_DEMO_AUTOPLAY=homepage KMV_APP_TRACE=$run_dir/demo-call-trace.txt
    rm -f "$KMV_APP_TRACE"
  fi
fi
if [ -n "$demo_class" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export KMV_DEMO_AUTOPLAY=teacher KMV_APP_TRACE=$run_dir/demo-class-trace.txt
    rm -f "$KMV_APP_TRACE"
  fi
fi
if [ -n "$demo_chat" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export KMV_DEMO_AUTOPLAY=teacher KMV_APP_TRACE=$run_dir/demo-chat-trace.txt
    rm -f "$KMV_APP_TRACE"
  fi
fi
status=0
run_client "$client" "$demo" "$run_dir/run-screenshot.png" "$shot_seconds" \
  "$build_dir/tests/app/kmv_screen_grab" "$run_dir/tmp" || status=$?
exit "$status"
