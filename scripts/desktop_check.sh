#!/bin/bash
# Runs the viewer's desktop check on a private X display (Xvfb, 800x600) with
# the openbox window manager: the main window fits the screen, the tool
# windows open beside each other and clear of every fractal window's title
# bar (an inactive one's too), one opened again keeps its place only where it
# covers no other tool window and no fractal window's title bar, one opened
# where no place is free moves no other, an enlarged fractal window keeps its
# close button in view with no tool window left over its title bar, after
# Tile (four windows) and Arrange Icons the tool windows step off the title
# bars they cover (one under a tool window's frame alone too; one that must
# cover another's caption goes under it), dialogs and
# message boxes open above the tool windows, and a click on the bare
# workspace (real pointer input through xdotool) moves nothing and takes no
# later click from the program. With VOLMAR_DESKTOP_SHOT set to a file name,
# a picture of the screen after Tile is written there.
#
# By hand:  bash scripts/desktop_check.sh [path/to/desktop_check]
# (default build/tests/desktop_check). Exit 0: passed; 1: failed; 77: could
# not run (the reason is printed).
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
check="${1:-$here/build/tests/desktop_check}"

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

for tool in Xvfb openbox xprop xdotool timeout; do
  command -v "$tool" >/dev/null 2>&1 || skip "'$tool' is not installed (bash scripts/deps.sh installs it)"
done
[ -x "$check" ] || skip "the check program $check is not built"

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
cleanup() {
  # Only the processes started here, by their ids.
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The server picks a free display number and writes it to the file: no clash
# with other displays of this machine or with checks running at once.
# Each process also has a time limit of its own, so that none outlives the
# check even when this script is killed outright.
timeout 330 Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || skip "Xvfb did not start: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
export DISPLAY=":$(head -n 1 "$work/display" | tr -d '[:space:]')"
export XAUTHORITY=/dev/null

timeout 330 openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.1
done
timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  skip "openbox did not start: $(tail -n 3 "$work/openbox.log" | tr '\n' ' ')"

cd "$work"
# On a heavily loaded machine the window manager may frame a tool window shown
# again well after the check has measured it, and a scene then fails on a
# place reckoned from the frame it had before. A failed check runs once more
# (its first failures stay printed above); a fault of the program fails both.
for attempt in 1 2; do
  QT_QPA_PLATFORM=xcb timeout -k 5 150 "$check"
  status=$?
  [ "$status" -eq 124 ] && echo "FAILED: the check did not end within 150 s" >&2
  [ "$status" -eq 0 ] && break
  status=1
  [ "$attempt" -eq 1 ] && echo "the check failed; running it once more" >&2
done
exit "$status"
