# Runs the client for scripts/run.sh and returns the client's own failure: its exit status
# (128 + the signal when it died of one), or 1 when a demo without a display traced a step
# that did not come in time. Sourced; the caller's exit handler calls stop_run_client.
#
#   run_client CLIENT DEMO SHOT SHOT_SECONDS GRAB [TMP]
#
# On a display the client runs there until the user closes it. Without one it runs under
# xvfb-run: a demo (DEMO not empty) saves its own picture to SHOT and plays until it ends,
# writing its steps to $KMV_APP_TRACE, which is printed; the plain client gets SHOT_SECONDS,
# GRAB saves the screen to SHOT and the client is then stopped (SIGTERM), which is no
# failure of its own (one that ended before that returns its status). xvfb-run runs in a
# process group of its own (its pid in xvfb_pid while it runs), so that stop_run_client
# ends it with its X server and the client when the script itself is stopped.
#
# A script that is killed (SIGKILL) runs no exit handler: so every process between the
# script and the client, and the client itself, is started through
# scripts/lib/ends_with_parent (the kernel's parent-death signal, SIGKILL once the process
# that started it is gone), so that the client and what lies between end with the script
# however it ends. xvfb-run starts its X server itself, by the name "Xvfb": it finds
# scripts/lib/xvfb/Xvfb first, which starts the server so that it gets SIGTERM once
# xvfb-run is gone (and removes its display's lock). xvfb-run's own clean-up, which
# removes its temporary folder (the display's Xauthority), does not run either: given TMP
# (the run's own folder, which the next run removes once the run is gone), xvfb-run makes
# that folder there; the client gets the caller's TMPDIR back.
#
#   stop_run_client    ends the client and xvfb-run's group, if still running, and waits
#                      for them (the caller's exit handler)
stop_run_client() {
  if [ -n "${client_pid:-}" ]; then
    kill "$client_pid" 2>/dev/null || true
    wait "$client_pid" 2>/dev/null || true
    client_pid=
  fi
  if [ -n "${xvfb_pid:-}" ]; then
    local group=$xvfb_pid _
    kill -TERM -- "-$group" 2>/dev/null || true
    wait "$group" 2>/dev/null || true
    # The X server and the client may outlive xvfb-run by a moment; one deaf to SIGTERM
    # is killed.
    for _ in $(seq 50); do
      kill -0 -- "-$group" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$group" 2>/dev/null || true
    xvfb_pid=
  fi
}

run_client() {
  local client=$1 demo=$2 shot=$3 shot_seconds=$4 grab=$5 tmp=${6:-}
  local status=0
  local lib ends xvfb_path
  local -a into_tmp=() back=()
  lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  ends=$lib/ends_with_parent
  xvfb_path=$lib/xvfb:$PATH
  # xvfb-run's temporary folder in TMP; what runs under it has the caller's TMPDIR back.
  if [ -n "$tmp" ]; then
    mkdir -p "$tmp"
    into_tmp=(env "TMPDIR=$tmp")
    if [ -n "${TMPDIR+set}" ]; then back=(env "TMPDIR=$TMPDIR"); else back=(env -u TMPDIR); fi
  fi
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    ENDS_WITH_PARENT_PID=$$ "$ends" "$client" &
    client_pid=$!
    wait "$client_pid" || status=$?
    client_pid=
  else
    rm -f "$shot"
    echo "no display: running under xvfb-run; screenshot in $shot"
    if [ -n "$demo" ]; then
      # The demo takes its own picture at a step of the lesson (or of its last screen when
      # it ends before), so that no fixed wait can miss the lesson.
      KMV_DEMO_SCREENSHOT=$shot PATH=$xvfb_path ENDS_WITH_PARENT_PID=$$ "$ends" \
        "${into_tmp[@]}" setsid xvfb-run -a -s "-screen 0 1280x800x24" "$ends" "${back[@]}" \
        "$client" &
      xvfb_pid=$!
      wait "$xvfb_pid" || status=$?
      xvfb_pid=
    else
      # The client stopped here dies of SIGTERM (143), which is not its own failure; one
      # that ended before keeps its status.
      PATH=$xvfb_path ENDS_WITH_PARENT_PID=$$ "$ends" "${into_tmp[@]}" setsid xvfb-run -a \
        -s "-screen 0 1280x800x24" "$ends" "${back[@]}" bash -c '
        "$0" "$1" & pid=$!
        "$0" sleep "$3"
        "$0" "$2" "$4"
        kill "$pid" 2>/dev/null || true
        rc=0
        wait "$pid" || rc=$?
        [ "$rc" -eq 143 ] && rc=0
        exit "$rc"' "$ends" "$client" "$grab" "$shot_seconds" "$shot" &
      xvfb_pid=$!
      wait "$xvfb_pid" || status=$?
      xvfb_pid=
    fi
    if [ -f "$shot" ]; then echo "screenshot saved: $shot"; else echo "no screenshot was saved" >&2; fi
    if [ -n "$demo" ]; then
      echo "the demo's steps (${KMV_APP_TRACE:-}):"
      cat "${KMV_APP_TRACE:-/dev/null}" 2>/dev/null || true
      # A step that did not come in its time ended the demo early.
      if grep -q '^failed ' "${KMV_APP_TRACE:-/dev/null}" 2>/dev/null; then
        echo "the demo failed: $(grep -m1 '^failed ' "$KMV_APP_TRACE")" >&2
        [ "$status" -ne 0 ] || status=1
      fi
    fi
  fi
  if [ "$status" -ne 0 ]; then echo "the client failed: exit status $status" >&2; fi
  return "$status"
}
