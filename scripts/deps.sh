#!/usr/bin/env bash
# Installs the Debian packages zem needs to build, test and package, or the packages named as
# arguments (the benchmark and fuzzing scripts name their own). Safe to run again.
# dpkg-dev computes the package's dependencies and file lets CPack's Debian generator look at
# what it packs; man-db renders the
# manual pages in the install check; the completion tests run in real bash, zsh and fish;
# openssl makes the HTTPS tests' certificates and tinyproxy is the real proxy of the proxy
# tests; ca-certificates is the store zem checks servers against; ccache lets the build folders
# share compiled objects; zlib1g-dev lets the tests make compressed replies.
# As root it installs with apt-get, otherwise through sudo; without sudo it names what is
# missing and the command to run as root, and fails.
set -euo pipefail

packages=(
  g++ cmake pkg-config make ccache
  libcurl4-openssl-dev libsimdjson-dev libyaml-cpp-dev libtomlplusplus-dev
  libfmt-dev libgtest-dev libcpp-httplib-dev libbenchmark-dev media-types zlib1g-dev
  dpkg-dev file man-db zsh fish openssl tinyproxy ca-certificates
)
if [ $# -gt 0 ]; then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "zem needs Debian packages that are not installed: ${missing[*]}" >&2
    echo "Install them as root, then run this again:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "== Installing ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
