#!/bin/bash
# Takes the README's picture of the program (docs/screenshot.png) on a private
# X display (Xvfb, 1280x900) with the openbox window manager: two drawn
# fractal windows with their status bars and the Color Controls window.
#
# Usage: bash scripts/screenshot.sh [formula.fll render.rll [renderIndex blendMethod]]
# (default: the built formula01 and render01). Needs a build in build/ and the
# Debian packages xvfb, openbox, x11-utils, xdotool and imagemagick.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VOLMAR_BUILD_DIR:-$here/build}"
showcase="$build/tests/viewer_showcase"
out="${VOLMAR_SCREENSHOT:-$here/docs/screenshot.png}"
formula="${1:-$build/bin/formula01.fll}"
render="${2:-$build/bin/render01.rll}"
index="${3:-2}"
blend="${4:-1}"
for tool in Xvfb openbox xdotool import xprop timeout; do
  command -v "$tool" >/dev/null || { echo "'$tool' is not installed" >&2; exit 1; }
done
[ -x "$showcase" ] || { echo "build the target viewer_showcase first" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  for pid in $app_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $app_pid $wm_pid $xvfb_pid; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display" | tr -d '[:space:]')"
export XAUTHORITY=/dev/null
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

(cd "$work" && QT_QPA_PLATFORM=xcb exec timeout 120 "$showcase" "$formula" "$render" "$index" "$blend") \
  >/dev/null 2>&1 &
app_pid=$!
# Both windows drawn and the Color Controls shown.
for _ in $(seq 300); do
  xdotool search --name '^Color Controls$' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 2
# The mouse over each picture fills that window's status bar (the fractal
# windows lie inside the main window, at the places the showcase gives them).
main_id="$(xdotool search --name '^Volmaris$' | head -n 1)"
eval "$(xdotool getwindowgeometry --shell "$main_id")"
for at in "260 270" "690 390"; do
  set -- $at
  xdotool mousemove $((X + $1)) $((Y + $2))
  sleep 0.3
  xdotool mousemove_relative 3 2
  sleep 0.5
done
xdotool mousemove 1275 895
sleep 0.5
import -window root "$work/shot.png"
# 256 colours keep the file small; the pictures stay smooth enough.
convert "$work/shot.png" -dither FloydSteinberg -colors 256 -strip -define png:compression-level=9 "$out"
echo "written: $out ($(stat -c %s "$out") bytes)"
