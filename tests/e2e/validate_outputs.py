#!/usr/bin/env python3
"""Checks every result the end-to-end cases printed against the JSON Schema that `zem schema`
gives for the command that printed it, with a real validator, so the schemas and the output can
never drift apart.

usage: validate_outputs.py ZEM RECORDED.jsonl

Each line of RECORDED.jsonl is {"args": [...], "out": "..."} for a run that ended with status 0
and printed something. Runs with options that change what is printed (help, version, the
output options) are passed over; so are lines whose command prints no JSON. A dry run prints
its plan in place of the result: it is checked against the plan's shapes (`zem help dry-run`).
"""
import json
import subprocess
import sys

from jsonschema import Draft202012Validator, FormatChecker

# Options that print something other than the command's result.
SHAPING = ("--help", "-h", "--version", "-v", "--fields", "--jq", "--raw", "--ndjson")


# The plan a --dry-run prints: requests not sent, files not written, and last, maybe, the answer
# a later step missed.
_TEXT = {"type": "string"}
PLAN_SCHEMA = {
    "type": "array",
    "items": {
        "oneOf": [
            {
                "type": "object",
                "properties": {
                    "method": {"enum": ["POST", "PUT", "PATCH", "DELETE"]},
                    "path": {"type": "string", "pattern": "^[^/]"},
                    "query": _TEXT,
                    "body": {},
                },
                "required": ["method", "path", "query", "body"],
                "additionalProperties": False,
            },
            {
                "type": "object",
                "properties": {"file": _TEXT, "content": _TEXT},
                "required": ["file", "content"],
                "additionalProperties": False,
            },
            {
                "type": "object",
                "properties": {"missing": _TEXT},
                "required": ["missing"],
                "additionalProperties": False,
            },
        ]
    },
}
UPLOAD_SCHEMA = {
    "type": "object",
    "properties": {
        "file": _TEXT,
        "size": {"type": ["integer", "null"], "minimum": 0},
        "partHeader": {"type": "string", "pattern": "^Content-Disposition: form-data; name=\"file\"; filename="},
    },
    "required": ["file", "size", "partHeader"],
    "additionalProperties": False,
}


def shaped(args):
    return any(a == s or a.startswith(s + "=") for a in args for s in SHAPING)


def main():
    zem, recorded = sys.argv[1], sys.argv[2]
    answers = {}  # command words -> what `zem schema` says of them

    def ask(words):
        """`zem schema WORDS`: ("schema", value), ("text", None) for a command that prints no JSON,
        ("group", None) for a group, or ("unknown", None)."""
        key = tuple(words)
        if key not in answers:
            run = subprocess.run([zem, "schema", *key], capture_output=True, text=True)
            if run.returncode == 0:
                answers[key] = ("schema", json.loads(run.stdout))
            elif run.stderr.endswith("prints no JSON\n"):
                answers[key] = ("text", None)
            elif "is a group of commands" in run.stderr:
                answers[key] = ("group", None)
            else:
                answers[key] = ("unknown", None)
        return answers[key]

    def schema_for(args):
        """Walks the words of a command line as the command tree takes them: a word that names no
        command below the words taken so far is a flag's value and is passed over."""
        words, found = [], ("unknown", None)
        for a in args:
            if a == "--":
                break
            if a.startswith("-"):
                continue
            answer = ask(words + [a])
            if answer[0] != "unknown":
                words, found = words + [a], answer
        return words, found

    checked = 0
    failures = []
    try:
        # What `zem api` passes on as received may hold bytes that are no UTF-8.
        lines = open(recorded, encoding="utf-8", errors="surrogateescape").read().splitlines()
    except FileNotFoundError:
        lines = []
    for line in lines:
        entry = json.loads(line)
        args, out = entry["args"], entry["out"]
        if shaped(args):
            continue
        command, (kind, schema) = schema_for(args)
        if "--dry-run" in args:
            command, kind, schema = command + ["--dry-run"], "schema", PLAN_SCHEMA
        if kind != "schema":
            continue
        if command == ["login"]:
            # Asked for on the terminal, the host and the token are prompted for on standard
            # output before the result.
            for prompt in ("URL: ", "Token: "):
                out = out.lstrip("\n")
                if out.startswith(prompt):
                    out = out[len(prompt):]
        try:
            value = json.loads(out)
        except ValueError as e:
            if command == ["api"]:
                # A reply of another type than JSON is passed on as received.
                continue
            failures.append(f"zem {' '.join(args)}: printed no JSON ({e})")
            continue
        validator = Draft202012Validator(schema, format_checker=FormatChecker())
        errors = sorted(validator.iter_errors(value), key=lambda e: list(e.absolute_path))
        if schema is PLAN_SCHEMA and not errors:
            # An upload's body describes the file; a missing answer ends the plan.
            upload = Draft202012Validator(UPLOAD_SCHEMA)
            for i, element in enumerate(value):
                body = element.get("body")
                if isinstance(body, dict) and "partHeader" in body:
                    errors += list(upload.iter_errors(body))
                if "missing" in element and i != len(value) - 1:
                    failures.append(f"zem {' '.join(args)}: the missing answer is not the plan's last element")
        for error in errors[:3]:
            where = "/".join(str(p) for p in error.absolute_path)
            failures.append(f"zem {' '.join(args)} (schema of {' '.join(command)}): at /{where}: {error.message}")
        checked += 1

    if checked == 0:
        failures.append(f"no printed result recorded in {recorded}")
    for failure in failures:
        print(failure)
    print(f"{checked} printed results checked against their command's schema, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
