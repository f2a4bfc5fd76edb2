/*
 * Turns a command into the roff text of its manual page. The page function builds one string from
 * top to bottom, asking the command for its help texts, flags and children, and adds most headings
 * only when there is something to put under them. Plain text passes through roff for escaping,
 * while multi-line help goes through paragraphs, which splits it and escapes line by line. Macros
 * and font codes are added around text that is already escaped, so they must not be escaped again.
 */
#include "manpage.hpp"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>
#include <string_view>
#include <vector>

#include "util/strings.hpp"

namespace zem::mangen {

using cli::Command;
using cli::Flag;
using cli::FlagType;

namespace {

// Escapes text for roff: backslashes, hyphens (so options copy as typed) and a leading
// control character.
std::string roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A line starting with a dot or an apostrophe would be read as a request; the zero-width \& in
    // front prevents that. Only the start of the text is examined, so text of several lines has to
    // be split first.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

}  // namespace

std::string pageName(const Command& cmd) {
    std::string name = cmd.commandPath();
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

bool documented(const Command& cmd) {
    // Only a help command directly under the root is left out; one deeper in the tree still gets a
    // page.
    return cmd.isAvailable() && !(cmd.parent() && !cmd.parent()->parent() && cmd.name() == "help");
}

namespace {

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    // A final newline adds no empty line, but inner ones are kept: "a\n\nb\n" gives "a", "" and
    // "b".
    for (std::string_view rest = text; !rest.empty();) {
        auto nl = rest.find('\n');
        lines.emplace_back(rest.substr(0, nl));
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }
    return lines;
}

// Writes a help text as roff: blank lines separate paragraphs, indented lines keep their
// layout.
std::string paragraphs(std::string_view text) {
    // Blank lines at both ends are dropped, so no .PP follows directly on the section heading.
    std::vector<std::string> lines = splitLines(text);
    while (!lines.empty() && lines.front().find_first_not_of(" \t") == std::string::npos) lines.erase(lines.begin());
    while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) lines.pop_back();
    std::string out;
    bool verbatim = false;
    bool pendingBreak = false;
    for (const auto& line : lines) {
        bool blank = line.find_first_not_of(" \t") == std::string::npos;
        bool indented = !blank && (line[0] == ' ' || line[0] == '\t');
        // Runs before the blank-line test, so a blank line also closes an unfilled block and the
        // .PP that follows lands outside it.
        if (verbatim && !indented) {
            out += ".fi\n.RE\n";
            verbatim = false;
        }
        // The break is only remembered, so several blank lines in a row produce a single .PP.
        if (blank) {
            pendingBreak = true;
            continue;
        }
        if (pendingBreak) {
            out += ".PP\n";
            pendingBreak = false;
        }
        if (indented) {
            if (!verbatim) out += ".RS 4\n.nf\n";
            verbatim = true;
            out += roff(line.substr(line.find_first_not_of(" \t"))) + "\n";
        } else {
            out += roff(line) + "\n";
        }
    }
    // Closes a block that the text ended in; otherwise the sections after it would stay indented
    // and unfilled.
    if (verbatim) out += ".fi\n.RE\n";
    return out;
}

// The flag's usage as `--help` shows it, with its default.
std::string flagUsage(const Flag& f) {
    std::string usage = f.usage;
    if (!f.defaultIsZero())
        usage += f.type == FlagType::text ? fmt::format(" (default {})", zem::quote(f.defaultText))
                                          : fmt::format(" (default {})", f.defaultText);
    return usage;
}

std::string flagEntries(const std::vector<Flag*>& flags, bool deprecated) {
    std::string out;
    for (const Flag* f : flags) {
        // With deprecated false this keeps visible flags that have no deprecation notice; with
        // true it keeps those with a notice, hidden or not.
        if (deprecated != !f->deprecated.empty() || (f->hidden && f->deprecated.empty())) continue;
        out += ".TP\n";
        if (!f->shorthand.empty()) out += "\\fB" + roff("-" + f->shorthand) + "\\fR, ";
        out += "\\fB" + roff("--" + f->name) + "\\fR";
        if (std::string word = f->typeWord(); !word.empty()) out += " \\fI" + roff(word) + "\\fR";
        out += "\n" + roff(flagUsage(*f)) + "\n";
        if (deprecated) out += ".br\nDeprecated: " + roff(f->deprecated) + "\n";
    }
    return out;
}

std::vector<Command*> documentedChildren(const Command& cmd) {
    std::vector<Command*> out;
    for (const auto& c : cmd.children())
        if (documented(*c)) out.push_back(c.get());
    // Sorted by name so that COMMANDS and SEE ALSO do not depend on the order of registration. The
    // pointers are borrowed from the tree, which must outlive them.
    std::sort(out.begin(), out.end(), [](Command* a, Command* b) { return a->name() < b->name(); });
    return out;
}

}  // namespace

