#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json into its own folder (default:
# build/, asan: build-asan/, ...). Usage: build.sh PRESET [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1; shift
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset"
