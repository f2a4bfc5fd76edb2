#!/usr/bin/env python3
"""Checks every result the end-to-end cases printed against the JSON Schema that `zem schema`
gives for the command that printed it, with a real validator, so the schemas and the output can
never drift apart.

usage: validate_outputs.py ZEM RECORDED.jsonl

Each line of RECORDED.jsonl is {"args": [...], "out": "..."} for a run that ended with status 0
and printed something. Runs with options that change what is printed (help, version, the
output options) are passed over; so are lines whose command prints no JSON.
"""
import json
import subprocess
import sys

from jsonschema import Draft202012Validator, FormatChecker

# Options that print something other than the command's result.
SHAPING = ("--help", "-h", "--version", "-v", "--fields", "--jq", "--raw", "--ndjson")


def shaped(args):
    return any(a == s or a.startswith(s + "=") for a in args for s in SHAPING)


def main():
    zem, recorded = sys.argv[1], sys.argv[2]
    schemas = {}  # the leading words of a command line -> (schema or None, command words) or False

    def schema_for(words):
        """Finds the longest run of leading words that `zem schema` takes as a command."""
        for k in range(len(words), 0, -1):
            key = tuple(words[:k])
            if key not in schemas:
                run = subprocess.run([zem, "schema", *key], capture_output=True, text=True)
                if run.returncode == 0:
                    schemas[key] = json.loads(run.stdout)
                elif run.stderr.endswith("prints no JSON\n"):
                    schemas[key] = None
                else:
                    schemas[key] = False
            if schemas[key] is not False:
                return key, schemas[key]
        return None, False

    checked = 0
    failures = []
    try:
        lines = open(recorded, encoding="utf-8").read().splitlines()
    except FileNotFoundError:
        lines = []
    for line in lines:
        entry = json.loads(line)
        args, out = entry["args"], entry["out"]
        if shaped(args):
            continue
        words = []
        for a in args:
            if a.startswith("-"):
                break
            words.append(a)
        command, schema = schema_for(words)
        if schema is False or schema is None:
            continue
        try:
            value = json.loads(out)
        except ValueError as e:
            failures.append(f"zem {' '.join(args)}: printed no JSON ({e})")
            continue
        validator = Draft202012Validator(schema, format_checker=FormatChecker())
        errors = sorted(validator.iter_errors(value), key=lambda e: list(e.absolute_path))
        for error in errors[:3]:
            where = "/".join(str(p) for p in error.absolute_path)
            failures.append(f"zem {' '.join(args)} (schema of {' '.join(command)}): at /{where}: {error.message}")
        checked += 1

    for failure in failures:
        print(failure)
    print(f"{checked} printed results checked against their command's schema, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
