#!/usr/bin/env bash
# Builds the Debian package from a build folder with CPack, lists it and checks it: file name,
# control fields (name, version from the binary, architecture from dpkg, computed library
# dependencies that this system satisfies), the files it holds; then installs it into an
# empty dpkg root, runs the installed binary, purges it and checks that nothing is left.
# Usage: check-package.sh BUILD-DIR
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null) || fail "cpack failed"
version=$("$build/zem" --version)
version=${version##* }
arch=$(dpkg --print-architecture)
deb=$work/out/zem_${version}-1_${arch}.deb
[[ -f $deb ]] || fail "no $deb; cpack made: $(ls "$work/out")"

echo "== $(basename "$deb")"
dpkg-deb --info "$deb"
echo "== contents"
dpkg-deb --contents "$deb" | tee "$work/contents"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == zem ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version-1" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
[[ $depends == *libcurl* && $depends == *libc6* ]] || fail "Depends not computed: $depends"
# Every dependency names a package this system has, in a version it satisfies.
IFS=',' read -ra deps <<< "$depends"
for dep in "${deps[@]}"; do
    dep=$(echo "$dep" | xargs)
    name=${dep%% *}
    installed=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || fail "dependency $name is unknown here"
    if [[ $dep == *"("* ]]; then
        relation=${dep#*(}; relation=${relation%)}
        read -r op want <<< "$relation"
        dpkg --compare-versions "$installed" "$op" "$want" || fail "$name $installed does not satisfy $dep"
    fi
done

for path in ./usr/bin/zem ./usr/share/man/man1/zem.1 ./usr/share/man/man1/zem-group-ls.1 \
            ./usr/share/bash-completion/completions/zem ./usr/share/zsh/vendor-completions/_zem \
            ./usr/share/fish/vendor_completions.d/zem.fish; do
    grep -q " $path\$" "$work/contents" || fail "$path is not in the package"
done
# Nothing else: the binary, the pages and the three completion files.
while read -r path; do
    case $path in
        ./usr/bin/zem | ./usr/share/man/man1/zem*.1 | ./usr/share/bash-completion/completions/zem | \
        ./usr/share/zsh/vendor-completions/_zem | ./usr/share/fish/vendor_completions.d/zem.fish) ;;
        *) fail "unexpected file in the package: $path" ;;
    esac
done < <(awk '$1 !~ /^d/ { print $NF }' "$work/contents")

# Install and purge in an empty dpkg root; dependencies are this system's (checked above).
if [[ $(id -u) -ne 0 ]]; then
    echo "not root: the package was not installed into a dpkg root"
    exit 0
fi
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-script-chrootless --install "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg --install failed: $(cat "$work/dpkg.log")"
[[ $("$root/usr/bin/zem" --version) == "zem version $version" ]] || fail "the installed zem does not run"
[[ -f $root/usr/share/man/man1/zem-group-ls.1 ]] || fail "the manual pages were not installed"
dpkg --root="$root" --purge zem >/dev/null || fail "dpkg --purge failed"
left=$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' ! -path './var/lib/dpkg/*')
[[ -z $left ]] || fail "purging left files behind: $left"
echo "package: $(basename "$deb") installs, runs and purges cleanly"
