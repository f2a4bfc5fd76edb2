#!/usr/bin/env zsh
# Drives a shell's own completion on a pty: loads SCRIPT (zsh: as the function `_zem` of a
# vendor-completions folder; bash: sourced, as bash-completion loads it), then for each LINE
# types it and a Tab and prints "> LINE" followed by what the shell offers, one match per
# line. zsh: the text that would stand in the word, then " -- " and the description when there
# is one. bash: the completion function's COMPREPLY, sorted.
# Usage: drive.zsh zsh|bash SCRIPT LINE...
emulate zsh
zmodload zsh/zpty || exit 2

local shell=$1 script=$2
shift 2
local work=$(mktemp -d) || exit 2
mkdir $work/functions && cp -- $script $work/functions/_zem || exit 2
local capture=$work/capture

cat > $work/setup.bash <<SETUP
PS1='' PS2=''
stty columns 500
bind 'set bell-style none'
bind 'set enable-bracketed-paste off'
source $script
# Tab runs the script's own function in bash's real completion context, then records what
# it answered.
__zem_capture() {
    _zem_completions "\$@"
    local status=\$?
    (( \${#COMPREPLY[@]} )) && printf '%s\\n' "\${COMPREPLY[@]}" | LC_ALL=C sort >> $capture
    echo '<done>' >> $capture
    return \$status
}
complete -F __zem_capture zem
echo ready > $work/ready
SETUP

cat > $work/setup.zsh <<SETUP
PROMPT='' RPROMPT='' PS2=''
stty columns 500
unsetopt zle_bracketed_paste
fpath=($work/functions \$fpath)
autoload -Uz compinit && compinit -u -D
bindkey -e
# Tab completes as usual and marks the end of each completion in the capture file.
__zem_tab() { comppostfuncs=(__zem_done); zle complete-word }
zle -N __zem_tab
bindkey '^I' __zem_tab
zstyle ':completion:*' insert-tab false
# Record every match instead of showing it; calls that only ask compadd for a result
# (-O, -A, -D) belong to the completion system itself and pass through.
compadd() {
    if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
        builtin compadd "\$@"
        return
    fi
    local -a __hits __disp __P __p __d
    zparseopts -E P:=__P p:=__p d:=__d
    [[ -n \$__d ]] && __disp=("\${(@P)__d[2]}")
    builtin compadd -O __hits "\$@"
    local i
    for (( i = 1; i <= \$#__hits; i++ )); do
        if [[ \$__disp[i] == *' -- '* ]]; then
            print -r -- "\$IPREFIX\$__P[2]\$__p[2]\$__hits[i] -- \${__disp[i]#*-- }" >> $capture
        else
            print -r -- "\$IPREFIX\$__P[2]\$__p[2]\$__hits[i]" >> $capture
        fi
    done
}
__zem_done() { print -r -- '<done>' >> $capture; }
print -r -- ready > $work/ready
SETUP

# Waits until `file` holds the line `mark` (at most ten seconds).
waitFor() {
    local out
    repeat 200; do
        [[ -f $1 ]] && grep -q -x -- $2 $1 && return 0
        zpty -r -t z out 2>/dev/null
        sleep 0.05
    done
    return 1
}

local failed=0 line
case $shell in
    zsh) zpty z "zsh -f -i" || exit 2 ;;
    bash) zpty z "bash --norc --noprofile -i" || exit 2 ;;
    *) print -u2 "unknown shell: $shell"; exit 2 ;;
esac
zpty -w z "source $work/setup.$shell"
if waitFor $work/ready ready; then
    for line in "$@"; do
        rm -f $capture
        print -r -- "> $line"
        zpty -w -n z "$line"$'\t'
        if waitFor $capture '<done>'; then
            grep -v -x '<done>' $capture | LC_ALL=C sort
        else
            print -u2 "no completion ran for: $line"
            failed=1
        fi
        # Clear the line for the next one.
        zpty -w -n z $'\C-e\C-u'
    done
else
    print -u2 "$shell did not start"
    failed=1
fi
zpty -d z
rm -rf -- $work
exit $failed
