// The framework's own commands: help, completion scripts and the hidden completion request.

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

#include "cli/command.hpp"
#include "util/stdout.hpp"

namespace zem::cli {
namespace {

// The completion request lives under this hidden name; the scripts below call it as
// `zem __complete WORD... PARTIAL`: the words before the cursor, then the word being completed
// (possibly empty). It answers one candidate per line, "word<TAB>description" (the
// description may be absent), and ends with a directive line ":N", N a bit set:
constexpr std::string_view kCompleteCmd = "__complete";
// The bit is formatted into every script as {2} and returned by runComplete, so both sides share
// this one constant. Each script tests it before looking at the candidate lines, so candidates
// sent along with it are ignored.
constexpr int kDirectiveFiles = 1;  // no candidates: the shell completes file names instead

std::string bashScript(const std::string& name) {
    // This is a fmt template: {0} is the program name, {1} the hidden command, {2} the file
    // directive bit. Literal shell braces are doubled, and an added brace must be doubled too. For
    // "--out=js", split by readline into "--out", "=" and "js", the loop rebuilds one word: a
    // piece is glued when stripping leading blanks from the rest of the line leaves its length
    // unchanged. Word 0, the program, only advances the line. An empty word list becomes one empty
    // word, so the request has a partial word to read.
    return fmt::format(R"script(# bash completion for {0}                                  -*- shell-script -*-
# Asks {0} itself ("{0} {1} WORD... PARTIAL") for the candidates of the word under the cursor.
_{0}_completions()
{{
    local -a words=() lines=()
    local i word cur keep value directive=0 glued rest line=${{COMP_LINE:0:COMP_POINT}}
    # Readline splits "--flag=value" at "=" (it is in COMP_WORDBREAKS); join the pieces that
    # stand without blanks between them on the line again.
    for (( i = 0; i <= COMP_CWORD; i++ )); do
        word=${{COMP_WORDS[i]}}
        rest=${{line#"${{line%%[![:space:]]*}}"}}
        (( ${{#rest}} == ${{#line}} )) && glued=1 || glued=0
        line=${{rest#"$word"}}
        (( i > 0 )) || continue
        if (( glued && ${{#words[@]}} )) && [[ $word == "=" && ${{words[-1]}} == -* && ${{words[-1]}} != *=* ]]; then
            words[-1]+="="
        elif (( glued && ${{#words[@]}} )) && [[ ${{COMP_WORDS[i-1]}} == "=" && ${{words[-1]}} == -*= ]]; then
            words[-1]+=$word
        else
            words+=("$word")
        fi
    done
    (( ${{#words[@]}} )) || words=("")
    cur=${{words[-1]}}
    mapfile -t lines < <("${{COMP_WORDS[0]}}" {1} "${{words[@]}}" 2>/dev/null)
    COMPREPLY=()
    (( ${{#lines[@]}} )) || return 0
    if [[ ${{lines[-1]}} == :* ]]; then
        directive=${{lines[-1]#:}}
        unset 'lines[-1]'
    fi
    if (( directive & {2} )); then
        # The value of a flag that takes a file: file names, after "--flag=" for that part only.
        value=$cur keep=
        if [[ $cur == -*=* ]]; then
            value=${{cur#*=}}
            [[ $COMP_WORDBREAKS == *=* ]] || keep=${{cur%%=*}}=
        fi
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$value")
        [[ -z $keep ]] || COMPREPLY=("${{COMPREPLY[@]/#/$keep}}")
        return 0
    fi
    # A flag's value after "--flag=": readline replaces only the part after "=" when "=" breaks words.
    keep=
    [[ $cur == -*=* && $COMP_WORDBREAKS == *=* ]] && keep=${{cur%%=*}}=
    for word in "${{lines[@]}}"; do
        word=${{word%%$'\t'*}}
        COMPREPLY+=("${{word#"$keep"}}")
    done
}}
complete -F _{0}_completions {0}
)script",
                       name, kCompleteCmd, kDirectiveFiles);
}

std::string zshScript(const std::string& name) {
    // The request is sent before compset moves "--flag=" out of PREFIX, so the program still sees
    // the whole word. Colons inside a candidate are escaped because _describe splits
    // "word:description" at the first bare colon. The closing test covers two ways of loading: run
    // as the autoloaded function it completes at once, while sourced it only registers itself with
    // compdef.
    return fmt::format(R"script(#compdef {0}
# zsh completion for {0}: asks {0} itself ("{0} {1} WORD... PARTIAL") for the candidates,
# which come with their short help.
_{0}() {{
    local -a lines commands options
    local line word directive=0
    lines=("${{(@f)$(${{words[1]}} {1} "${{(@Q)words[2,CURRENT-1]}}" "${{(Q)PREFIX}}" 2>/dev/null)}}")
    [[ ${{lines[-1]}} == :* ]] || return 1
    directive=${{lines[-1]#:}}
    lines=("${{(@)lines[1,-2]}}")
    if (( directive & {2} )); then
        # The value of a flag that takes a file; after "--flag=" only the part after "=".
        [[ $PREFIX == -*=* ]] && compset -P '*='
        _files
        return
    fi
    # Values offered after "--flag=" complete the part after "=".
    [[ $PREFIX == -*=* ]] && compset -P '*='
    for line in "${{lines[@]}}"; do
        [[ -n $line ]] || continue
        word=${{line%%$'\t'*}}
        word=${{word//:/\\:}}
        [[ $line == *$'\t'* ]] && word+=":${{line#*$'\t'}}"
        if [[ $line == -* ]]; then options+=("$word"); else commands+=("$word"); fi
    done
    local ret=1
    (( ${{#commands}} )) && _describe -t commands '{0} command' commands && ret=0
    (( ${{#options}} )) && _describe -t options 'option' options && ret=0
    return $ret
}}
if [ "$funcstack[1]" = "_{0}" ]; then
    _{0} "$@"
else
    compdef _{0} {0}
fi
)script",
                       name, kCompleteCmd, kDirectiveFiles);
}

std::string fishScript(const std::string& name) {
    // Fish replaces the whole token, so the "--flag=" part is cut off into keep and put back
    // before each value or path. The final complete line uses -f, which turns off fish's own file
    // completion, so the file branch has to print the paths itself.
    return fmt::format(R"script(# fish completion for {0}: asks {0} itself ("{0} {1} WORD... PARTIAL") for the
# candidates, which come with their short help.
function __{0}_complete
    set -l words (commandline -opc)
    set -l cur (commandline -ct)
    set -l program $words[1]
    set -e words[1]
    command -q $program; or return
    set -l lines ($program {1} $words $cur 2>/dev/null)
    or return
    set -l directive (string replace -r '^:' '' -- $lines[-1])
    set -e lines[-1]
    if test (math "bitand($directive, {2})") -ne 0
        # The value of a flag that takes a file; after "--flag=" only the part after "=".
        set -l keep ''
        set -l value $cur
        if string match -qr -- '^-[^=]*=' $cur
            set keep (string replace -r '=.*' '=' -- $cur)
            set value (string replace -r '^[^=]*=' '' -- $cur)
        end
        for path in (__fish_complete_path $value)
            printf '%s%s\n' $keep $path
        end
        return
    end
    # Values offered after "--flag=" stand for the part after "=".
    set -l keep ''
    string match -qr -- '^-[^=]*=' $cur; and set keep (string replace -r '=.*' '=' -- $cur)
    for line in $lines
        printf '%s%s\n' $keep $line
    end
end
complete -c {0} -f -a '(__{0}_complete)'
)script",
                       name, kCompleteCmd, kDirectiveFiles);
}

std::string powershellScript(const std::string& name) {
    // The word being completed is also the last command element, so it is dropped from the words
    // and passed separately; with an empty partial there is nothing to drop. On the file directive
    // the block returns no results, which leaves the completion to PowerShell. A candidate without
    // description uses its own word as tooltip, since CompletionResult rejects an empty one.
    return fmt::format(R"script(# powershell completion for {0}
Register-ArgumentCompleter -Native -CommandName '{0}' -ScriptBlock {{
    param($wordToComplete, $commandAst, $cursorPosition)
    $words = @($commandAst.CommandElements | Select-Object -Skip 1 | ForEach-Object {{ $_.ToString() }})
    if ($wordToComplete -ne '' -and $words.Count -gt 0) {{ $words = @($words | Select-Object -SkipLast 1) }}
    $lines = @(& '{0}' {1} @words $wordToComplete 2>$null)
    $directive = 0
    if ($lines.Count -gt 0 -and $lines[-1].StartsWith(':')) {{
        $directive = [int]$lines[-1].Substring(1)
        $lines = @($lines | Select-Object -SkipLast 1)
    }}
    if ($directive -band {2}) {{ return }}
    $lines | ForEach-Object {{
        $word, $help = $_ -split "`t", 2
        if (-not $help) {{ $help = $word }}
        [System.Management.Automation.CompletionResult]::new($word, $word, 'ParameterValue', $help)
    }}
}}
)script",
                       name, kCompleteCmd, kDirectiveFiles);
}

// Tells whether the value of `flag` names a local file: marked so at registration, or named
// like the file flags of the command families (--file, --filepath, --...-file, --...-path).
bool takesFilename(const Flag& flag) {
    if (flag.filename) return true;
    // The name test below is meant for text values only; an explicit filename mark has already won
    // over the type.
    if (flag.type != FlagType::text && flag.type != FlagType::textList) return false;
    std::string_view n = flag.name;
    // The suffixes include the dash, so "key-file" matches while "profile" does not.
    return n == "file" || n == "filepath" || n == "path" || n.ends_with("-file") || n.ends_with("-path") ||
           n.ends_with("-filepath");
}

// The flags valid on `cmd`: its own, then those inherited from its parents.
std::vector<Flag*> allFlags(Command& cmd) {
    // A completion request never executes the command being completed, so its framework flags are
    // added here, or --help would be missing. Each flag lookup comes through this call, several
    // times per request, so it has to stay harmless when repeated.
    cmd.ensureFrameworkFlags();
    std::vector<Flag*> flags = cmd.localFlags();
    // Own flags stay in front: the lookups below take the first match, so a command's flag wins
    // over an inherited one of the same name.
    for (Flag* f : cmd.inheritedFlags()) flags.push_back(f);
    return flags;
}

Flag* flagNamed(Command& cmd, std::string_view name) {
    for (Flag* f : allFlags(cmd))
        if (f->name == name) return f;
    return nullptr;
}

Flag* flagWithShorthand(Command& cmd, std::string_view shorthand) {
    // The list is rebuilt for each lookup, but it holds pointers, so the returned flag outlives
    // it. The empty check keeps flags without a shorthand from matching.
    for (Flag* f : allFlags(cmd))
        if (!f->shorthand.empty() && f->shorthand == shorthand) return f;
    return nullptr;
}

// Returns the flag whose value the word after `word` is ("--file", "-f", "-af"), or nullptr.
Flag* flagAwaitingValue(Command& cmd, std::string_view word) {
    if (word.starts_with("--")) {
        // "--file=x" already carries its value, so the next word is an ordinary one.
        if (word.find('=') != std::string_view::npos) return nullptr;
        Flag* f = flagNamed(cmd, word.substr(2));
        // An unknown flag is treated like a bool: it claims no value, and the next word is read as
        // a subcommand or argument.
        return f && f->type != FlagType::boolean ? f : nullptr;
    }
    // A cluster of shorthands: bools, then at most one flag that takes the rest or the next word.
    for (std::size_t i = 1; i < word.size(); ++i) {
        Flag* f = flagWithShorthand(cmd, word.substr(i, 1));
        if (!f) return nullptr;
        // With bool a and text flag f, "-af" reaches f at the last letter, so the next word is its
        // value. In "-fa" the letter a is already the value of f, so nothing is awaited.
        if (f->type != FlagType::boolean) return i + 1 == word.size() ? f : nullptr;
    }
    return nullptr;
}

struct Candidate {
    std::string word;
    std::string help;
};

// Takes the list by value because it sorts it. Every path of runComplete ends in one call of this
// function, since the scripts read the directive from the last line even when there are no
// candidates.
void printCandidates(std::vector<Candidate> out, int directive) {
    std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.word < b.word; });
    std::string text;
    for (const auto& c : out) {
        text += c.word;
        if (!c.help.empty()) text += "\t" + c.help;
        text += "\n";
    }
    writeStdoutNow(text + fmt::format(":{}\n", directive));
}

// Returns the first line of a help text, without tabs and line breaks that would break the
// "word<TAB>description" lines.
std::string oneLine(std::string_view text) {
    // Without a line break, find returns npos and the whole text is kept. "List\tall\nMore"
    // becomes "List all".
    std::string line(text.substr(0, text.find('\n')));
    std::replace(line.begin(), line.end(), '\t', ' ');
    return line;
}

// The subcommands of `cmd` that start with `partial`; hidden ones are never offered.
std::vector<Candidate> subcommands(const Command& cmd, std::string_view partial) {
    std::vector<Candidate> out;
    // Only primary names are offered; aliases are still understood when runComplete walks the
    // words already typed.
    for (const auto& c : cmd.children())
        if (c->isAvailable() && c->name().starts_with(partial)) out.push_back({c->name(), oneLine(c->shortHelp)});
    return out;
}

// The fixed values of `flag` that complete `typed`, each after `prefix` (empty: after "--flag=" a
// shell keeps what stands before the value). A
// list flag's value is a comma-separated list: its last element is completed, the elements before
// it are kept and not offered again.
std::vector<Candidate> choices(const Flag& flag, const std::string& prefix, std::string_view typed) {
    std::vector<Candidate> out;
    // Everything up to and including the last comma. It stays empty for flags that are not lists,
    // whose value is completed as a whole even if it contains commas.
    std::string_view done;
    if (flag.type == FlagType::textList || flag.type == FlagType::intList) {
        auto comma = typed.rfind(',');
        if (comma != std::string_view::npos) done = typed.substr(0, comma + 1);
    }
    std::string_view last = typed.substr(done.size());
    // Commas on both sides make the search below match whole elements only. For "red,gr", done is
    // "red,", last is "gr" and given is ",red,": red is skipped for its start, green is offered as
    // "red,green". For "red," the last element is empty, and red is skipped because ",red," is
    // found.
    const std::string given = "," + std::string(done);
    for (const auto& value : flag.choices) {
        if (!value.starts_with(last) || given.find("," + value + ",") != std::string::npos) continue;
        out.push_back({prefix + std::string(done) + value, ""});
    }
    return out;
}

// The values `flag` offers on `cmd` for the value typed so far: in a comma-separated list the
// last name is completed, after the names before it (without the "--flag=" a shell keeps).
std::vector<Candidate> valuesOf(const Flag& flag, const Command& cmd, std::string_view typed) {
    std::vector<Candidate> out;
    // Calling an empty std::function would throw, so a flag without a provider ends here with no
    // candidates.
    if (!flag.valueCandidates) return out;
    // Unlike choices, this splits at the comma whatever the flag's type and offers names already
    // in the list again.
    const std::size_t comma = typed.rfind(',');
    const std::string head(comma == std::string_view::npos ? std::string_view() : typed.substr(0, comma + 1));
    const std::string_view last = comma == std::string_view::npos ? typed : typed.substr(comma + 1);
    for (const ValueCandidate& c : flag.valueCandidates(cmd))
        if (c.value.starts_with(last)) out.push_back({head + c.value, c.help});
    return out;
}

// Prints the candidates for the last word, given the words before it. Aliases and flags
// anywhere on the line are understood; hidden and deprecated flags and commands are not offered.
void runComplete(Command& self, const Args& args) {
    Command& root = self.root();
    // The last argument is the word under the cursor, so the walk below stops one short of it. No
    // arguments at all count as an empty word.
    const std::string partial = args.empty() ? std::string() : args.back();
    Command* cmd = &root;
    Flag* pendingValue = nullptr;
    bool onlyArgs = false;   // after "--": every word is an argument
    bool sawArg = false;     // a word that named no subcommand: no more subcommands follow
    Command* helpFor = nullptr;  // `zem help WORD...`: completes command names
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        const std::string& w = args[i];
        // A flag's value is consumed first, whatever it looks like: "--" or a subcommand name in
        // this place is still only a value.
        if (pendingValue) {
            pendingValue = nullptr;
        } else if (onlyArgs || w.size() < 2 || w[0] != '-') {
            // Words of one character, such as a lone "-", arrive here as well and count as
            // ordinary words.
            if (helpFor) {
                // A word that names no command leaves helpFor where it was.
                if (Command* next = helpFor->child(w)) helpFor = next;
            } else if (Command* next = (sawArg || onlyArgs) ? nullptr : cmd->child(w)) {
                cmd = next;
                // From here on names are looked up from the root again, while cmd stays on help,
                // so flags are still completed for the help command.
                if (cmd->parent() == &root && cmd->name() == "help" && cmd->children().empty()) helpFor = &root;
            } else {
                // If "x" is no child of "get", then in "get x list" the word "list" is not looked
                // up any more, as it can only be an argument.
                sawArg = true;
            }
        } else if (w == "--") {
            onlyArgs = true;
        } else {
            // The flag is looked up on the command reached so far, so a word order matters: flags
            // before a subcommand name are resolved on its parent.
            pendingValue = flagAwaitingValue(*cmd, w);
        }
    }

    if (pendingValue) {
        // This comes before the test for a leading dash, so a partial value such as "-1" is
        // completed as a value, not as a flag name. A provider of values takes precedence over
        // fixed choices.
        printCandidates(pendingValue->valueCandidates ? valuesOf(*pendingValue, *cmd, partial)
                                                      : choices(*pendingValue, "", partial),
                        takesFilename(*pendingValue) ? kDirectiveFiles : 0);
        return;
    }
    if (!onlyArgs && partial.starts_with("-")) {
        if (auto eq = partial.find('='); eq != std::string::npos && partial.starts_with("--")) {
            // For "--out=js", eq is 5: three characters from position 2 give "out", and the value
            // starts at position 6.
            Flag* f = flagNamed(*cmd, std::string_view(partial).substr(2, eq - 2));
            if (!f) {
                printCandidates({}, 0);
                return;
            }
            if (f->valueCandidates) {
                printCandidates(valuesOf(*f, *cmd, std::string_view(partial).substr(eq + 1)), 0);
                return;
            }
            printCandidates(choices(*f, "", partial.substr(eq + 1)), takesFilename(*f) ? kDirectiveFiles : 0);
            return;
        }
        std::vector<Candidate> out;
        for (Flag* f : allFlags(*cmd)) {
            std::string word = "--" + f->name;
            // Only long names are offered, so "-" and "--" list every visible flag, while "-f"
            // matches none of them.
            if (f->hidden || !f->deprecated.empty() || !word.starts_with(partial)) continue;
            out.push_back({word, oneLine(f->usage)});
        }
        printCandidates(out, 0);
        return;
    }
    if (helpFor) {
        printCandidates(subcommands(*helpFor, partial), 0);
        return;
    }
    printCandidates(onlyArgs || sawArg ? std::vector<Candidate>{} : subcommands(*cmd, partial), 0);
}

void runHelp(Command& self, const Args& args) {
    Command* cmd = &self.root();
    // Walks down the tree one word at a time, aliases included; with no words the loop is skipped
    // and the root's own help is printed.
    for (const auto& w : args) {
        Command* next = cmd->child(w);
        // Topics are tried only for a single word that names no command, so a command hides a
        // topic of the same name.
        if (!next && cmd->parent() == nullptr && args.size() == 1) {
            const auto& topics = cmd->helpTopics();
            const auto topic = std::find_if(topics.begin(), topics.end(), [&](const auto& t) { return t.name == w; });
            if (topic != topics.end()) {
                writeStdoutNow(topic->text);
                return;
            }
        }
        if (!next) {
            // Still at the root means the very first word was unknown. The message quotes all
            // words, as in "[`foo` `bar`]", and goes to stderr with the root usage; the handler
            // then returns normally.
            if (cmd->parent() == nullptr) {
                std::string topics;
                for (std::size_t i = 0; i < args.size(); ++i) topics += (i ? " `" : "`") + args[i] + "`";
                std::string text = "Unknown help topic [" + topics + "]\n" + self.root().usageText();
                std::fwrite(text.data(), 1, text.size(), stderr);
                return;
            }
            // An unknown word further down ends the walk, and the help of the deepest command
            // found is shown.
            break;
        }
        cmd = next;
    }
    writeStdoutNow(cmd->helpText());
}

}  // namespace

void addFrameworkCommands(Command& root) {
    const std::string name = root.name();
    auto& help = root.add("help [command]", "Help about any command", runHelp);
    help.prints = Prints{PrintsKind::text, {}};
    help.longHelp = "Help provides help for any command in the application.\nSimply type " + name +
                    " help [path to command] for full details.";

    // Added without a handler, which makes it a group that prints its help; the scripts come from
    // the leaves below.
    auto& completion = root.add("completion", "Generate the autocompletion script for the specified shell");
    completion.longHelp = "Generate the autocompletion script for " + name +
                          " for the specified shell.\nSee each sub-command's help for details on how to use the generated script.\n";
    struct Shell {
        const char* shell;
        std::string (*script)(const std::string&);
        const char* howTo;
    };
    const Shell shells[] = {
        {"bash", bashScript, "To load completions in your current shell session:\n\n\tsource <(%s completion bash)\n"},
        {"zsh", zshScript, "To load completions in your current shell session:\n\n\tsource <(%s completion zsh)\n"},
        {"fish", fishScript, "To load completions in your current shell session:\n\n\t%s completion fish | source\n"},
        {"powershell", powershellScript,
         "To load completions in your current shell session:\n\n\t%s completion powershell | Out-String | Invoke-Expression\n"},
    };
    for (const auto& s : shells) {
        // The handler runs after this function has returned, so it captures copies of the function
        // pointer and the name, not the local table.
        auto script = s.script;
        auto& leaf = completion.add(s.shell, fmt::format("Generate the autocompletion script for {}", s.shell),
                                    [script, name](Command&, const Args&) { writeStdoutNow(script(name)); }, noArgs());
        std::string how = s.howTo;
        // The "%s" is replaced by hand, not by printf, and only its first occurrence. Each howTo
        // text must contain one, because replace throws when find returns npos.
        how.replace(how.find("%s"), 2, name);
        leaf.longHelp = fmt::format("Generate the autocompletion script for the {} shell.\n\n", s.shell) + how;
        leaf.prints = Prints{PrintsKind::text, {}};
    }

    auto& complete = root.add(std::string(kCompleteCmd) + " [command-line]", "Request completion candidates", runComplete);
    // Being hidden keeps it out of the candidates that subcommands builds.
    complete.hidden = true;
    complete.prints = Prints{PrintsKind::text, {}};
    // Flags on the line being completed, such as "--help", must reach runComplete as plain words;
    // parsed here they would be taken as flags of this command.
    complete.disableFlagParsing = true;
}

}  // namespace zem::cli
