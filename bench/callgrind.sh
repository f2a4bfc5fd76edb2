#!/usr/bin/env bash
# Instruction counts as a regression guard: `zem --version`, and decoding and printing a
# page of 200 orders (bench/decode_print over the page bench/gen.py writes). Fails when a
# count moved more than 3 % from bench/callgrind-baseline.txt; `--update` rewrites the
# baseline and the profile summary bench/callgrind-profile.txt. Not part of ctest: counts
# depend on the compiler and libraries, so the baseline belongs to the project's machine.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
build="${BENCH_BUILD:-$repo/build}"
baseline="$here/callgrind-baseline.txt"
tolerance=3

command -v valgrind >/dev/null || bash "$here/deps.sh"
if [ ! -x "$build/zem" ] || [ ! -x "$build/bench/decode_print" ]; then
  cmake -S "$repo" -B "$build" -DZEM_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target zem decode_print
fi

work="$(mktemp -d /tmp/zem-callgrind.XXXXXX)"
trap 'rm -rf "$work"' EXIT
python3 "$here/gen.py" "$work/data"

# Runs the command under callgrind and prints the number of instructions it executed.
count() {
  local name="$1"
  shift
  valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" "$@" >/dev/null 2>"$work/$name.log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/$name.log"
}

declare -A now
now[zem-version]="$(count zem-version "$build/zem" --version)"
now[decode-print-200-orders]="$(count decode-print-200-orders "$build/bench/decode_print" "$work/data/orders-200.json")"

if [ "${1:-}" = "--update" ]; then
  {
    echo "# Instructions counted by bench/callgrind.sh ($(g++ -dumpfullversion), $(date -u +%Y-%m-%d))"
    for name in zem-version decode-print-200-orders; do echo "$name ${now[$name]}"; done
  } >"$baseline"
  {
    echo "Where the instructions of decoding and printing 200 orders go (callgrind, self cost, top 15):"
    echo
    callgrind_annotate --inclusive=no "$work/decode-print-200-orders.out" 2>/dev/null |
      grep -E '^ *[0-9,]+ \(' | head -15 | sed -E 's/ *\[[^]]*\] *$//; s/^ +//; s/std::expected<void, zem::Error> //; s/[^ ]*\.\.\/src\//src\//' |
      cut -c1-160
  } >"$here/callgrind-profile.txt"
  echo "callgrind: baseline updated" >&2
  cat "$baseline"
  exit 0
fi

status=0
while read -r name base; do
  case "$name" in '#'* | '') continue ;; esac
  current="${now[$name]:-}"
  if [ -z "$current" ]; then
    echo "callgrind: $name: no count" >&2
    status=1
    continue
  fi
  change=$(awk -v a="$current" -v b="$base" 'BEGIN { printf "%+.2f", (a - b) * 100 / b }')
  verdict=ok
  if awk -v c="$change" -v t="$tolerance" 'BEGIN { exit !(c > t || c < -t) }'; then
    verdict="OUT OF BOUNDS (±$tolerance %)"
    status=1
  fi
  printf '%-26s baseline %12s  now %12s  %s %%  %s\n' "$name" "$base" "$current" "$change" "$verdict"
done <"$baseline"
exit "$status"
