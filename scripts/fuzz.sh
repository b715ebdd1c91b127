#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for a number of seconds. New inputs go to the build folder; the committed seed
# corpus in fuzz/corpus/<target> is only read.
# Usage: scripts/fuzz.sh [SECONDS=30] [BUILD_DIR=build-fuzz]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
dir=${2:-build-fuzz}
case $dir in /*) ;; *) dir=$root/$dir ;; esac

# The preset fuzz of CMakePresets.json holds the compiler and its flags.
(cd "$root" && cmake --preset fuzz -B "$dir" >/dev/null)

mapfile -t targets < <(grep -v '^$' "$dir/fuzz/targets.txt")
cmake --build "$dir" -j2 --target "${targets[@]}"

status=0
passed=0
failed=0
for t in "${targets[@]}"; do
  work=$dir/fuzz/corpus/$t
  mkdir -p "$work"
  seeds=()
  [ -d "$root/fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
  echo "== $t for ${seconds}s"
  if ! "$dir/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$dir/fuzz/$t-" "$work" "${seeds[@]}"; then
    echo "!! $t failed; the input is in $dir/fuzz/" >&2
    status=1
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
