#!/usr/bin/env bash
# Installs what is missing, builds zem for release (in the folder scripts/build.sh and
# scripts/try.sh use, so a build made by either is reused), makes its Debian package with CPack
# and checks it with lintian: any error or warning fails. Prints the .deb's path.
# Usage: scripts/package.sh [build-dir]   (default build-release/)
# ZEM_PACKAGE_MAINTAINER="Name <address>" sets the package's maintainer.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${1:-$root/build-release}")

"$root/scripts/deps.sh" lintian
"$root/scripts/build.sh" "$build"
echo "== Packing"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package")
deb=$(ls "$build"/package/zem_*.deb)
dpkg-deb --info "$deb"
echo "== lintian $deb"
lintian --fail-on error,warning "$deb"
echo "built: $deb"
echo "install: sudo apt install $deb"
