/*
 * Holds a tree of commands in which a parent owns its children and each child points back to its
 * parent. Flags sit in a local set or in a persistent one that the commands below also see, and
 * lookups walk up the tree to find them. Bindings tie a flag to a handler's variable when the
 * command is set up, and `applyBindings` copies the values over, so it must run after the flags
 * were parsed. Help is laid out from the same flag lists, and a failed lookup by setup code aborts
 * the process.
 */
#include "cli/command.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>

#include "util/strings.hpp"

namespace zem::cli {

// An argument rule returns nothing to accept and the error text to refuse; here the first argument
// is reported as an unknown command.
ArgRule noArgs() {
    return [](const Command& cmd, const Args& args) -> std::optional<std::string> {
        if (args.empty()) return std::nullopt;
        return fmt::format("unknown command {} for {}", quote(args[0]), quote(cmd.commandPath()));
    };
}

ArgRule exactArgs(int n) {
    return [n](const Command&, const Args& args) -> std::optional<std::string> {
        if (static_cast<int>(args.size()) == n) return std::nullopt;
        return fmt::format("accepts {} arg(s), received {}", n, args.size());
    };
}

ArgRule maximumNArgs(int n) {
    return [n](const Command&, const Args& args) -> std::optional<std::string> {
        // The cast keeps the comparison signed. With n = 1, none or one argument passes.
        if (static_cast<int>(args.size()) <= n) return std::nullopt;
        return fmt::format("accepts at most {} arg(s), received {}", n, args.size());
    };
}

Command& Command::add(std::unique_ptr<Command> child) {
    // The back pointer is raw, so a command must stay at its address once it has children. The
    // children are held by pointer, so the returned reference stays valid when the vector grows.
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return *m_children.back();
}

Command& Command::add(std::string use, std::string shortHelp, Handler run, ArgRule args) {
    auto cmd = std::make_unique<Command>();
    cmd->use = std::move(use);
    cmd->shortHelp = std::move(shortHelp);
    cmd->run = std::move(run);
    cmd->args = std::move(args);
    return add(std::move(cmd));
}

// Each child's name and aliases are tested before the next child, so an earlier child's alias wins
// over a later child's name.
Command* Command::child(std::string_view name) const {
    for (const auto& c : m_children) {
        if (c->name() == name) return c.get();
        for (const auto& alias : c->aliases)
            if (alias == name) return c.get();
    }
    return nullptr;
}

// The command's own local flags come first, then persistent ones from here up to the root, the
// nearest winning. A parent's local flags are not found.
Flag* Command::lookupFlag(std::string_view name) {
    if (auto* f = m_local.find(name)) return f;
    for (Command* c = this; c; c = c->m_parent)
        if (auto* f = c->m_persistent.find(name)) return f;
    return nullptr;
}

const Flag* Command::lookupFlag(std::string_view name) const {
    // Casting const away lets both overloads share one walk, which changes nothing.
    return const_cast<Command*>(this)->lookupFlag(name);
}

// Does not return, so `at` can end in a call to it and `flagOf` can dereference its pointer
// afterwards.
void programmingError(const std::string& message) {
    std::fputs(("zem: programming error: " + message + "\n").c_str(), stderr);
    std::fflush(stderr);
    std::abort();
}

namespace {

std::string_view typeName(FlagType type) {
    switch (type) {
        case FlagType::boolean: return "bool";
        case FlagType::integer: return "int";
        case FlagType::text: return "string";
        case FlagType::intList: return "int list";
        case FlagType::textList: return "string list";
    }
    return "?";
}

}  // namespace

Command& Command::at(std::string_view name) const {
    if (Command* c = child(name)) return *c;
    programmingError(fmt::format("command {} has no subcommand {}", quote(commandPath()), quote(name)));
}

const Flag& Command::flagOf(std::string_view name, std::optional<FlagType> type) const {
    const Flag* f = lookupFlag(name);
    if (f == nullptr) programmingError(fmt::format("command {} has no flag {}", quote(commandPath()), quote(name)));
    // Callers that work with a flag of any type, such as `markRequired`, pass no type and skip
    // this check.
    if (type && f->type != *type)
        programmingError(fmt::format("flag {} of command {} is a {} flag, bound as {}", quote(name),
                                     quote(commandPath()), typeName(f->type), typeName(*type)));
    return *f;
}

// The flag may be a persistent one of a parent; the mark then holds for every command that shares
// it.
void Command::markRequired(std::string_view name) { const_cast<Flag&>(flagOf(name, std::nullopt)).required = true; }

void Command::markDeprecated(std::string_view name, std::string note) {
    // Hiding takes the flag out of the help only; lookups still find it.
    auto& f = const_cast<Flag&>(flagOf(name, std::nullopt));
    f.deprecated = std::move(note);
    f.hidden = true;
}

// The name is the first word of `use`: "get <id>" gives "get".
std::string Command::name() const {
    auto pos = use.find(' ');
    return pos == std::string::npos ? use : use.substr(0, pos);
}

std::string Command::commandPath() const {
    return m_parent ? m_parent->commandPath() + " " + name() : name();
}

std::string Command::useLine() const {
    // Joins the parent's path with the full `use`, because the command's own path would drop the
    // argument words.
    std::string line = m_parent ? m_parent->commandPath() + " " + use : use;
    if (line.find("[flags]") == std::string::npos) line += " [flags]";
    return line;
}

Command& Command::root() { return m_parent ? m_parent->root() : *this; }

// May run repeatedly, since each flag is added only when it is not found. A persistent "help" of a
// parent also counts, while "version" is for a root with a version text.
void Command::ensureFrameworkFlags() {
    if (!lookupFlag("help")) m_local.addBool("help", "h", false, "help for " + name());
    if (!m_parent && !version.empty() && !m_local.find("version"))
        m_local.addBool("version", "v", false, "version for " + name());
}

std::vector<Flag*> Command::localFlags() {
    std::vector<Flag*> out;
    for (Flag* f : m_local.sorted()) out.push_back(f);
    // A local flag hides a persistent one of the same name, as in `lookupFlag`.
    for (Flag* f : m_persistent.sorted())
        if (!m_local.find(f->name)) out.push_back(f);
    std::sort(out.begin(), out.end(), [](Flag* a, Flag* b) { return a->name < b->name; });
    return out;
}

std::vector<Flag*> Command::inheritedFlags() {
    std::vector<Flag*> out;
    // Walks from the nearest parent up, so of several flags with one name the nearest is kept and
    // the farther ones are skipped below.
    for (Command* c = m_parent; c; c = c->m_parent)
        for (Flag* f : c->m_persistent.sorted()) {
            if (m_local.find(f->name) || m_persistent.find(f->name)) continue;
            if (std::find_if(out.begin(), out.end(), [&](Flag* o) { return o->name == f->name; }) != out.end()) continue;
            out.push_back(f);
        }
    std::sort(out.begin(), out.end(), [](Flag* a, Flag* b) { return a->name < b->name; });
    return out;
}

std::vector<std::pair<std::string, std::vector<Flag*>>> Command::headedFlags() {
    std::vector<std::pair<std::string, std::vector<Flag*>>> headed;
    // A command that does not say what it prints counts as not printing JSON, so its "Output"
    // flags are left out.
    const bool printsJSON = prints && (prints->kind == PrintsKind::record || prints->kind == PrintsKind::list ||
                                       prints->kind == PrintsKind::raw);
    // The headings in the order the inherited flags bring them, a command's own headed flag
    // (--dry-run) joining its heading; each heading's flags by name.
    std::vector<Flag*> all = inheritedFlags();
    for (Flag* f : localFlags()) all.push_back(f);
    for (Flag* f : all) {
        if (f->heading.empty() || f->hidden || (f->heading == "Output" && (!run || !printsJSON))) continue;
        // The run flags shape requests: the framework's own commands send none.
        if (f->heading == "Run" && (!run || (prints && prints->kind == PrintsKind::text))) continue;
        auto at = std::find_if(headed.begin(), headed.end(), [&](const auto& h) { return h.first == f->heading; });
        // Inserting may move the elements, so the iterator is taken again from the result.
        if (at == headed.end()) at = headed.insert(headed.end(), {f->heading, {}});
        at->second.push_back(f);
    }
    for (auto& [heading, flags] : headed)
        std::sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->name < b->name; });
    return headed;
}

