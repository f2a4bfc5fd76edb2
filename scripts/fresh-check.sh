#!/usr/bin/env bash
# Proves the README's commands on a machine where nothing was installed by hand: builds a
# minimal Debian 12 root with debootstrap, copies this checkout into it (the files git tracks
# or would track, no build folders) and runs scripts/try.sh, then scripts/test.sh there, as
# root inside the new root. Slow (a Debian root and two first builds) and in need of the Debian
# mirror: run it on demand, never in CI.
#
# Usage: sudo scripts/fresh-check.sh [root-dir]   (default: a new folder under /var/tmp)
# ZEM_DEBIAN_MIRROR chooses the mirror (default: the first one this machine's apt uses);
# ZEM_FRESH_KEEP=1 keeps the root afterwards. Each step's output goes to root-dir.log as well.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-check.sh needs root (debootstrap and chroot): run it with sudo" >&2
  exit 1
fi
"$root/scripts/deps.sh" debootstrap

target=${1:-$(mktemp -d /var/tmp/zem-fresh-XXXXXX)}
target=$(realpath -m -- "$target")
log=$target.log
: >"$log"
say() { echo "== $(date -u +%H:%M:%S) $*" | tee -a "$log"; }

mirror=${ZEM_DEBIAN_MIRROR:-}
if [ -z "$mirror" ]; then
  mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
fi
if [ -z "$mirror" ]; then
  mirror=$(sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
fi
[ -n "$mirror" ] || { echo "no Debian mirror found in /etc/apt; set ZEM_DEBIAN_MIRROR" >&2; exit 1; }

mounted=()
cleanup() {
  local status=$? i
  for (( i = ${#mounted[@]} - 1; i >= 0; i-- )); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  if [ "${ZEM_FRESH_KEEP:-0}" != 1 ] && [ -d "$target" ]; then rm -rf --one-file-system "$target"; fi
  if [ "$status" -eq 0 ]; then
    echo "fresh-check: passed (log: $log)"
  else
    echo "fresh-check: FAILED with status $status (log: $log)" >&2
  fi
}
trap cleanup EXIT
# An interrupted run fails: without these the exit trap would see the last command's status.
trap 'exit 130' INT
trap 'exit 143' TERM

if [ ! -x "$target/bin/bash" ]; then
  say "debootstrap --variant=minbase bookworm $target $mirror"
  debootstrap --variant=minbase bookworm "$target" "$mirror" >>"$log" 2>&1
fi

say "copying the checkout to $target/src/zem"
rm -rf "$target/src/zem"
mkdir -p "$target/src/zem"
(cd "$root" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) |
  tar -xf - -C "$target/src/zem"

cp /etc/resolv.conf "$target/etc/resolv.conf"
for fs in proc sys dev dev/pts; do
  case $fs in
    proc) mount -t proc proc "$target/proc" ;;
    sys) mount -t sysfs sys "$target/sys" ;;
    dev) mount --bind /dev "$target/dev" ;;
    dev/pts) mount --bind /dev/pts "$target/dev/pts" ;;
  esac
  mounted+=("$target/$fs")
done

inside() {
  chroot "$target" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /src/zem && $1" 2>&1 | tee -a "$log"
  return "${PIPESTATUS[0]}"
}
started=$(date +%s)
say "scripts/try.sh (installs the packages, first build)"
inside scripts/try.sh
say "scripts/try.sh took $(( $(date +%s) - started )) s"
started=$(date +%s)
say "scripts/test.sh"
inside scripts/test.sh
say "scripts/test.sh took $(( $(date +%s) - started )) s"
