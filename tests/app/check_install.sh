#!/bin/sh
# Installs each component into a staging folder as a package would and checks it: the
# viewer with a launcher entry and metainfo that the desktop's validators accept and its
# icons at their sizes; the demo and the simulator under names of their own.
# Usage: check_install.sh BUILD_DIR APP_ID. Exits 77 (skipped) without the validators.
set -eu
build=$1
id=$2
for tool in desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; exit 77; }
done
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage/viewer/usr" --component pavorik >/dev/null
root=$stage/viewer/usr
test -x "$root/bin/pavorik"
desktop-file-validate "$root/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/$id.metainfo.xml" >/dev/null
grep -qx "Icon=$id" "$root/share/applications/$id.desktop"
for size in 16 24 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
  # A PNG's width and height follow its 16-byte signature and chunk header.
  shown=$(od -An -tu4 --endian=big -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')
  [ "$shown" = "$size $size" ] || { echo "$icon is $shown, not $size x $size"; exit 1; }
done
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/pavorik" --version >/dev/null
found=$(cd "$root" && find . -type f | sort | tr '\n' ' ')
case $found in *demo*|*camsim*) echo "the viewer's component holds the demo: $found"; exit 1 ;; esac

cmake --install "$build" --prefix "$stage/demo/usr" --component demo >/dev/null
found=$(cd "$stage/demo/usr" && find . -type f | sort | tr '\n' ' ')
[ "$found" = "./bin/pavorik-camsim ./bin/pavorik-demo " ] || { echo "the demo's component holds: $found"; exit 1; }
echo "installed and validated: $id"
