#!/usr/bin/env bash
# Runs the reliability suite once and writes docs/RELIABILITY.md from that run: the fault
# cells, the client budget cases, the malformed replies, the sanitizer pass and the fuzz
# targets. Usage: scripts/reliability.sh
#   FUZZ_SECONDS (default 60) per fuzz target; SKIP_SANITIZE=1 / SKIP_FUZZ=1 leave a part out
#   (the report then carries that part over from the report it replaces, saying so, or says it
#   was not run); SANITIZE_LOG=FILE takes the output of a finished
#   scripts/sanitize.sh run instead of running it again, SANITIZE_COMMIT=REV the commit that
#   run was made on when it is not this one (the report names it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
out="$build/reliability"
jobs=${JOBS:-$(nproc)}
mkdir -p "$out"
rm -f "$out"/*.json "$out"/*.txt

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$jobs" --target zem e2e_tests fault_client_tests unit_json unit_config unit_util \
  standin_scenarios tarvello-standin >/dev/null

# The end-to-end matrices: each table-driven test records the cells it checked and what it
# counted of the invariants (token leaks, partial files).
matrix_suites=(StatusClasses RedirectMatrix TokenHygiene HostilePaths Tls ProxyMatrix ConfigMatrix TransferMatrix
  HostileArguments HostileTerminal HostileDescriptors HostileTrustStore)

status=0
"$build/tests/e2e/e2e_tests" --gtest_filter='Faults/*:FaultCellControl.*:MalformedReplyThroughBinary.*' \
  --gtest_output="json:$out/faults.json" >"$out/faults.txt" 2>&1 || status=1
"$build/tests/e2e/e2e_tests" --gtest_filter="$(IFS=:; m=("${matrix_suites[@]/#/*}"); echo "${m[*]/%/.*}")" \
  --gtest_output="json:$out/matrices.json" >"$out/matrices.txt" 2>&1 || status=1
"$build/tests/e2e/fault_client_tests" --gtest_output="json:$out/budget.json" >"$out/budget.txt" 2>&1 || status=1
"$build/tests/unit/unit_json" --gtest_filter='MalformedReplies.*' --gtest_output="json:$out/malformed.json" \
  >"$out/malformed.txt" 2>&1 || status=1
# The retries of --retry against a busy server, a cut connection and a refused one.
"$build/tests/e2e/e2e_tests" --gtest_filter='RunRetry.*' --gtest_output="json:$out/retry.json" >"$out/retry.txt" 2>&1 || status=1
# Filters that cannot crash: --jq runs the jq library in a worker process.
"$build/tests/e2e/e2e_tests" --gtest_filter='Shape.FiltersThatCannotCrash' --gtest_output="json:$out/filters.json" \
  >"$out/filters.txt" 2>&1 || status=1
# The faults a hostile probe found, each with the test that failed before its mend.
"$build/tests/e2e/e2e_tests" --gtest_filter='ConfigInterrupt.*:ConfigFiles.FoundFilesSomeoneElseControlsAreIgnored:ConfigFiles.LoginNeverWritesIntoAnIgnoredFile' \
  --gtest_output="json:$out/probe-e2e.json" >"$out/probe-e2e.txt" 2>&1 || status=1
"$build/tests/unit/unit_config" --gtest_filter='ConfigStore.WriteBackKeepsWhatTheRunDidNotSet' \
  --gtest_output="json:$out/probe-config.json" >"$out/probe-config.txt" 2>&1 || status=1
"$build/tests/unit/unit_json" --gtest_filter='JsonNullTypes.RoundTripFromReplyToOutput:JsonWriter.WritesDoublesInShortestForm' \
  --gtest_output="json:$out/probe-json.json" >"$out/probe-json.txt" 2>&1 || status=1
"$build/standin/tests/standin_scenarios" --gtest_filter='StandInServer.APortInUseIsRefusedAndAFreedOneTakenAgain' \
  --gtest_output="json:$out/probe-standin.json" >"$out/probe-standin.txt" 2>&1 || status=1
# Tokens in the outputs added last: each form a server echoes the token in, a profile's token
# in a dry run, a host and a token kept together, no configuration file created through a link.
"$build/tests/e2e/e2e_tests" --gtest_filter='ExitCodes.TheErrorObjectHidesEveryFormOfTheToken:ConfigProfiles.PingAllProfilesHidesAnEchoedTokenInJsonMode:ConfigProfiles.LoginDryRunMasksEveryProfilesToken:ConfigProfiles.PingAllProfilesRefusesHostAndTokenFromTheEnvironment:ConfigFiles.LoginNeverCreatesAFileThroughALink' \
  --gtest_output="json:$out/tokens-e2e.json" >"$out/tokens-e2e.txt" 2>&1 || status=1
"$build/tests/unit/unit_util" --gtest_filter='MaskSecrets.*' --gtest_output="json:$out/tokens-unit.json" \
  >"$out/tokens-unit.txt" 2>&1 || status=1

if [ -n "${SANITIZE_LOG:-}" ]; then
  # A sanitizer pass already run on this commit (its whole output).
  cp "$SANITIZE_LOG" "$out/sanitize.txt"
elif [ "${SKIP_SANITIZE:-0}" != 1 ]; then
  JOBS=$jobs "$root/scripts/sanitize.sh" >"$out/sanitize.txt" 2>&1 || status=1
fi
if [ "${SKIP_FUZZ:-0}" != 1 ]; then
  JOBS=$jobs "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}" >"$out/fuzz.txt" 2>&1 || status=1
fi

python3 - "$out" "$root/docs/RELIABILITY.md" "${FUZZ_SECONDS:-60}" "${matrix_suites[@]}" <<'PY'
import json, os, re, sys, datetime
out, target, fuzz_seconds = sys.argv[1], sys.argv[2], sys.argv[3]
matrix_suites = sys.argv[4:]

def cases(name):
    path = os.path.join(out, name)
    if not os.path.exists(path):
        return []
    doc = json.load(open(path))
    return [t for suite in doc["testsuites"] for t in suite["testsuite"]]

def passed(t):
    return t.get("result") == "COMPLETED" and not t.get("failures")

def result_of(tests, name):
    """"passed", "FAILED" or "not run" for the runs of test `name` among `tests`."""
    runs = [t for t in tests if t["name"] == name]
    return "not run" if not runs else ("passed" if all(map(passed, runs)) else "FAILED")

def previous_section(title):
    """The lines of section `title` in the report this run replaces, or None."""
    if not os.path.exists(target):
        return None
    old = open(target).read().split("\n")
    stamp = next((m.group(1) for m in map(re.compile(r"from one run on (.*?);").search, old) if m), "an earlier run")
    if title not in old:
        return None
    start = old.index(title) + 1
    end = next((i for i in range(start, len(old)) if old[i].startswith("## ")), len(old))
    body = []
    for line in old[start:end]:
        # Carried over once already: the figures keep the date of the run that made them.
        m = re.match(r"Carried over from the report of (.*): not run again in this run\.$", line)
        if m:
            stamp = m.group(1)
        else:
            body.append(line)
    while body and not body[-1]:
        body.pop()
    return body, stamp

def carried_or(title, note):
    """Section `title` of the report this run replaces, marked as carried over; else `note`."""
    previous = previous_section(title)
    if not previous:
        return ["", note]
    body, stamp = previous
    return body + ["", f"Carried over from the report of {stamp}: not run again in this run."]

lines = ["# Reliability figures", "",
         "Generated by `scripts/reliability.sh` from one run on "
         + datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
         + "; do not edit by hand.", ""]

faults = cases("faults.json")
cells = [t for t in faults if t["name"].startswith("EndsInOneFatalLine/")]
per_fault = {}
reasons = {}
for t in cells:
    fault, command = t["name"].split("/", 1)[1].rsplit("_", 1)
    per_fault.setdefault(fault, [0, 0])
    per_fault[fault][0] += 1
    per_fault[fault][1] += passed(t)
    reasons.setdefault(fault, set()).add(t.get("reason", "").replace("|", "\\|"))
crash = sum(int(t.get("crash", 0)) + int(t.get("crashdebug", 0)) for t in cells)
leaks = sum(int(t.get("tokenLeak", 0)) + int(t.get("tokenLeakdebug", 0)) for t in cells)
partial = sum(int(t.get("partialFiles", 0)) + int(t.get("partialFilesdebug", 0)) for t in cells)
lines += ["## Transport faults", "",
          "Each fault crossed with `zem group ls`, `zem unit create --name=x`, `zem report-pdf download 5` and "
          "`zem gimage create -f <4 MB file>`; each cell runs twice (plain and with `DEBUG=true`). "
          "A cell passes when the command ends in one fatal line with the handler's prefix, exit 1, "
          "empty stdout, no token in any output and no file left behind.", "",
          "| Fault | Cells | Passed | Reasons given |", "|---|---|---|---|"]
for fault, (n, ok) in sorted(per_fault.items()):
    lines.append(f"| {fault} | {n} | {ok} | {'; '.join(sorted(reasons[fault]))} |")
lines += ["", f"Cells: {len(cells)} ({2 * len(cells)} runs), passed: {sum(passed(t) for t in cells)}.",
          f"Crashes: {crash}. Token leaks: {leaks}. Partial files: {partial}.",
          "The trickled body (1 byte/s) ends only at the real 60 s / 600 s budgets; those cells run under "
          "the `slow` ctest label (`-DZEM_SLOW_TESTS=ON`, `ctest -L slow`), not in this run.", ""]

budget = cases("budget.json")
lines += ["## Client budget", "", "| Case | Result |", "|---|---|"]
for t in budget:
    lines.append(f"| {t['name']} | {'passed' if passed(t) else 'FAILED'} |")
lines.append("")

malformed = cases("malformed.json")
lines += ["## Malformed replies (status 200)", "",
          "Decoded and printed in-process; each must fail with \"Error parsing response from server: …\" "
          "followed by \"Original response: …\" and print nothing.", "",
          "| Category | Replies |", "|---|---|"]
total = 0
for t in malformed:
    if t["name"] != "AreRefusedWithTheReplyAndNoOutput":
        continue
    for key, value in sorted(t.items()):
        if key in ("name", "file", "line", "status", "result", "timestamp", "time", "classname", "failures"):
            continue
        lines.append(f"| {key} | {value} |")
        total += int(value)
    verdict = "passed" if passed(t) else "FAILED"
lines += ["", f"Replies: {total}, {verdict}."]
for t in malformed:
    if t["name"] != "AreRefusedWithTheReplyAndNoOutput":
        lines.append(f"- {t['name']}: {'passed' if passed(t) else 'FAILED'}")
through = [t for t in faults if t["classname"].startswith("MalformedReplyThroughBinary")]
lines += [f"- through the binary: {len(through)} test(s), {'passed' if all(map(passed, through)) else 'FAILED'}", ""]

matrices = cases("matrices.json")
titles = {"StatusClasses": "Status classes (each status × empty, text and 1 MB bodies; exactly one request)",
          "RedirectMatrix": "Redirects (codes × hosts, method and body, loops)",
          "TokenHygiene": "Token hygiene (plain and `DEBUG=true` runs; tokens with CR, LF, NUL)",
          "HostilePaths": "Hostile path arguments",
          "Tls": "TLS with a test CA (refused without insecure, accepted with it)",
          "ProxyMatrix": "Proxy variables, NO_PROXY forms and a real proxy",
          "ConfigMatrix": "Configuration files (modes, umask, corrupt files per format)",
          "TransferMatrix": "Downloads and uploads (no partial files; byte-exact bodies)",
          "HostileArguments": "Integer flags decimal only; a word naming no command of a group fails",
          "HostileTerminal": "Server text on a terminal: control characters shown as escapes",
          "HostileDescriptors": "Closed standard descriptors are not reused",
          "HostileTrustStore": "SSL_CERT_DIR alone where the default CA bundle is missing"}
lines += ["## End-to-end matrices", "",
          "Every cell runs the zem binary; it passes when the exit status is 0 or 1 as expected (never a signal), "
          "stdout and stderr are exact, the requests that reached the stubs are exact, and the token is in no output.", "",
          "| Suite | Tests | Passed | Cells | Token leaks | Partial files |", "|---|---|---|---|---|---|"]
suite_totals = {}
for t in matrices:
    row = suite_totals.setdefault(t["classname"].split("/")[-1], [0, 0, 0, 0, 0])
    row[0] += 1
    row[1] += passed(t)
    row[2] += int(t.get("cells", 1))
    row[3] += int(t.get("tokenLeaks", 0))
    row[4] += int(t.get("partialFiles", 0))
for suite in matrix_suites:
    if suite not in suite_totals:
        lines.append(f"| {titles.get(suite, suite)} | 0 | 0 | – | – | – |")
        continue
    n, ok, cells_run, leak, part = suite_totals[suite]
    lines.append(f"| {titles.get(suite, suite)} | {n} | {ok} | {cells_run} | {leak} | {part} |")
all_rows = list(suite_totals.values())
lines += ["", f"Cells: {sum(r[2] for r in all_rows)}; tests passed {sum(r[1] for r in all_rows)} of "
          f"{sum(r[0] for r in all_rows)}; token leaks {sum(r[3] for r in all_rows)}; "
          f"partial files {sum(r[4] for r in all_rows)}.", ""]

interrupted = {"FullDiskLeavesTheOldFileWhole": "the disk fills up part way through the write (LD_PRELOAD)",
               "SignalMidDownloadLeavesTheOldFileWhole": "SIGINT, SIGTERM or SIGHUP with half the body on disk",
               "DownloadRefusesAForeignLinkAtTheTarget": "a symbolic link of another user at the target",
               "ReplyInflatingPastTheBoundEndsInOneLine": "a compressed reply inflating past 256 MiB"}
lines += ["### Interrupted and refused downloads", "",
          "Each must leave an existing target byte for byte as it was and nothing beside it; a signal ends the "
          "run as that signal, anything else in one fatal line with exit 1.", "",
          "| Case | Cells | Result |", "|---|---|---|"]
for t in matrices:
    if t["name"] in interrupted:
        lines.append(f"| {interrupted[t['name']]} | {t.get('cells', 1)} | {'passed' if passed(t) else 'FAILED'} |")
lines.append("")

probe = cases("probe-e2e.json") + cases("probe-config.json") + cases("probe-json.json") + cases("probe-standin.json")
found = [("Ctrl-C, SIGTERM or SIGHUP during the configuration write-back", "SignalDuringTheWriteBackRemovesTheTemporaryFile",
          "the temporary file holding the new token is removed; the file stays as it was"),
         ("Every way out of the token prompt", "EveryWayOutOfTheTokenPromptRestoresTheTerminal",
          "the terminal's echo is back"),
         ("A configuration file found in the working folder, owned by another user or writable by others",
          "FoundFilesSomeoneElseControlsAreIgnored", "read as absent, with one line on stderr"),
         ("Login in a folder holding another user's world-writable file", "LoginNeverWritesIntoAnIgnoredFile",
          "the token is not written there"),
         ("Write-back of keys the run did not set (big integers, TOML floats and dates, key spelling)",
          "WriteBackKeepsWhatTheRunDidNotSet", "written back as read"),
         ("Time stamps written with JSON escapes", "RoundTripFromReplyToOutput", "decoded from the unescaped text"),
         ("Doubles from 1e16 up to 1e21", "WritesDoublesInShortestForm", "shortest digits that read back"),
         ("A second stand-in on a port in use", "APortInUseIsRefusedAndAFreedOneTakenAgain",
          "refused with \"cannot listen\"")]
lines += ["### Further faults found by a hostile probe", "",
          "Each case's test failed before the mend. The closed descriptors, integer flags, mistyped words, "
          "terminal escapes, trust store and downloads are the matrices above; the memory of 1 GiB transfers "
          "is in `bench/transfer-results.md`.", "",
          "| Case | Test | Expected | Result |", "|---|---|---|---|"]
for case, name, expected in found:
    lines.append(f"| {case} | {name} | {expected} | {result_of(probe, name)} |")
lines.append("")

tokens = cases("tokens-e2e.json") + cases("tokens-unit.json")
token_cases = [("A token echoed JSON-escaped (`\\/`, `\\u002b`), percent-encoded, or holding `\"` and `\\`",
                "TheErrorObjectHidesEveryFormOfTheToken", "`***` in the error object's message and body"),
               ("A one-letter token", "TheErrorObjectHidesEveryFormOfTheToken",
                "only whole occurrences masked; the words around it intact"),
               ("Every written form, whole occurrences only (as given, JSON, percent, percent inside JSON)",
                "EveryWrittenFormOfAWholeOccurrence", "masked where whole, left alone where glued to a word"),
               ("`ping --all-profiles --error-format=json`, servers echoing the token", 
                "PingAllProfilesHidesAnEchoedTokenInJsonMode", "`***` in each profile's error on stdout"),
               ("`login --dry-run` with profiles in every format (`.zem.env`, `.zem.dotenv`: dotted keys)",
                "LoginDryRunMasksEveryProfilesToken", "every token of the file shown masked"),
               ("`ZEM_HOST`, `ZEM_TOKEN` or `ZEM_TOKEN_COMMAND` with `ping --all-profiles`",
                "PingAllProfilesRefusesHostAndTokenFromTheEnvironment",
                "one usage line naming the variable, no request, no command run"),
               ("A dangling `.zem.yml` link where login creates its file, or named with `--config`",
                "LoginNeverCreatesAFileThroughALink", "refused in one line, nothing written through the link")]
lines += ["## Token forms masked", "",
          "Each end-to-end test (all but EveryWrittenFormOfAWholeOccurrence, which checks the masking rule "
          "itself) runs the zem binary and failed before its mend.", "",
          "| Case | Test | Expected | Result |", "|---|---|---|---|"]
for case, name, expected in token_cases:
    lines.append(f"| {case} | {name} | {expected} | {result_of(tokens, name)} |")
lines.append("")

retry = cases("retry.json")
retry_cells = [("PassingAnswersAreTriedAgain",
                "503 then 200, 502 and 504 then 200, 429 then 200 (ZEM_RETRY)",
                "one retry line per retry, then the output of a sound run, exit 0"),
               ("RetryAfterIsHonouredWithinTheMaximumTime",
                "429 with `Retry-After: 2`; 503 with `Retry-After: 30` under `--retry-max-time=10s`",
                "waits at least 2 s, then succeeds; the wait past the limit is not made: the 503's line at once, exit 1"),
               ("ExhaustedRetriesEndWithTheLastError", "503, 503, 504 with `--retry=2`",
                "two retry lines, then the last answer's error line, exit 1"),
               ("AWriteThatMayHaveArrivedIsNotRepeated", "connection reset after the whole request arrived",
                "a GET is tried again; a POST is sent once and ends in one fatal line, exit 1"),
               ("ARefusedConnectionIsTriedAgainEvenForAWrite", "connection refused on a POST",
                "nothing was sent, so it is tried again; the last error's line, exit 1"),
               ("APageOrAnUploadIsRepeatedWhole", "502 on the second page of a fetch-all; 503 on an upload by PUT",
                "only that page is fetched again; the upload sends its whole file again"),
               ("AnAnsweredWriteIsNeverRepeated",
                "a POST or PATCH answered 502, 503, 504 or 429 (as a proxy does after passing the write on)",
                "writes are never repeated: sent once, the answer's error line, exit 1"),
               ("AWriteIsNotResentWhenAKeptConnectionCloses",
                "the server reads a PATCH on a kept connection and closes it unanswered, with and without `--retry`",
                "writes are never repeated: a write leaves on a connection of its own and is sent once"),
               ("AnUploadFromAPipeIsNotRepeated", "503 on an upload whose file is a pipe, `--retry 2`",
                "sent once (a retry would send an empty file); one line says why it is not retried, exit 1")]
lines += ["## Retries (`--retry`)", "",
          "Each cell runs the zem binary against a stub or fault server; the token never appears in any output.", "",
          "| Cell | Server | Expected | Result |", "|---|---|---|---|"]
for name, server, expected in retry_cells:
    lines.append(f"| {name} | {server} | {expected} | {result_of(retry, name)} |")
lines.append("")

filters = cases("filters.json")
filter_cells = [("`import \"a\" as a; .`, `include \"a\"; .`", "refused before any request, usage class (exit 2 under detailed codes)"),
                ("`def f: [f]; f` (recursion without end)", "stopped at the run's time (`--timeout`, else 60 s), one line, exit 1"),
                ("`reduce range(300000) as $i (.; [.]) \\| length`", "the library's crash ends its worker only: one line, exit 1"),
                ("`reduce range(100000) as $i (.; [.])`", "a result nested deeper than 10,000 levels: one line, exit 1, nothing printed"),
                ("`error(null)`, `null \\| error`", "the run fails: \"jq: error: (not a string): null\", exit 1")]
lines += ["## Filters that cannot crash (`--jq`)", "",
          "The jq library runs in a worker process; whatever a filter does to it ends the worker, never zem. "
          "Each filter ended zem by a signal (134, 139) or, for `error(null)`, succeeded silently, before the mend. "
          "A filter past its memory (1 GiB, or 16 times its input) is stopped the same way; that case runs under "
          "the `slow` label.", "",
          "| Filter | Expected | Result |", "|---|---|---|"]
for filt, expected in filter_cells:
    lines.append(f"| {filt} | {expected} | {result_of(filters, 'FiltersThatCannotCrash')} |")
lines.append("")

sanitize_title = "## Sanitizer pass (ASan + UBSan, whole test suite)"
fuzz_title = "## Fuzzing (libFuzzer, clang, ASan + UBSan)"
carried = {title: carried_or(title, note) for title, note in
           [(sanitize_title, "Not run in this run (SKIP_SANITIZE=1)."), (fuzz_title, "Not run in this run (SKIP_FUZZ=1).")]}
lines += [sanitize_title]
san = os.path.join(out, "sanitize.txt")
if os.path.exists(san):
    text = open(san).read()
    m = re.search(r"(\d+)% tests passed, (\d+) tests failed out of (\d+)", text)
    lines.append("")
    lines.append(f"`scripts/sanitize.sh`: {m.group(0)}." if m else "`scripts/sanitize.sh` did not finish: see its log.")
    lines.append(f"Sanitizer reports: {len(re.findall(r'ERROR: AddressSanitizer|runtime error:', text))}.")
    if os.environ.get("SANITIZE_COMMIT"):
        lines.append(f"The pass ran on commit {os.environ['SANITIZE_COMMIT']}, before this run's commit.")
else:
    lines += carried[sanitize_title]
lines.append("")

lines += [fuzz_title]
fz = os.path.join(out, "fuzz.txt")
if os.path.exists(fz):
    rows = re.findall(r"^(fuzz_\w+) runs=(\d+) crashes=(\d+)", open(fz).read(), re.M)
    lines += ["", f"{fuzz_seconds} s per target.", "", "| Target | Executions | Crashes |", "|---|---|---|"]
    lines += [f"| {name} | {runs} | {crashes} |" for name, runs, crashes in rows]
    if not rows:
        lines.append("(no target ran: see the fuzz log)")
else:
    lines += carried[fuzz_title]
lines.append("")
open(target, "w").write("\n".join(lines))
PY
echo "wrote docs/RELIABILITY.md"
exit "$status"
