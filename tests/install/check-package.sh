#!/usr/bin/env bash
# Builds the Debian package from a build folder with CPack, lists it and checks it: file name,
# control fields (name, version from the binary, architecture from dpkg, computed library
# dependencies that this system satisfies, maintainer from ZEM_PACKAGE_MAINTAINER, recommends),
# the files it holds (gzipped manual pages, the copyright made from LICENSE, the changelog from
# packaging/changelog); then installs it into an empty dpkg
# root, runs the installed binary and man on a page, purges it and checks that nothing is left.
# lintian is left to scripts/package.sh: it takes a minute of processor time for the pages.
# Usage: check-package.sh BUILD-DIR
set -euo pipefail

build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

maintainer="Package Check <package-check@example.net>"
(cd "$build" && ZEM_PACKAGE_MAINTAINER=$maintainer cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
    fail "cpack failed: $(cat "$work/cpack.log")"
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
[[ $(field Maintainer) == "$maintainer" ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Recommends) == "libjq1, bash-completion" ]] || fail "Recommends: $(field Recommends)"
[[ $(field Description) == "command-line client for the Tarvello REST API"$'\n'* ]] ||
    fail "Description: $(field Description)"
# The long description's lines carry one blank only (taken off here), its paragraphs are parted
# by " ." and it does not repeat the synopsis.
long=$(field Description | tail -n +2 | sed 's/^ //')
[[ $long == "zem talks to one Tarvello instance"* ]] || fail "Description's long part: $long"
grep -q '^ ' <<< "$long" && fail "Description's long part has a badly indented line: $long"
[[ $(grep -cx '\.' <<< "$long") -eq 2 ]] || fail "Description's paragraphs are not parted by \" .\": $long"
depends=$(field Depends)
# libcurl is opened at the first request (http/client.cpp), which dpkg-shlibdeps cannot see: the
# package names it itself; libc6 comes from dpkg-shlibdeps.
[[ $depends == *"libcurl4 (>= 7.85.0)"* ]] || fail "Depends lacks libcurl4: $depends"
[[ $depends == *libc6* ]] || fail "Depends not computed: $depends"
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

for path in ./usr/bin/zem ./usr/share/man/man1/zem.1.gz ./usr/share/man/man1/zem-group-ls.1.gz \
            ./usr/share/bash-completion/completions/zem ./usr/share/zsh/vendor-completions/_zem \
            ./usr/share/fish/vendor_completions.d/zem.fish ./usr/share/doc/zem/copyright \
            ./usr/share/doc/zem/changelog.Debian.gz; do
    grep -q " $path\$" "$work/contents" || fail "$path is not in the package"
done
# Nothing else: the binary, the pages (as many as the build made), the three completion files,
# the two documents and lintian's overrides.
pages=0
while read -r path; do
    case $path in
        ./usr/share/man/man1/zem*.1.gz) pages=$((pages + 1)) ;;
        ./usr/bin/zem | ./usr/share/bash-completion/completions/zem | ./usr/share/doc/zem/copyright | \
        ./usr/share/doc/zem/changelog.Debian.gz | ./usr/share/lintian/overrides/zem | \
        ./usr/share/zsh/vendor-completions/_zem | ./usr/share/fish/vendor_completions.d/zem.fish) ;;
        *) fail "unexpected file in the package: $path" ;;
    esac
done < <(awk '$1 !~ /^d/ { print $NF }' "$work/contents")
built_pages=$(find "$build/man/man1" -name '*.1' | wc -l)
[[ $pages -eq $built_pages ]] || fail "$pages gzipped pages in the package, $built_pages built"

# The documents: the copyright holds LICENSE's holder and text; the changelog is the repository's,
# its latest entry for this very package version; gzip wrote no name or time into any header.
dpkg-deb -x "$deb" "$work/tree"
doc=$work/tree/usr/share/doc/zem
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
[[ -n $holder ]] || fail "LICENSE names no holder"
grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$doc/copyright" ||
    fail "the copyright file is not in the machine-readable format"
grep -qx "Copyright: $holder" "$doc/copyright" || fail "the copyright file lacks \"Copyright: $holder\""
grep -qx "License: Expat" "$doc/copyright" || fail "the copyright file names no Expat licence"
diff <(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | sed 's/^$/./; s/^/ /') \
     <(sed -n '/^ Permission is hereby granted/,$p' "$doc/copyright") >"$work/license.diff" ||
    fail "the licence text differs from LICENSE: $(cat "$work/license.diff")"
cmp -s <(gzip -dc "$doc/changelog.Debian.gz") "$source_dir/packaging/changelog" ||
    fail "changelog.Debian.gz is not packaging/changelog"
[[ $(head -n 1 "$source_dir/packaging/changelog") == "zem ($version-1) "* ]] ||
    fail "packaging/changelog has no entry for $version-1 on top: $(head -n 1 "$source_dir/packaging/changelog")"
for gz in "$doc/changelog.Debian.gz" "$work/tree/usr/share/man/man1/zem.1.gz"; do
    # Bytes 4-7 of a gzip header hold the time stamp, and flag bit 3 tells a stored name.
    header=$(od -An -tu1 -N8 "$gz" | xargs)
    read -r _ _ _ flags t0 t1 t2 t3 <<< "$header"
    (( (flags & 8) == 0 && t0 + t1 + t2 + t3 == 0 )) || fail "$gz carries a name or time stamp: $header"
done

cmp -s "$work/tree/usr/share/lintian/overrides/zem" "$source_dir/packaging/lintian-overrides" ||
    fail "usr/share/lintian/overrides/zem is not packaging/lintian-overrides"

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
[[ -f $root/usr/share/man/man1/zem-group-ls.1.gz ]] || fail "the manual pages were not installed"
# man finds and renders a gzipped page by its name.
MANWIDTH=80 LC_ALL=C.UTF-8 man -M "$root/usr/share/man" zem-order-ls 2>&1 | grep -q "zem order ls" ||
    fail "man -M <root>/usr/share/man zem-order-ls shows no page"
dpkg --root="$root" --purge zem >/dev/null || fail "dpkg --purge failed"
left=$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' ! -path './var/lib/dpkg/*')
[[ -z $left ]] || fail "purging left files behind: $left"
echo "package: $(basename "$deb") installs, runs and purges cleanly"
