#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent and silent when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libturbojpeg0-dev zlib1g-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev
  qt6-base-dev qt6-qpa-plugins libxcb1-dev libxcb-shm0-dev libxcb-damage0-dev
  clang libclang-rt-14-dev
  xvfb xauth iproute2
  locales desktop-file-utils appstream dpkg-dev
  ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-x
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 googletest
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
