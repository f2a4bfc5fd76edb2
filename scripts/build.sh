#!/usr/bin/env bash
# Installs what is missing and builds the zem binary (without tests) into build/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-release"}

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target zem
echo "built: $build/zem"
