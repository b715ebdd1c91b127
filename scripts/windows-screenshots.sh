#!/usr/bin/env bash
# Screenshots of pavorik-demo.exe's window under Wine on a virtual X display: the stopped
# window, the running window with live frames and the restart countdown.
# Usage: scripts/windows-screenshots.sh [FOLDER] (default build-windows/screenshots); the
# Windows programs must be built (cmake --build build-windows).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-windows/screenshots}
demo=$root/build-windows/bin/pavorik-demo.exe
[ -f "$demo" ] || { echo "windows-screenshots: $demo is not built" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "windows-screenshots: xvfb-run is missing (package xvfb)" >&2; exit 1; }
command -v convert >/dev/null || { echo "windows-screenshots: convert is missing (package imagemagick)" >&2; exit 1; }
# Wine binds a socket of 127.0.0.10 to every address, so the demo's two cameras cannot
# share their port inside Wine: the Linux build's camsim serves them from outside, and the
# demo's own cameras stand aside.
camsim=$root/build/bin/camsim
[ -x "$camsim" ] || { echo "windows-screenshots: $camsim is not built (the Linux side: ./test or scripts/build.sh)" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

# A Wine prefix of its own: the window opens at its designed place and size, and the
# geometry stored in the build's prefix is neither read nor changed.
prefix=$(mktemp -d)
camsim_pid=
cleanup() {
  [ -z "$camsim_pid" ] || kill "$camsim_pid" 2>/dev/null || true
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all

"$camsim" --address 127.0.0.10 --address 127.0.0.11 --duration 300 --log /dev/null &
camsim_pid=$!

# The demo drives itself (START, double click, restart) and saves each picture.
PAVORIK_DEMO_SCREENSHOTS=$(WINEPREFIX=$prefix "$root/scripts/wine-run.sh" winepath -w "$out" 2>/dev/null | tr -d '\r') \
  timeout 180 xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" "$root/scripts/wine-run.sh" "$demo"
for name in stopped running countdown; do
  convert "$out/$name.bmp" "$out/$name.png" && rm -f "$out/$name.bmp"
done
ls -l "$out"/stopped.png "$out"/running.png "$out"/countdown.png