std::string page(Command& cmd, const std::string& date, const std::string& source, const std::vector<Section>& extra) {
    cmd.ensureFrameworkFlags();
    std::string name = pageName(cmd);
    std::string upper = name;
    // The unsigned char parameter matters: toupper is undefined for negative values, which a plain
    // char can hold.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // The .nh and .ad l requests turn off hyphenation and justification, so option names are not
    // broken or stretched.
    std::string out = fmt::format(".TH \"{}\" \"1\" \"{}\" \"{}\" \"User Commands\"\n.nh\n.ad l\n", roff(upper),
                                  roff(date), roff(source));
    out += ".SH NAME\n" + roff(name) + " \\- " + roff(cmd.shortHelp) + "\n";

    auto children = documentedChildren(cmd);
    out += ".SH SYNOPSIS\n";
    if (cmd.run) out += ".B " + roff(cmd.useLine()) + "\n";
    // A command that both runs and has children gets two synopsis lines, parted by .br; a pure
    // group gets only this one.
    if (!children.empty()) out += (cmd.run ? ".br\n.B " : ".B ") + roff(cmd.commandPath() + " [command]") + "\n";

    out += ".SH DESCRIPTION\n" + paragraphs(cmd.longHelp.empty() ? cmd.shortHelp : cmd.longHelp);
    if (!cmd.aliases.empty())
        out += ".SH ALIASES\n" + roff(cmd.name() + ", " + zem::join(cmd.aliases, ", ")) + "\n";

    if (!children.empty()) {
        out += ".SH COMMANDS\n";
        for (Command* c : children)
            out += ".TP\n\\fB" + roff(pageName(*c)) + "\\fR(1)\n" + roff(c->shortHelp) + "\n";
    }
    auto local = cmd.localFlags();
    auto inherited = cmd.inheritedFlags();
    if (std::string entries = flagEntries(local, false); !entries.empty()) out += ".SH OPTIONS\n" + entries;
    if (std::string entries = flagEntries(inherited, false); !entries.empty())
        out += ".SH OPTIONS INHERITED FROM PARENT COMMANDS\n" + entries;
    // Deprecated flags, own and inherited, share one section, with the command's own first.
    std::vector<Flag*> all = local;
    all.insert(all.end(), inherited.begin(), inherited.end());
    if (std::string entries = flagEntries(all, true); !entries.empty())
        out += ".SH DEPRECATED OPTIONS\nStill accepted; a notice is written to standard error when used.\n" +
               entries;
    if (!cmd.example.empty()) {
        out += ".SH EXAMPLES\n.RS 4\n.nf\n";
        // Split directly instead of going through paragraphs, because the whole example is one
        // unfilled block and keeps its blank lines and indentation.
        for (const auto& line : splitLines(cmd.example)) out += roff(line) + "\n";
        out += ".fi\n.RE\n";
    }

    for (const auto& section : extra) {
        out += ".SH " + roff(section.title) + "\n" + paragraphs(section.text);
        for (const auto& [term, text] : section.entries) out += ".TP\n\\fB" + roff(term) + "\\fR\n" + paragraphs(text);
    }

    std::vector<std::string> seeAlso;
    if (cmd.parent()) seeAlso.push_back("\\fB" + roff(pageName(*cmd.parent())) + "\\fR(1)");
    // These names already carry font codes, so the joined list is not passed through roff again.
    for (Command* c : children) seeAlso.push_back("\\fB" + roff(pageName(*c)) + "\\fR(1)");
    if (!seeAlso.empty()) out += ".SH SEE ALSO\n" + zem::join(seeAlso, ",\n") + "\n";
    return out;
}

}  // namespace zem::mangen
