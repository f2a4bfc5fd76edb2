#!/usr/bin/env bash
# Installs the Debian compiler the fuzz targets need (clang with libFuzzer). Kept apart from
# the default package list: the ordinary build and CI use g++ only. Safe to run again.
set -euo pipefail
exec "$(dirname "$0")/deps.sh" clang-16 libclang-rt-16-dev
