#!/usr/bin/env bash
# Runs the Windows test programs of build-windows/ under Wine, on a virtual X display.
# One Wine server is kept for the whole run (tests start hundreds of programs) and ended
# afterwards, with every Windows program still running in the build's prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEPREFIX=$PWD/build-windows/wineprefix WINEDEBUG=-all
scripts/wine-run.sh cmd /c exit >/dev/null 2>&1 || true  # creates the prefix once
wineserver=/usr/lib/wine/wineserver
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wineserver" -p 2>/dev/null || true  # already running for this prefix is fine
# Windows that the tests open need a display: a virtual one of their own.
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" ctest --preset windows "$@"
