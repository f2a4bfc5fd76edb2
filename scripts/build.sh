#!/usr/bin/env bash
# Installs what is missing and builds zem for release with its manual pages and completion
# scripts (without tests) into build-release/, or builds only the targets named. The folder is
# shared: scripts/try.sh builds in it too, so each reuses what the other
# compiled. Every step is shown as CMake's "[ NN%] …" line.
# Usage: scripts/build.sh [build-dir [target...]]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${1:-$root/build-release}")
shift $(( $# > 0 ? 1 : 0 ))

"$root/scripts/deps.sh"
echo "== Building in $build: ${*:-zem, its manual pages and completion scripts}"
cmake -S "$root" -B "$build" --log-level=WARNING \
  -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_TESTS=OFF -DZEM_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)" ${1:+--target "$@"}
echo "built: $build/zem"
