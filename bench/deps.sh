#!/usr/bin/env bash
# Installs the Debian packages the speed measurements need (not needed to build or test zem).
set -euo pipefail

packages=(hyperfine time nginx-light jq curl openssl python3 valgrind g++ libcurl4-openssl-dev)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
