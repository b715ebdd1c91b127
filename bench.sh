#!/usr/bin/env bash
# Installs what is missing, builds Release into build-bench/ and runs the frame path
# benchmarks: the micro benchmarks briefly, then frame_path_bench and display_bench,
# which print their tables. Usage: ./bench.sh [--quick] [frame_path_bench options, e.g.
# --frames-dir DIR]; --quick and --frames-dir go to display_bench too. --quick is a
# smoke run of about seven minutes. Not part of ./test or CI: it takes minutes
# and its figures depend on the machine's load.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh bench
export QT_QPA_PLATFORM=offscreen

min_time=0.5
for arg in "$@"; do [ "$arg" = "--quick" ] && min_time=0.05; done

echo "== micro benchmarks =="
build-bench/bin/frame_micro_bench --benchmark_min_time="$min_time"
build-bench/bin/viewing_bench --benchmark_min_time="$min_time"
echo
echo "== frame path, end to end =="
if ! command -v gst-launch-1.0 >/dev/null; then
  echo "(gst-launch-1.0 is not installed: no GStreamer column; install gstreamer1.0-tools,"
  echo " gstreamer1.0-plugins-base and gstreamer1.0-plugins-good to compare with it)"
fi
build-bench/bin/frame_path_bench "$@"

echo
echo "== on a real X display (Xvfb), the camera in another process =="
display_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) display_args+=("$1") ;;
    --frames-dir) display_args+=("$1" "${2:-}"); shift ;;
  esac
  shift
done
build-bench/bin/display_bench "${display_args[@]}"
