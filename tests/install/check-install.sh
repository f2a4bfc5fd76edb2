#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the tree: the binary runs; there is one
# manual page per command, no more, each rendering without warnings and listing
# every flag that `--help` shows, and zem.1 with its sections on exit status, environment,
# files and examples; the completion files stand where bash-completion, zsh and
# fish look and equal what `zem completion <shell>` prints.
# Usage: check-install.sh BUILD-DIR
set -euo pipefail

build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
zem=$prefix/bin/zem
[[ -x $zem ]] || fail "bin/zem is missing"
version=$("$zem" --version) || fail "zem --version failed"
[[ $version == "zem version "* ]] || fail "zem --version printed: $version"

# The command paths, walked through the completion request ("group ls", ...); `help` only
# repeats the pages and has none.
commands=()
walk() {
    local line word
    while IFS= read -r line; do
        [[ $line == :* ]] && continue
        word=${line%%$'\t'*}
        [[ -z $* && $word == help ]] && continue
        commands+=("${*:+$* }$word")
        walk "$@" "$word"
    done < <("$zem" __complete "$@" "")
}
walk
(( ${#commands[@]} > 10 )) || fail "the command tree looks empty: ${commands[*]}"

man=$prefix/share/man/man1
expected=$( { echo zem.1; for c in "${commands[@]}"; do echo "zem-${c// /-}.1"; done; } | LC_ALL=C sort)
actual=$(cd "$man" && ls | LC_ALL=C sort)
[[ $expected == "$actual" ]] || fail "manual pages differ from the commands:
$(diff <(echo "$expected") <(echo "$actual") || true)"

# man -l runs a pipeline per page, too slow for hundreds: it renders a few kinds of page, and
# groff, which man runs underneath, checks them all with the same warnings.
warnings=$(cd "$man" && groff -man -ww -z -K utf8 -- *.1 2>&1) || fail "groff failed: $warnings"
[[ -z $warnings ]] || fail "groff warns: $warnings"
for page in zem.1 "zem-${commands[0]// /-}.1" "zem-${commands[-1]// /-}.1" zem-completion-bash.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man/$page" 2>&1 >/dev/null) || fail "man -l $page failed"
    [[ -z $warnings ]] || fail "man -l $page warns: $warnings"
done

# zem(1) also says how a run ends and what it reads: exit status, environment, files, examples.
for section in "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    grep -qx ".SH $section" "$man/zem.1" || fail "zem.1 has no $section section"
done
# Its EXIT STATUS lists every code of --exit-codes=detailed, as zem help exit-codes does.
for code in $("$zem" help exit-codes | grep -oE '^  [0-9]+ ' | tr -d ' '); do
    grep -qxF "\fB$code\fR" "$man/zem.1" || fail "zem.1 does not list the exit status $code"
done
[[ $("$zem" help exit-codes | grep -cE '^  [0-9]+ ') -eq 9 ]] || fail "zem help exit-codes does not list 9 codes"
for name in ZEM_HOST ZEM_INSECURE DEBUG HTTPS_PROXY NO_PROXY SSL_CERT_FILE SSL_CERT_DIR .zem.yml; do
    grep -qF -- "$(sed 's/-/\\-/g' <<< "$name")" "$man/zem.1" || fail "zem.1 does not mention $name"
done
# Its EXAMPLES state when standard input is the body in the words of the commands' help: every
# line of that statement in --help stands in zem.1, and nothing claims that a pipe is read.
while read -r line; do
    grep -qF -- "${line//-/\\-}" "$man/zem.1" || fail "zem.1 does not say, as unit create --help does: $line"
done < <("$zem" unit create --help | sed -n '/^Standard input is sent as the JSON body/,/is never read\./p' |
         sed 's/ is never read\..*/ is never read./')
[[ $("$zem" unit create --help | grep -c '^Standard input is sent as the JSON body') -eq 1 ]] ||
    fail "unit create --help no longer states when standard input is the body"
if grep -qi 'pipe that already holds' "$man/zem.1"; then fail "zem.1 says a pipe is read as the body"; fi
# man finds a page of the prefix by its name.
MANWIDTH=80 LC_ALL=C.UTF-8 man -M "$prefix/share/man" zem-order-ls 2>&1 | grep -q "zem order ls" ||
    fail "man -M <prefix>/share/man zem-order-ls shows no page"

for c in "" "${commands[@]}"; do
    page=$man/zem${c:+-${c// /-}}.1
    read -ra words <<< "$c"
    grep -q '^\.SH NAME' "$page" || fail "$page has no NAME"
    # Every flag shown by --help is documented, under its own name.
    while read -r flag; do
        grep -qF -- "\\fB${flag//-/\\-}\\fR" "$page" || fail "$page lacks $flag"
    done < <("$zem" "${words[@]}" --help | grep -oE '^  (-[a-zA-Z], )?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+')
done

for shell_file in "bash bash-completion/completions/zem" "zsh zsh/vendor-completions/_zem" \
                  "fish fish/vendor_completions.d/zem.fish"; do
    read -r shell file <<< "$shell_file"
    [[ -f $prefix/share/$file ]] || fail "share/$file is missing"
    cmp -s "$prefix/share/$file" <("$zem" completion "$shell") || fail "share/$file differs from zem completion $shell"
done
echo "install tree: bin/zem, ${#commands[@]} command pages and zem.1, three completion files"
