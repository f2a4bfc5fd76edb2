#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in their own folder and runs each
# for a set time, starting from the seed corpus in fuzz/seeds/<target>.
# Usage: scripts/fuzz.sh [seconds-per-target [target...]]   (default 60 s, every target)
# Prints one line per target: "<target> runs=<executions> crashes=<0|1>".
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
build=${FUZZ_BUILD:-"$root/build-fuzz"}
jobs=${JOBS:-$(nproc)}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_record_decoder fuzz_writer fuzz_config_codec fuzz_parse_url fuzz_redirect fuzz_query
           fuzz_sniff fuzz_multipart fuzz_getid)
fi

"$root/scripts/deps.sh"
"$root/scripts/fuzz-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 \
  -DZEM_BUILD_TESTS=OFF -DZEM_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >/dev/null

failed=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/crashes"
  seeds=()
  [ -d "$root/fuzz/seeds/$target" ] && seeds=("$root/fuzz/seeds/$target")
  log="$build/$target.log"
  set +e
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/crashes/$target-" "$corpus" "${seeds[@]}" >"$log" 2>&1
  status=$?
  set -e
  runs=$(grep -Eo 'Done [0-9]+ runs' "$log" | grep -Eo '[0-9]+' | tail -1 || true)
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "$target runs=${runs:-0} crashes=1 (see $log)"
  else
    echo "$target runs=${runs:-0} crashes=0"
  fi
done
exit "$failed"
