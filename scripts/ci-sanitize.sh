#!/usr/bin/env bash
# Second CI pass: the core and its tests under AddressSanitizer with UBSan,
# then the endpoint's tests under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The presets asan and tsan of CMakePresets.json hold the options and the sanitizers' settings.
scripts/build.sh asan
ctest --preset asan

scripts/build.sh tsan
ctest --preset tsan
