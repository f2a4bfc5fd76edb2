// The framework's own commands: help, completion scripts and the hidden completion request.

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

#include "cli/command.hpp"

namespace zem::cli {
namespace {

void writeOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The completion request lives under this hidden name; the scripts below call it.
constexpr std::string_view kCompleteCmd = "__complete";

std::string bashScript(const std::string& name) {
    return fmt::format(R"(# bash completion for {0}
_{0}_completions()
{{
    local cur="${{COMP_WORDS[COMP_CWORD]}}"
    local IFS=$'\n'
    COMPREPLY=( $("${{COMP_WORDS[0]}}" {1} "${{COMP_WORDS[@]:1:COMP_CWORD-1}}" "$cur" 2>/dev/null) )
}}
complete -o default -F _{0}_completions {0}
)",
                       name, kCompleteCmd);
}

std::string zshScript(const std::string& name) {
    return fmt::format(R"(#compdef {0}
# zsh completion for {0}
_{0}() {{
    local -a candidates
    candidates=("${{(@f)$(${{words[1]}} {1} "${{(@)words[2,CURRENT-1]}}" "${{words[CURRENT]}}" 2>/dev/null)}}")
    compadd -a candidates
}}
if [ "$funcstack[1]" = "_{0}" ]; then
    _{0} "$@"
else
    compdef _{0} {0}
fi
)",
                       name, kCompleteCmd);
}

std::string fishScript(const std::string& name) {
    return fmt::format(R"(# fish completion for {0}
function __{0}_complete
    set -l words (commandline -opc)
    set -e words[1]
    {0} {1} $words (commandline -ct) 2>/dev/null
end
complete -c {0} -f -a '(__{0}_complete)'
)",
                       name, kCompleteCmd);
}

std::string powershellScript(const std::string& name) {
    return fmt::format(R"(# powershell completion for {0}
Register-ArgumentCompleter -Native -CommandName '{0}' -ScriptBlock {{
    param($wordToComplete, $commandAst, $cursorPosition)
    $words = @($commandAst.CommandElements | Select-Object -Skip 1 | ForEach-Object {{ $_.ToString() }})
    if ($wordToComplete -ne '' -and $words.Count -gt 0) {{ $words = @($words | Select-Object -SkipLast 1) }}
    & '{0}' {1} @words $wordToComplete 2>$null | ForEach-Object {{
        [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)
    }}
}}
)",
                       name, kCompleteCmd);
}

// Prints the candidates for the last word, given the words before it.
void runComplete(Command& self, const Args& args) {
    Command& root = self.root();
    if (args.empty()) return;
    std::string partial = args.back();
    Command* cmd = &root;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        const std::string& w = args[i];
        if (w.starts_with("-")) continue;
        if (Command* next = cmd->child(w)) cmd = next;
    }
    cmd->ensureFrameworkFlags();
    std::vector<std::string> out;
    if (partial.starts_with("-")) {
        std::vector<Flag*> flags = cmd->localFlags();
        for (Flag* f : cmd->inheritedFlags()) flags.push_back(f);
        for (Flag* f : flags) {
            std::string word = "--" + f->name;
            if (!f->hidden && word.starts_with(partial)) out.push_back(word);
        }
    } else {
        for (const auto& c : cmd->children()) {
            if (!c->isAvailable()) continue;
            if (c->name().starts_with(partial)) out.push_back(c->name());
        }
    }
    std::sort(out.begin(), out.end());
    for (const auto& w : out) writeOut(w + "\n");
}

void runHelp(Command& self, const Args& args) {
    Command* cmd = &self.root();
    for (const auto& w : args) {
        Command* next = cmd->child(w);
        if (!next) {
            if (cmd->parent() == nullptr) {
                std::string topics;
                for (std::size_t i = 0; i < args.size(); ++i) topics += (i ? " `" : "`") + args[i] + "`";
                std::string text = "Unknown help topic [" + topics + "]\n" + self.root().usageText();
                std::fwrite(text.data(), 1, text.size(), stderr);
                return;
            }
            break;
        }
        cmd = next;
    }
    writeOut(cmd->helpText());
}

}  // namespace

void addFrameworkCommands(Command& root) {
    const std::string name = root.name();
    auto& help = root.add("help [command]", "Help about any command", runHelp);
    help.longHelp = "Help provides help for any command in the application.\nSimply type " + name +
                    " help [path to command] for full details.";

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
        auto script = s.script;
        auto& leaf = completion.add(s.shell, fmt::format("Generate the autocompletion script for {}", s.shell),
                                    [script, name](Command&, const Args&) { writeOut(script(name)); }, noArgs());
        std::string how = s.howTo;
        how.replace(how.find("%s"), 2, name);
        leaf.longHelp = fmt::format("Generate the autocompletion script for the {} shell.\n\n", s.shell) + how;
    }

    auto& complete = root.add(std::string(kCompleteCmd) + " [command-line]", "Request completion candidates", runComplete);
    complete.hidden = true;
    complete.disableFlagParsing = true;
}

}  // namespace zem::cli
