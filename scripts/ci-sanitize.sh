#!/usr/bin/env bash
# Second CI pass: the core and its tests under AddressSanitizer with UBSan,
# then the endpoint's tests under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

common=(-DPAVORIK_BUILD_APP=OFF -DPAVORIK_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)

scripts/build.sh build-asan "${common[@]}" -DPAVORIK_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 300

scripts/build.sh build-tsan "${common[@]}" -DPAVORIK_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j2 --timeout 300 -L threads
