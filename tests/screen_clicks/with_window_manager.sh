#!/bin/sh
# Runs a command on the display of $DISPLAY (xvfb-run's) with a window manager on it, as a
# teacher's desktop has one: it maps, places, focuses and moves the program's windows, and
# a frameless window's drag is its move. The window manager is up before the command runs
# (its start-up command tells this shell) and ends with it; if this shell is killed, the
# display's end ends the window manager.
if ! command -v openbox >/dev/null 2>&1; then
  echo "with_window_manager.sh: openbox is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
up=""
trap 'up=1' USR1
openbox --sm-disable --startup "kill -USR1 $$" >/dev/null 2>&1 &
wm=$!
waited=0
while [ -z "$up" ]; do
  if ! kill -0 "$wm" 2>/dev/null || [ "$waited" -ge 400 ]; then
    echo "with_window_manager.sh: openbox did not come up on $DISPLAY" >&2
    kill "$wm" 2>/dev/null
    exit 1
  fi
  sleep 0.05
  waited=$((waited + 1))
done
trap - USR1
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
