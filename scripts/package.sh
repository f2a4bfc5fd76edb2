#!/usr/bin/env bash
# Installs what is missing, builds zem for release and makes its Debian package with CPack.
# Usage: scripts/package.sh [build-dir]   (default build-package/); prints the .deb's path.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-package"}

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_TESTS=OFF -DZEM_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package")
deb=$(ls "$build"/package/zem_*.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo "built: $deb"
echo "install: sudo apt install $deb"
