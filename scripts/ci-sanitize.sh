#!/usr/bin/env bash
# Second CI pass: everything but the benchmarks under AddressSanitizer with UBSan (the
# window's tests on Qt's offscreen platform too), then the threaded tests and the window's
# under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The presets asan and tsan of CMakePresets.json hold the options and the sanitizers' settings.
scripts/build.sh asan
ctest --preset asan

scripts/build.sh tsan
ctest --preset tsan
