#!/usr/bin/env bash
# Runs the Windows test programs of build-windows/ under Wine, on a virtual X display.
# Usage: windows-tests.sh [CTEST OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEPREFIX=$PWD/build-windows/wineprefix WINEDEBUG=-all
scripts/wine-run.sh cmd /c exit >/dev/null 2>&1 || true  # creates the prefix once
if [ -z "${PAVORIK_WINE_DISPLAY_UP:-}" ]; then
  # Windows that the tests open need a display: a virtual one of their own.
  PAVORIK_WINE_DISPLAY_UP=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$0" "$@"
fi
wineserver=/usr/lib/wine/wineserver
"$wineserver" -w
# The Wine server ends a moment after its last program, and a program starting just then
# loses it ("wine client error ... Connection reset by peer"). A program of ours that
# waits for the whole run keeps the server up, and Wine's own service programs and its
# desktop are started here, away from the pipes through which CTest reads each test's
# output (they would hold them open for as long as they live).
keeper_input=$(mktemp -u)
mkfifo "$keeper_input"
scripts/wine-run.sh cmd /k <"$keeper_input" >/dev/null 2>&1 &
keeper=$!
exec 3>"$keeper_input"
trap '"$wineserver" -k 2>/dev/null || true; exec 3>&-; wait "$keeper" 2>/dev/null || true; rm -f "$keeper_input"' EXIT
scripts/wine-run.sh rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 || true
ctest --preset windows "$@"
