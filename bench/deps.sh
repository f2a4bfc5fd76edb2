#!/usr/bin/env bash
# Installs the Debian packages the speed measurements need (not needed to build or test zem).
set -euo pipefail
exec "$(dirname "$0")/../scripts/deps.sh" hyperfine time nginx-light jq curl openssl python3 valgrind g++ \
  libcurl4-openssl-dev
