#!/bin/sh
# Makes the Debian packages with CPack into a scratch folder and checks them: the viewer's
# package holds usr/bin/pavorik, the launcher entry and the icons, and depends on what
# dpkg-shlibdeps found; the demo's package holds the demo and the simulator only.
# Usage: check_package.sh BUILD_DIR APP_ID. Exits 77 (skipped) without dpkg-shlibdeps.
set -eu
build=$1
id=$2
command -v dpkg-shlibdeps >/dev/null || { echo "dpkg-shlibdeps is missing (package dpkg-dev)"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
viewer=$(ls "$out"/pavorik_*.deb)
demo=$(ls "$out"/pavorik-demo_*.deb)
files=$(dpkg-deb -c "$viewer" | awk '{print $6}')
for want in ./usr/bin/pavorik ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
            ./usr/share/icons/hicolor/48x48/apps/$id.png; do
  echo "$files" | grep -qx "$want" || { echo "$viewer lacks $want"; exit 1; }
done
dpkg-deb -f "$viewer" Depends | grep -q libqt6widgets6 || { echo "$viewer: no dependencies found"; exit 1; }
[ "$(dpkg-deb -f "$viewer" Package)" = pavorik ]
demoFiles=$(dpkg-deb -c "$demo" | awk '$6 ~ /\/bin\/./ {print $6}' | tr '\n' ' ')
[ "$demoFiles" = "./usr/bin/pavorik-camsim ./usr/bin/pavorik-demo " ] || { echo "$demo holds $demoFiles"; exit 1; }
echo "packages: $(basename "$viewer") $(basename "$demo")"
