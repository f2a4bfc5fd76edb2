#!/usr/bin/env bash
# Installs what is missing, builds zem with its tests (every step shown as CMake's "[ NN%] …"
# line) and runs every test. Usage: scripts/test.sh [build-dir]   (default: build/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${1:-$root/build}")

"$root/scripts/deps.sh"
echo "== Building zem and its tests in $build"
# A warning in zem's own code fails the build here (ZEM_WERROR=OFF in the environment to look
# past one, with another compiler for instance).
cmake -S "$root" -B "$build" --log-level=WARNING \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_BUILD_TESTS=ON -DZEM_BUILD_BENCH=ON -DZEM_WERROR="${ZEM_WERROR:-ON}"
cmake --build "$build" -j"$(nproc)"
echo "== Running the tests"
cd "$build"
# Most tests spend their time waiting for zem and the stub servers: twice as many at once as
# there are cores keeps the cores busy (on two cores the run takes 144 instead of 192 s).
ctest --output-on-failure -j"$(( $(nproc) * 2 ))"
