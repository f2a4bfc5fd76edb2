#!/usr/bin/env python3
"""Runs the paired measurements and writes the table of docs/PERFORMANCE.md.

Called by run.sh, which prepares the binaries, the data, the servers and the environment
variables read below. Every zem figure is measured with its anchors in the same hyperfine
call, in several rounds whose command order alternates; a ratio is the median of the
per-round ratios of medians, never a single time. Figures marked as CPU figures compare the
CPU time (user + system, hyperfine's mean per round) instead of the wall time.

BENCH_ONLY="section: label|section: label" measures only those figures and takes every other
row from the previous results (PREVIOUS, bench/results.json), marked with the run it came from.
"""
import datetime
import json
import os
import shlex
import statistics
import subprocess
import sys
import tempfile

ZEM = os.environ["ZEM"]
HELLO = os.environ["HELLO"]
DATA = os.environ["DATA"]
HTTP = os.environ["HTTP_URL"]
HTTPS = os.environ.get("HTTPS_URL", "")
BUNDLE = os.environ.get("BUNDLE", "")
CONF_HTTP = os.environ["CONF_HTTP"]
CONF_HTTPS = os.environ.get("CONF_HTTPS", "")
OUT = os.environ["OUT"]
SERVER = os.environ.get("SERVER_NAME", "?")
ONLY = [x.strip() for x in os.environ.get("BENCH_ONLY", "").split("|") if x.strip()]
PREVIOUS = os.environ.get("PREVIOUS", "")
ROUNDS = int(os.environ.get("BENCH_ROUNDS", "3"))
QUICK = os.environ.get("BENCH_QUICK", "") != ""

zem_http = "%s --config %s" % (ZEM, CONF_HTTP)
zem_https = "%s --config %s" % (ZEM, CONF_HTTPS)


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def hyperfine(cmds, runs, warmup, shell, ignore_failure):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as f:
        path = f.name
    args = ["hyperfine", "--style", "none", "--export-json", path, "--runs", str(runs), "--warmup", str(warmup)]
    if not shell:
        args.append("-N")
    if ignore_failure:
        args.append("-i")
    subprocess.run(args + cmds, check=True, stdout=subprocess.DEVNULL)
    with open(path) as f:
        results = json.load(f)["results"]
    os.unlink(path)
    return [(r["times"], r["user"] + r["system"]) for r in results]


def peak_kib(cmd, shell, repeat=1 if QUICK else 3):
    values = []
    for _ in range(repeat):
        argv = ["/usr/bin/time", "-f", "%M", "-o", OUT + "/rss.txt"]
        argv += ["sh", "-c", cmd] if shell else shlex.split(cmd)
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(OUT + "/rss.txt") as f:
            values.append(int(f.read().split()[-1]))
    return median(values)


