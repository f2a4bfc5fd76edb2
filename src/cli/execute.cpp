// Resolving the command words, parsing flags and running the handler.

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

#include "cli/command.hpp"
#include "util/progress.hpp"
#include "util/stdout.hpp"
#include "util/strings.hpp"

namespace zem::cli {
namespace {

// Writes to stderr in step with the other output. The progress display is cleared and buffered
// stdout flushed first, so on a shared terminal the message follows what was printed before it.
void writeErr(std::string_view text) {
    progress::clear();
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Tells whether `word` is a flag that takes the following word as its value at `cmd`.
bool takesNextWord(Command& cmd, std::string_view word) {
    // A lone "-" is an ordinary word, and a flag with "=" already carries its value, so neither
    // takes the next word.
    if (word.size() < 2 || word[0] != '-' || word.find('=') != std::string_view::npos) return false;
    if (word.starts_with("--")) {
        Flag* f = cmd.lookupFlag(word.substr(2));
        // An unknown long flag counts as taking a value, so in "--bogus x" the x is not tried as a
        // command name.
        return !(f && f->type == FlagType::boolean);
    }
    // A longer word such as -ofile is taken to hold its own value; only a single letter can reach
    // for the next word.
    if (word.size() != 2) return false;
    // resolve comes here for commands deeper than the root before execute has prepared them, so
    // the framework flags are ensured before shorthands are looked up.
    cmd.ensureFrameworkFlags();
    // Walks from cmd up to the root and stops at the first match, so the nearest command's
    // shorthand decides.
    for (Command* c = &cmd; c; c = c->parent()) {
        if (Flag* f = c->flags().findShorthand(word.substr(1))) return f->type != FlagType::boolean;
        if (Flag* f = c->persistentFlags().findShorthand(word.substr(1))) return f->type != FlagType::boolean;
    }
    return true;
}

// Returns the positions of the words of `args` that are not flags or flag values.
std::vector<std::size_t> positionalIndexes(Command& cmd, const Args& args) {
    // Positions rather than words are returned because resolve erases by index. With a boolean -v,
    // the words -v a b give 1 and 2. Scanning ends at "--", so a word after it can never name a
    // command.
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        if (s == "--") break;
        if (s.size() > 1 && s[0] == '-') {
            if (takesNextWord(cmd, s)) ++i;
            continue;
        }
        found.push_back(i);
    }
    return found;
}

// Returns the words of `args` that are not flags or flag values.
std::vector<std::string> positionalWords(Command& cmd, const Args& args) {
    std::vector<std::string> words;
    for (auto i : positionalIndexes(cmd, args)) words.push_back(args[i]);
    return words;
}

// Finds the command the words name and returns it with the remaining arguments.
std::pair<Command*, Args> resolve(Command& root, Args args) {
    // Goes down one level per round. The positions are computed again each time, because which
    // flags take a value depends on the command reached. Each round erases one word, so the loop
    // ends.
    Command* cmd = &root;
    while (true) {
        auto found = positionalIndexes(*cmd, args);
        if (found.empty()) return {cmd, args};
        Command* next = cmd->child(args[found[0]]);
        if (!next) return {cmd, args};
        // Only the command word goes; flags typed before it stay for parseFlags. With a text flag
        // --f, the words --f x a b become --f x b once a is found.
        args.erase(args.begin() + static_cast<long>(found[0]));
        cmd = next;
    }
}

// Edit distance between two words, counted in bytes, with two rows instead of a full table. While
// row i is filled, prev[j] is the distance from the first i-1 bytes of a to the first j bytes of
// b. "lst" to "list" gives 1.
std::size_t levenshtein(std::string_view a, std::string_view b) {
    std::vector<std::size_t> prev(b.size() + 1), cur(b.size() + 1);
    // Row zero: reaching j bytes from nothing takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        // The finished row becomes prev, which is why the result is read from prev. That also
        // holds for an empty a, where the loop never runs and the answer is b's length.
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

// Returns the "Did you mean this?" block for a misspelt command name, or "".
std::string suggestionsFor(Command& cmd, std::string_view typed) {
    std::string lower = toLower(typed);
    std::string out;
    for (const auto& c : cmd.children()) {
        if (!c->isAvailable()) continue;
        std::string name = toLower(c->name());
        // Two edits cover typical slips, and the prefix test adds abbreviations further away:
        // "pro" is five edits from "projects" but still suggests it. An empty typed word is a
        // prefix of every name, so it lists all available commands.
        if (levenshtein(lower, name) <= 2 || name.starts_with(lower)) out += "\t" + c->name() + "\n";
    }
    return out.empty() ? out : "\n\nDid you mean this?\n" + out;
}

// Result of parseFlags: the words that are not flags, in typed order and without the "--" marker,
// and the deprecation notices held back until the whole line has parsed.
struct Parsed {
    Args positional;
    std::vector<std::string> notices;
};

std::string displayName(const Flag& f) {
    return f.shorthand.empty() ? "--" + f.name : "-" + f.shorthand + ", --" + f.name;
}

// Every value parseFlags reads passes through here, so a refusal names the flag in one form. A
// notice is added only after the value was accepted, once per use of the flag.
Result<void> setFlag(Flag& flag, std::string_view value, Parsed& parsed) {
    if (auto r = flag.set(value); !r)
        return fail(fmt::format("invalid argument {} for {} flag: {}", quote(value), quote(displayName(flag)), r.error().message));
    if (!flag.deprecated.empty())
        parsed.notices.push_back(fmt::format("Flag --{} has been deprecated, {}\n", flag.name, flag.deprecated));
    return {};
}

// Returns the flag `shorthand` stands for at `cmd`. An inherited flag that a nearer flag of the
// same name hides is hidden with its shorthand: `-l` does not reach a group's `--lang` on a
// leaf that has its own `--lang` without shorthand.
Flag* findShort(Command& cmd, std::string_view shorthand) {
    if (Flag* f = cmd.flags().findShorthand(shorthand)) return f;
    // The pointer comparison accepts a flag only if its long name leads to the same flag at cmd. A
    // hidden one is passed over and the walk goes on to the parent.
    for (Command* c = &cmd; c; c = c->parent())
        if (Flag* f = c->persistentFlags().findShorthand(shorthand); f && cmd.lookupFlag(f->name) == f) return f;
    return nullptr;
}

// Reads the line from left to right; flags and positional words may be mixed. The first error ends
// it, but flags set before that point keep their new values, as they are written straight into the
// command's flags.
Result<Parsed> parseFlags(Command& cmd, const Args& args) {
    Parsed parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        if (s == "--") {
            parsed.positional.insert(parsed.positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (s.size() < 2 || s[0] != '-') {
            parsed.positional.push_back(s);
            continue;
        }
        if (s.starts_with("--")) {
            std::string_view body = std::string_view(s).substr(2);
            if (body.empty() || body[0] == '-' || body[0] == '=') return fail("bad flag syntax: " + s);
            auto eq = body.find('=');
            std::string_view name = body.substr(0, eq);
            Flag* flag = cmd.lookupFlag(name);
            if (!flag) return fail("unknown flag: --" + std::string(name));
            Result<void> r;
            // The order of these cases matters. An "=" value comes first so that --b=false works
            // for a boolean; a bare boolean never consumes a word. Otherwise the next word is
            // taken even if it starts with a dash, except for an optionalValue flag, which is then
            // empty.
            if (eq != std::string_view::npos) r = setFlag(*flag, body.substr(eq + 1), parsed);
            else if (flag->type == FlagType::boolean) r = setFlag(*flag, "true", parsed);
            else if (flag->optionalValue && (i + 1 == args.size() || args[i + 1].starts_with('-')))
                r = setFlag(*flag, "", parsed);
            else if (i + 1 < args.size()) r = setFlag(*flag, args[++i], parsed);
            else return fail("flag needs an argument: " + s);
            if (!r) return std::unexpected(r.error());
            continue;
        }
        std::string_view shorthands = std::string_view(s).substr(1);
        // Handles one letter per round. With boolean v and text f, -vfa sets v, leaves "fa" and
        // gives f the value "a"; -vf=a gives the same, and -vf a takes the next word. Any value
        // clears the rest and so ends the loop.
        while (!shorthands.empty()) {
            std::string_view c = shorthands.substr(0, 1);
            Flag* flag = findShort(cmd, c);
            if (!flag) return fail(fmt::format("unknown shorthand flag: '{}' in {}", c, s));
            std::string value;
            if (shorthands.size() > 2 && shorthands[1] == '=') {
                value = shorthands.substr(2);
                shorthands = {};
            } else if (flag->type == FlagType::boolean) {
                value = "true";
                shorthands.remove_prefix(1);
            } else if (shorthands.size() > 1) {
                value = shorthands.substr(1);
                shorthands = {};
            } else if (i + 1 < args.size()) {
                value = args[++i];
                shorthands = {};
            } else {
                return fail(fmt::format("flag needs an argument: '{}' in {}", c, s));
            }
            if (auto r = setFlag(*flag, value, parsed); !r) return std::unexpected(r.error());
        }
    }
    return parsed;
}

// Returns the message whether or not it was printed, so execute can pass it straight to its
// caller.
std::optional<std::string> failWithUsage(Command& cmd, const std::string& message) {
    if (cmd.root().writeErrors) writeErr("Error: " + message + "\n" + cmd.usageText() + "\n");
    return message;
}

}  // namespace

// Returns nothing on success, help and version included, and the error message otherwise. The
// steps run from cheap checks to the handler, so the handler starts only when the whole line has
// been accepted.
std::optional<std::string> execute(Command& root, const Args& argv) {
    root.ensureFrameworkFlags();
    auto [cmd, rest] = resolve(root, argv);
    cmd->ensureFrameworkFlags();

    // A group runs nothing itself: a word that names none of its commands is a mistake, not
    // a request for its help (which would reach a script's output with status 0).
    if (cmd->isGroup()) {
        // Checked before the flags are parsed, so a misspelt command is reported as such even if a
        // flag beside it is unknown to the group.
        auto words = positionalWords(*cmd, rest);
        if (!words.empty()) {
            std::string message = fmt::format("unknown command {} for {}{}", quote(words[0]),
                                              quote(cmd->commandPath()), suggestionsFor(*cmd, words[0]));
            if (root.writeErrors)
                writeErr("Error: " + message + "\n" + fmt::format("Run '{} --help' for usage.\n", cmd->commandPath()));
            return message;
        }
    }

    // With flag parsing disabled, every remaining word reaches the handler as typed, dashes
    // included.
    auto parsed = cmd->disableFlagParsing ? Result<Parsed>(Parsed{rest, {}}) : parseFlags(*cmd, rest);
    if (!parsed) return failWithUsage(*cmd, parsed.error().message);
    for (const auto& notice : parsed->notices) logLine(notice);

    // The framework's own flags, which every command has once ensureFrameworkFlags ran.
    if (cmd->lookupFlag("help")->boolValue) {
        writeStdoutNow(cmd->helpText());
        return std::nullopt;
    }
    // The lookup result is dereferenced unchecked, so the tests for the root and a non-empty
    // version must stay in front of it.
    if (!cmd->parent() && !cmd->version.empty() && cmd->lookupFlag("version")->boolValue) {
        writeStdoutNow(fmt::format("{} version {}\n", cmd->name(), cmd->version));
        return std::nullopt;
    }
    if (cmd->isGroup()) {
        writeStdoutNow(cmd->helpText());
        return std::nullopt;
    }

    for (const auto& preflight : root.preflights()) {
        // A preflight that returns true ends the run as a success, before the initializers and the
        // handler.
        if (preflight(*cmd)) return std::nullopt;
    }
    for (const auto& init : root.initializers()) init(*cmd);

    if (cmd->args) {
        if (auto violation = cmd->args(*cmd, parsed->positional)) return failWithUsage(*cmd, *violation);
    }

    std::vector<std::string> missing;
    std::vector<Flag*> all = cmd->localFlags();
    for (Flag* f : cmd->inheritedFlags()) all.push_back(f);
    // Local and inherited flags are merged, then sorted, so the message lists missing names in one
    // alphabetical order. A default does not satisfy a required flag; only changed does.
    std::sort(all.begin(), all.end(), [](Flag* a, Flag* b) { return a->name < b->name; });
    for (Flag* f : all)
        if (f->required && !f->changed) missing.push_back(f->name);
    if (!missing.empty())
        return failWithUsage(*cmd, fmt::format("required flag(s) \"{}\" not set", join(missing, "\", \"")));

    // Bindings are applied after the last check and right before run, so the handler sees the
    // parsed values.
    cmd->applyBindings();
    cmd->run(*cmd, parsed->positional);
    return std::nullopt;
}

}  // namespace zem::cli
