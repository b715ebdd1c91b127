#!/usr/bin/env bash
# Screenshots of the demo's window under a virtual X display at 100%: the stopped window,
# the running window with live frames and the restart countdown.
# Usage: scripts/screenshots.sh [FOLDER] (default build/screenshots); the demo must be
# built (./run or scripts/build.sh build). BUILD=<dir> picks another build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots}
build=${BUILD:-$root/build}
demo=$build/bin/pavorik-demo
[ -x "$demo" ] || { echo "screenshots: $demo is not built" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing (package xvfb)" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

# A fresh configuration folder: the window opens at its designed size, and the user's
# own stored geometry is neither read nor changed.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT

# The demo drives itself (START, double click, restart) and saves each picture.
XDG_CONFIG_HOME=$config QT_SCALE_FACTOR=1 QT_ENABLE_HIGHDPI_SCALING=0 \
PAVORIK_DEMO_SCREENSHOTS=$out \
  timeout 120 xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" "$demo"
ls -l "$out"/stopped.png "$out"/running.png "$out"/countdown.png