def check(cmd, shell, want_output=True):
    """Runs `cmd` once and returns the size of what it printed."""
    done = subprocess.run(cmd if shell else shlex.split(cmd), shell=shell, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    if done.returncode != 0 or (want_output and not done.stdout):
        sys.exit("bench: %r failed (%d): %s" % (cmd, done.returncode, done.stderr.decode(errors="replace")[:300]))
    return len(done.stdout)


def paired(cmds, runs, warmup, shell=False, ignore_failure=False, rounds=ROUNDS, cpu=False):
    """Medians of each command pooled over rounds, and each command's ratio to the first; with
    `cpu`, the medians of the rounds' mean CPU times and the ratios of those."""
    pooled = [[] for _ in cmds]
    ratios = [[] for _ in cmds]
    for rnd in range(rounds):
        order = list(range(len(cmds)))
        if rnd % 2:
            order.reverse()
        measured = hyperfine([cmds[i] for i in order], runs, warmup, shell, ignore_failure)
        by_cmd = {i: m for i, m in zip(order, measured)}
        for i in range(len(cmds)):
            times, cpu_time = by_cmd[i]
            if cpu:
                pooled[i].append(cpu_time)
                ratios[i].append(by_cmd[0][1] / cpu_time)
            else:
                pooled[i] += times
                ratios[i].append(median(by_cmd[0][0]) / median(times))
    return [median(p) for p in pooled], [median(r) for r in ratios]


rows = []
previous = {"runs": {}, "rows": []}
if ONLY and PREVIOUS and os.path.exists(PREVIOUS):
    with open(PREVIOUS) as f:
        previous = json.load(f)
# This run's name among the runs the rows come from.
RUN = str(max([int(k) for k in previous.get("runs", {})] + [0]) + 1)


def save():
    runs = dict(previous.get("runs", {}))
    runs[RUN] = {"date": datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M UTC"),
                 "load": open("/proc/loadavg").read().split()[:3], "server": SERVER}
    used = {r["run"] for r in rows}
    with open(OUT + "/results.json", "w") as f:
        json.dump({"server": SERVER, "runs": {k: v for k, v in runs.items() if k in used}, "rows": rows}, f, indent=1)


def figure(section, label, zem, anchors, runs, warmup, shell=False, ignore_failure=False,
           time_goal=None, mem_goal=None, mem=True, rounds=ROUNDS, cpu=False, output_goal=None):
    """`anchors` is a list of (name, command); goals are (anchor index, bound, text). With `cpu`
    the times and their goals are CPU times; `output_goal` (bound, text) holds zem's peak memory
    against the size of what it printed."""
    if ONLY and section + ": " + label not in ONLY:
        kept = [r for r in previous["rows"] if r["section"] == section and r["label"] == label]
        if kept:
            # The goals are this script's; a goal of CPU time does not apply to a row of wall times.
            row = dict(kept[0])
            same_kind = row.get("cpu", False) == cpu
            row["time_goal"] = time_goal if same_kind else None
            row["mem_goal"] = mem_goal if same_kind else None
            # The goal on the printed output is held against the row's last anchor.
            if output_goal and same_kind and row["anchors"] and row["anchors"][-1]["name"] == "printed output":
                row["mem_goal"] = (len(row["anchors"]) - 1, output_goal[0], output_goal[1])
            rows.append(row)
            save()
        return
    printed = 0
    if not ignore_failure:
        for cmd in [zem] + [a[1] for a in anchors]:
            size = check(cmd, shell, want_output=mem)
            printed = printed or size
    cmds = [zem] + [a[1] for a in anchors]
    medians, ratios = paired(cmds, runs, warmup, shell, ignore_failure, rounds, cpu)
    mems = [peak_kib(c, shell) if mem else None for c in cmds]
    row = {"section": section, "label": label, "zem": zem, "median": medians[0], "rss": mems[0], "anchors": [],
           "run": RUN, "cpu": cpu}
    for k, (name, cmd) in enumerate(anchors, 1):
        row["anchors"].append({"name": name, "cmd": cmd, "median": medians[k], "ratio": ratios[k],
                               "rss": mems[k], "rss_ratio": (mems[0] / mems[k]) if mem else None})
    row["time_goal"] = time_goal
    row["mem_goal"] = mem_goal
    if output_goal:
        output_kib = printed / 1024
        row["anchors"].append({"name": "printed output", "cmd": None, "median": None, "ratio": None,
                               "rss": output_kib, "rss_ratio": mems[0] / output_kib})
        row["mem_goal"] = (len(row["anchors"]) - 1, output_goal[0], output_goal[1])
    rows.append(row)
    save()
    print("bench: %-45s %8.1f ms%s  %s" % (label, medians[0] * 1000, " CPU" if cpu else "",
          "  ".join("%s %.2fx" % (a["name"], a["ratio"]) for a in row["anchors"] if a["ratio"] is not None)),
          file=sys.stderr, flush=True)


def fast_runs(n):
    return max(2, n // 4) if QUICK else n


curl_v = "curl --version"
hello = HELLO
# The figures of a few milliseconds: their ratios sit near the goal and move by ±0.05 between
# rounds on a shared machine; more rounds (each a few seconds) steady the median ratio.
SHORT_ROUNDS = 3 * ROUNDS

# Start-up.
for label, args, fail in [("zem --version", "--version", False), ("zem --help", "--help", False),
                          ("completion request", "__complete group l", False),
                          ("argument error", "unit get 1 2 3", True)]:
    figure("Start-up", label, "%s %s" % (zem_http, args), [("libcurl hello", hello), ("curl --version", curl_v)],
           fast_runs(60), 5, ignore_failure=fail, time_goal=(0, 0.8, "≤ 0.8× hello"),
           mem_goal=(0, 1.3, "≤ 1.3× hello"), rounds=SHORT_ROUNDS)

# One request.
figure("One GET (plain HTTP)", "zem unit get 7", zem_http + " unit get 7",
       [("curl -s", "curl -s %s/api/unit/7" % HTTP), ("curl -s | jq .", "curl -s %s/api/unit/7 | jq ." % HTTP)],
       fast_runs(40), 5, shell=True, time_goal=(0, 1.0, "≤ 1.0× curl -s"), rounds=SHORT_ROUNDS)
figure("One GET (plain HTTP)", "zem user get 5 (2 KB)", zem_http + " user get 5",
       [("curl -s", "curl -s %s/api/user/5" % HTTP), ("curl -s | jq .", "curl -s %s/api/user/5 | jq ." % HTTP)],
       fast_runs(40), 5, shell=True, time_goal=(0, 1.1, "≤ 1.1× curl -s"), rounds=SHORT_ROUNDS)

# A page of 200 orders, the largest the server sends, against fetching it with curl alone: what
# zem adds to the transfer is its start, its set-up and the decode and print of the page.
page_url = "%s/api/order?archived=exclude&pageIndex=0&pageSize=200" % HTTP
figure("One GET (plain HTTP)", "zem order ls (200 records)", zem_http + " order ls --page-size=200 --page-index=0",
       [("curl -s", "curl -s " + page_url)], fast_runs(40), 5, time_goal=(0, 1.05, "≤ 1.05× curl -s"),
       rounds=SHORT_ROUNDS)

# Verified HTTPS.
if HTTPS:
    figure("Verified HTTPS", "zem unit get 7", zem_https + " unit get 7",
           [("curl -s --cacert bundle", "curl -s --cacert %s %s/api/unit/7" % (BUNDLE, HTTPS))],
           fast_runs(30), 3, time_goal=(0, 0.6, "≤ 0.6× curl --cacert"), rounds=SHORT_ROUNDS)

# Large lists. A page of 200 is what the server sends; its goal compares CPU time, which other
# work on the machine disturbs little. The pages of 10,000 and 100,000 records are stress
# figures without a goal: the server caps a page at 200 items.
SIZES = (200, 10000) if os.environ.get("BENCH_SKIP_100K") else (200, 10000, 100000)
for n in SIZES:
    runs = {200: 20, 10000: 8, 100000: 3}[n]
    if QUICK and n == 100000:
        runs = 1
    for kind, cmd in (("group", "group ls --page-size=%d --page-index=0" % n),
                      ("order", "order ls --page-size=%d --page-index=0" % n)):
        path = "api/groups" if kind == "group" else "api/order"
        query = ("archived=exclude&" if kind == "order" else "") + "pageIndex=0&pageSize=%d" % n
        url = "'%s/%s?%s'" % (HTTP, path, query)
        f = "%s/%ss-%d.json" % (DATA, kind, n)
        realistic = n == 200 and kind == "order"
        figure("Large lists", "zem %s (%s records)" % (cmd.split(" --")[0], format(n, ",")), zem_http + " " + cmd,
               [("jq . file", "jq . " + f), ("python3 -m json.tool file", "python3 -m json.tool " + f)] +
               ([] if QUICK and n == 100000 else [("curl -s | jq .", "curl -s %s | jq ." % url)]),
               fast_runs(runs) if n < 100000 else runs, 1 if n < 100000 else 0, shell=True,
               time_goal=(2, 0.5, "CPU ≤ 0.5× curl -s | jq .") if realistic else None, cpu=realistic)

# Fetch-all over 5 pages against 5 × 500 ms plus the requests themselves.
five = " ; ".join("curl -s '%s/api/order?archived=exclude&pageIndex=%d&pageSize=200' >/dev/null" % (HTTP, i)
                  for i in range(5))
figure("Fetch-all", "zem order ls --page-size=all (5 pages)", zem_http + " order ls --page-size=all",
       [("5 × curl -s of a page", five)], 3 if not QUICK else 2, 0, shell=True, mem=False,
       time_goal=(0, None, "≤ 1.05× (5 × 500 ms + requests)"))

# Fetch-all of 20,000 orders: zem's CPU time against one curl fetching the same pages (the 100
# full ones and the empty one that ends the list) and jq joining their items; zem's peak memory
# against the size of what it prints.
pages = " ".join("'%s/api/order?archived=include&pageIndex=%d&pageSize=200'" % (HTTP, i) for i in range(101))
figure("Fetch-all", "zem order ls --page-size=all (100 pages, 20,000 orders)",
       zem_http + " order ls --page-size=all --archived=include",
       [("curl -s (one process) | jq -s 'map(.items) | add'", "curl -s %s | jq -s 'map(.items) | add'" % pages)],
       3 if not QUICK else 1, 0, shell=True, rounds=2 if not QUICK else 1, cpu=True,
       time_goal=(0, 0.3, "CPU ≤ 0.3× curl + jq -s"), output_goal=(1.5, "peak ≤ 1.5× output"))

save()