namespace {

// `flagUsages` ends each line with a newline; cutting the last one leaves a single blank line
// between help sections.
std::string trimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Lays out flag lines with their usage texts aligned in one column; the further lines of a
// usage text of several lines start in that column too.
std::string flagUsages(const std::vector<Flag*>& flags) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::size_t maxlen = 0;
    for (const Flag* f : flags) {
        if (f->hidden) continue;
        // The six spaces are as wide as "  -h, ", so long names line up with or without a
        // shorthand.
        std::string line = f->shorthand.empty() ? "      --" + f->name : "  -" + f->shorthand + ", --" + f->name;
        std::string word = f->typeWord();
        if (!word.empty()) line += " " + word;
        maxlen = std::max(maxlen, line.size());
        std::string usage = f->usage;
        // A default of zero is not shown; a text default is quoted so that its ends can be seen.
        if (!f->defaultIsZero())
            usage += f->type == FlagType::text ? fmt::format(" (default {})", quote(f->defaultText))
                                               : fmt::format(" (default {})", f->defaultText);
        lines.emplace_back(std::move(line), std::move(usage));
    }
    // Usage texts start three spaces after the longest flag. If that is 20 characters, a flag of
    // 14 gets 9 spaces and further usage lines are indented by 23.
    const std::string column = "\n" + std::string(maxlen + 3, ' ');
    std::string out;
    for (const auto& [line, usage] : lines)
        out += line + std::string(maxlen - line.size() + 3, ' ') + join(split(usage, '\n'), column) + "\n";
    return out;
}

bool hasAvailableSubCommands(const Command& cmd) {
    return std::any_of(cmd.children().begin(), cmd.children().end(),
                       [](const auto& c) { return c->isAvailable(); });
}

}  // namespace

