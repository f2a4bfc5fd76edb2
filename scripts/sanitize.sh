#!/usr/bin/env bash
# Builds zem and its tests with AddressSanitizer + UndefinedBehaviorSanitizer in their own
# folder and runs the whole test suite there.
# Usage: scripts/sanitize.sh [build-dir [ctest arguments]]
# The ordinary build (scripts/test.sh, CI) stays uninstrumented.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-sanitize"}
shift $(( $# > 0 ? 1 : 0 ))
jobs=${JOBS:-$(nproc)}

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_BUILD_TESTS=ON -DZEM_SANITIZE=ON
cmake --build "$build" -j"$jobs"

# Every finding aborts the process it happens in; the e2e harness sees a failed run.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest --output-on-failure -j"$jobs" "$@"
