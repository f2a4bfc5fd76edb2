#!/usr/bin/env bash
# Installs the Debian packages zem needs to build, test and package, or the packages named as
# arguments (the benchmark and fuzzing scripts name their own). Safe to run again.
# dpkg-dev computes the package's dependencies, man-db renders the manual pages in the install
# check, the completion tests run in real bash, zsh and fish, openssl makes the HTTPS tests'
# certificates and tinyproxy is the real proxy of the proxy tests; libjq-dev serves --jq, and
# python3-jsonschema validates printed results against `zem schema` in the tests.
set -euo pipefail

packages=(
  g++ cmake pkg-config make
  libcurl4-openssl-dev libsimdjson-dev libyaml-cpp-dev libtomlplusplus-dev
  libfmt-dev libgtest-dev libcpp-httplib-dev libbenchmark-dev media-types libjq-dev
  dpkg-dev man-db zsh fish openssl tinyproxy python3 python3-jsonschema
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

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
