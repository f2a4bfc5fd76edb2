#!/usr/bin/env bash
# Installs what is missing and builds zem, its manual pages and completion scripts (without
# tests) into build-release/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-release"}

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_TESTS=OFF
cmake --build "$build" -j"$(nproc)"
echo "built: $build/zem"
