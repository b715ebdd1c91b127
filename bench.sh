#!/usr/bin/env bash
# Installs what is missing, builds Release into build-bench/ and runs the frame path
# benchmarks: the micro benchmarks briefly, then frame_path_bench, which prints the
# table. Usage: ./bench.sh [--quick] [frame_path_bench options, e.g. --frames-dir DIR]
# --quick is a smoke run of about a minute. Not part of ./test or CI: it takes minutes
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
