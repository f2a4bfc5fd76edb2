#!/usr/bin/env bash
# Peak memory of fetching everything with --ndjson: 20,000 orders in 100 pages of 200 (and the
# empty page that ends the loop) against one page of 200, both printed as lines. Streaming holds
# one page whatever the total, so the two peaks should lie within 2 MiB of each other.
#   bench/ndjson.sh            (ZEM=path/to/zem, else build/zem; takes about a minute: the
#                               fetch-all loop pauses half a second after every page)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
zem="$(realpath "${ZEM:-$repo/build/zem}")"
port="${BENCH_HTTP_PORT:-18090}"
work="$(mktemp -d /tmp/zem-ndjson.XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

python3 - "$work/root" <<'PY'
import json, os, random, sys
root = sys.argv[1]
rng = random.Random(7)
def order(i):
    return {"id": i, "name": "Order %d for line %d" % (i, rng.randint(1, 40)), "description": "x" * rng.randint(20, 200),
            "state": rng.choice(["in-progress", "paused", "done"]), "archived": False,
            "createdAt": "2021-03-04T10:00:00.123456Z", "createdBy": rng.randint(1, 500),
            "createdByUserName": rng.choice([None, "anna & ben"]), "updatedAt": "2021-03-05T08:00:00+02:00",
            "dueDate": None, "priority": rng.randint(0, 5), "assignments": []}
os.makedirs(os.path.join(root, "api"), exist_ok=True)
for index in range(101):
    items = [order(index * 200 + k) for k in range(200)] if index < 100 else []
    with open(os.path.join(root, "api", "order@archived=exclude&pageIndex=%d&pageSize=200" % index), "w") as f:
        json.dump({"pageIndex": index, "pageSize": 200, "items": items}, f, separators=(",", ":"))
PY
python3 "$here/serve.py" "$work/root" "$port" &
server_pid=$!
mkdir -p "$work/run"
printf 'host: http://127.0.0.1:%s\ntoken: bench\n' "$port" > "$work/run/.zem.yaml"
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$port/api/order?archived=exclude&pageIndex=0&pageSize=200" && break
  sleep 0.1
done

peak() {  # peak resident KiB of zem with the given arguments; its lines counted as a check
  local lines
  lines=$( (cd "$work/run" && /usr/bin/time -f '%M' -o "$work/time" "$zem" "$@" | wc -l) )
  echo "$(cat "$work/time") $lines"
}
read -r one one_lines < <(peak order ls --page-size=200 --ndjson)
read -r all all_lines < <(peak order ls --ndjson)
echo "one page of 200:        peak ${one} KiB, ${one_lines} lines"
echo "fetch-all of 20,000:    peak ${all} KiB, ${all_lines} lines"
echo "difference:             $((all - one)) KiB (goal: at most 2048 KiB)"
[ "$one_lines" -eq 200 ] && [ "$all_lines" -eq 20000 ] && [ $((all - one)) -le 2048 ]