// The help and version flags must be added before the lists are collected, or they would be
// missing from the text. That is why this method is not const.
std::string Command::usageText() {
    ensureFrameworkFlags();
    std::string out = "Usage:";
    bool subs = hasAvailableSubCommands(*this);
    if (run) out += "\n  " + useLine();
    if (subs) out += "\n  " + commandPath() + " [command]";
    if (!aliases.empty()) out += "\n\nAliases:\n  " + name() + ", " + join(aliases, ", ");
    if (!example.empty()) out += "\n\nExamples:\n" + example;
    if (subs) {
        // Names are padded to at least 11, so with names no longer than that the help texts start
        // after 14 characters. Unavailable children are measured too, though not listed.
        std::size_t padding = 11;
        for (const auto& c : m_children) padding = std::max(padding, c->name().size());
        std::vector<Command*> sorted;
        for (const auto& c : m_children)
            if (c->isAvailable()) sorted.push_back(c.get());
        std::sort(sorted.begin(), sorted.end(), [](Command* a, Command* b) { return a->name() < b->name(); });
        out += "\n\nAvailable Commands:";
        for (Command* c : sorted) out += fmt::format("\n  {:<{}} {}", c->name(), padding, c->shortHelp);
    }
    auto local = localFlags();
    auto inherited = inheritedFlags();
    // Flags with a heading are printed by the `headedFlags` loop further down; left in here they
    // would appear twice.
    std::erase_if(local, [](Flag* f) { return !f->heading.empty(); });
    std::erase_if(inherited, [](Flag* f) { return !f->heading.empty(); });
    if (std::any_of(local.begin(), local.end(), [](Flag* f) { return !f->hidden; }))
        out += "\n\nFlags:\n" + trimRight(flagUsages(local));
    if (std::any_of(inherited.begin(), inherited.end(), [](Flag* f) { return !f->hidden; }))
        out += "\n\nGlobal Flags:\n" + trimRight(flagUsages(inherited));
    for (const auto& [heading, flags] : headedFlags()) out += "\n\n" + heading + " Flags:\n" + trimRight(flagUsages(flags));
    if (subs) out += "\n\nUse \"" + commandPath() + " [command] --help\" for more information about a command.";
    return out + "\n";
}

std::string Command::helpText() {
    // The short help stands in when there is no long one; with neither, the text starts at the
    // usage.
    std::string text = trimRight(longHelp.empty() ? shortHelp : longHelp);
    std::string out;
    if (!text.empty()) out = text + "\n\n";
    return out + usageText();
}

void Command::addBinding(std::string_view name, FlagType type, std::function<void(const Flag&)> apply) {
    // Stores the flag's address, not a copy, so `apply` sees the value parsed later. A wrong name
    // or type aborts here, when the binding is made, rather than when the command runs.
    m_bindings.push_back(Binding{&flagOf(name, type), std::move(apply)});
}

// The target is captured by reference and must outlive the last `applyBindings` call. It is
// written even when the flag was not given, so a value set beforehand is lost.
void Command::bind(std::string_view name, bool& target) {
    addBinding(name, FlagType::boolean, [&target](const Flag& f) { target = f.boolValue; });
}
void Command::bind(std::string_view name, std::int64_t& target) {
    addBinding(name, FlagType::integer, [&target](const Flag& f) { target = f.intValue; });
}
void Command::bind(std::string_view name, std::string& target) {
    addBinding(name, FlagType::text, [&target](const Flag& f) { target = f.textValue; });
}
void Command::bind(std::string_view name, std::vector<std::int64_t>& target) {
    addBinding(name, FlagType::intList, [&target](const Flag& f) { target = f.intList; });
}
void Command::bind(std::string_view name, std::vector<std::string>& target) {
    addBinding(name, FlagType::textList, [&target](const Flag& f) { target = f.textList; });
}
// An optional target tells a flag not given from one given as false. The reset also clears what
// the target held before.
void Command::bind(std::string_view name, std::optional<bool>& target) {
    addBinding(name, FlagType::boolean, [&target](const Flag& f) {
        if (f.changed) target = f.boolValue;
        else target.reset();
    });
}
// A given 0 is stored as 0; only a flag left out gives an empty optional.
void Command::bind(std::string_view name, std::optional<std::int64_t>& target) {
    addBinding(name, FlagType::integer, [&target](const Flag& f) {
        if (f.changed) target = f.intValue;
        else target.reset();
    });
}
// A text given as empty is still a value here, unlike in the plain string overload, where it
// cannot be told from an empty default.
void Command::bind(std::string_view name, std::optional<std::string>& target) {
    addBinding(name, FlagType::text, [&target](const Flag& f) {
        if (f.changed) target = f.textValue;
        else target.reset();
    });
}

// Bindings run in the order they were added, so of two bound to one target the later wins. An
// empty function is skipped because calling it would throw.
void Command::applyBindings() const {
    for (const auto& binding : m_bindings)
        if (binding.apply) binding.apply(*binding.flag);
}

// Compares addresses, not names, so a flag of the same name on another command does not count.
bool Command::isBound(const Flag& flag) const {
    return std::ranges::any_of(m_bindings, [&flag](const Binding& binding) { return binding.flag == &flag; });
}

}  // namespace zem::cli
