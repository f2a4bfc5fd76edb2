#!/usr/bin/env bash
# Tries zem on this machine without a Tarvello instance: installs what is missing, builds zem
# and tarvello-standin, starts the stand-in on a free port, logs in from a temporary folder and
# runs a short tour of zem's main job. The stand-in is stopped whatever happens.
#
# Usage: scripts/try.sh [build-dir]      (default: build-release, shared with scripts/build.sh)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${1:-$root/build-release}")
token=standin-token

"$root/scripts/build.sh" "$build" zem tarvello-standin

work=$(mktemp -d "${TMPDIR:-/tmp}/zem-try-XXXXXX")
zem="$build/zem"
standin_pid=""
stop_standin() {
  if [ -n "$standin_pid" ] && kill -0 "$standin_pid" 2>/dev/null; then
    kill -TERM "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  fi
}
on_exit() {
  status=$?
  stop_standin
  if [ "$status" -ne 0 ]; then
    echo "!! The tour stopped (exit status $status). Last lines of the stand-in's log:" >&2
    tail -n 5 "$work/standin.log" >&2 2>/dev/null || true
  fi
  exit "$status"
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The stand-in prints its base URL as the first line of standard output.
"$build/tarvello-standin" --port 0 --token "$token" --pdf-pending-polls 1 >"$work/standin.url" 2>"$work/standin.log" &
standin_pid=$!
url=""
for _ in $(seq 1 100); do
  url=$(head -n 1 "$work/standin.url" 2>/dev/null || true)
  [ -n "$url" ] && break
  kill -0 "$standin_pid" 2>/dev/null || { echo "tarvello-standin did not start" >&2; exit 1; }
  sleep 0.1
done
[ -n "$url" ] || { echo "tarvello-standin printed no address" >&2; exit 1; }
echo "== tarvello-standin listens on $url (token \"$token\"); working folder $work"
cd "$work"

# Runs zem with the arguments, prints the command and at most `limit` lines of its output.
limit=14
run() {
  echo
  echo "\$ zem $*"
  if ! "$zem" "$@" >"$work/out.txt" 2>"$work/err.txt"; then
    cat "$work/out.txt" "$work/err.txt"
    return 1
  fi
  cat "$work/err.txt"
  local lines
  lines=$(wc -l <"$work/out.txt")
  head -n "$limit" "$work/out.txt"
  if [ "$lines" -gt "$limit" ]; then echo "  … ($((lines - limit)) more lines)"; fi
}

run login --host="$url" --token="$token"
run ping
run instruction ls
run instruction get 2 --include-steps --lang=de
run order ls --states=in-progress,paused
run progress get 1
echo
echo "\$ zem progress generate-report-pdf 1 -l de --filepath=report-1-de.pdf"
"$zem" progress generate-report-pdf 1 -l de --filepath=report-1-de.pdf
echo "   -> $work/report-1-de.pdf ($(wc -c <report-1-de.pdf) bytes, starts with \"$(head -c 8 report-1-de.pdf)\")"
echo
echo "\$ zem progress ls          (fetch-all: pages of 200, a pause of 500 ms after each)"
"$zem" progress ls >progresses.json
echo "   -> $(grep -c '^  {' progresses.json) finished progresses in $work/progresses.json"

echo
echo "== Done. The report PDF is at $work/report-1-de.pdf; the stand-in is stopped."
