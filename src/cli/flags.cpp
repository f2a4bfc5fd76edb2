/*
 * Stores command-line flags and turns their text into typed values. A FlagSet creates each flag
 * with its default in typed and printed form and owns it in a map by name; lookups hand out
 * pointers into that map, through which the parser calls set. set runs the flag's own check,
 * converts the text by type with strict integer and CSV readers, and stores the value only when
 * all of it was read. The changed mark ties repeated calls together: the first value given for a
 * list replaces its default, and later ones are appended.
 */
#include "cli/flags.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "util/strings.hpp"

namespace zem::cli {
namespace {

// Reads an integer flag's value: decimal only, an optional sign and digits (leading zeros
// stay decimal), as identifiers given as arguments are read.
Result<std::int64_t> parseFlagInt(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    // The empty test is needed because all_of holds for no characters, which would let "" and "-"
    // through. Forms such as 0x10, 1e3 or a leading space are refused here.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fail("not a decimal integer");
    auto value = parseDecimal(text);
    // The syntax is known to be good by now, so a failure is reported as a range error, for
    // example for 9223372036854775808.
    if (!value) return fail("out of range");
    return *value;
}

// Reads one element of an integer list; the reason names the element.
Result<std::int64_t> parseListInt(std::string_view text) {
    auto value = parseFlagInt(text);
    if (!value) return fail(fmt::format("element {} is {}", quote(text), value.error().message));
    return *value;
}

// Reads one CSV record: fields split at commas, double quotes around a field, "" inside quotes.
Result<std::vector<std::string>> readCsvRecord(std::string_view text) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Reads one field per round and ends only after storing it. So "a," gives "a" and an empty
    // field, and an empty text gives one empty field.
    while (true) {
        std::string field;
        if (i < n && text[i] == '"') {
            // Kept so that an unclosed quote is reported at the column where it opened, counted
            // from 1.
            std::size_t start = i;
            ++i;
            while (true) {
                if (i >= n)
                    return fail(fmt::format("parse error on line 1, column {}: extraneous or missing \" in quoted-field", start + 1));
                if (text[i] == '"') {
                    // A doubled quote stands for one quote and the field goes on: "a""b" reads as
                    // a"b. A single one closes the field.
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            // Only a comma or the end may follow a closing quote. "a"b fails at column 4, the
            // position of the b.
            if (i < n && text[i] != ',')
                return fail(fmt::format("parse error on line 1, column {}: extraneous or missing \" in quoted-field", i + 1));
        } else {
            while (i < n && text[i] != ',') {
                // A field that did not open with a quote may not contain one: a"b fails at column
                // 2.
                if (text[i] == '"')
                    return fail(fmt::format("parse error on line 1, column {}: bare \" in non-quoted-field", i + 1));
                field += text[i++];
            }
        }
        fields.push_back(std::move(field));
        if (i >= n) break;
        ++i;  // the comma
    }
    return fields;
}

}  // namespace

// On failure the old value and changed stay as they were, since each case converts the text before
// it assigns.
Result<void> Flag::set(std::string_view text) {
    // The check sees the text as typed, before any conversion or splitting.
    if (check) {
        if (auto valid = check(text); !valid) return valid;
    }
    switch (type) {
        case FlagType::boolean: {
            auto v = parseBool(text);
            if (!v) return fail("not true or false");
            boolValue = *v;
            break;
        }
        case FlagType::integer: {
            auto v = parseFlagInt(text);
            if (!v) return std::unexpected(v.error());
            intValue = *v;
            break;
        }
        case FlagType::text: textValue = std::string(text); break;
        case FlagType::intList: {
            // Elements are collected aside, so a bad one late in the list does not leave the
            // earlier ones behind.
            std::vector<std::int64_t> parsed;
            for (const auto& part : split(text, ',')) {
                auto v = parseListInt(part);
                if (!v) return std::unexpected(v.error());
                parsed.push_back(*v);
            }
            // Only the first use drops the default. With --n 1,2 --n 3 the list is 1, 2, 3.
            if (!changed) intList.clear();
            intList.insert(intList.end(), parsed.begin(), parsed.end());
            break;
        }
        case FlagType::textList: {
            std::vector<std::string> parsed;
            // The whole text is one element, so an empty text adds one empty element here, while a
            // comma-separated list gets none from it.
            if (wholeValues) {
                parsed.emplace_back(text);
            } else if (!text.empty()) {
                // Empty text never gets here, because readCsvRecord would turn it into one empty
                // field.
                auto rec = readCsvRecord(text);
                if (!rec) return std::unexpected(rec.error());
                parsed = std::move(*rec);
            }
            if (!changed) textList.clear();
            textList.insert(textList.end(), parsed.begin(), parsed.end());
            break;
        }
    }
    // Set last, so a refused value does not count as given. The required-flag check in execute
    // relies on this, and so does the list handling above.
    changed = true;
    return {};
}

std::string Flag::typeWord() const {
    switch (type) {
        case FlagType::boolean: return "";
        case FlagType::integer: return "int";
        case FlagType::text: return "string";
        case FlagType::intList: return "ints";
        case FlagType::textList: return "strings";
    }
    return "";
}

// Compares the printed default, so these words must match what the add functions write into
// defaultText.
bool Flag::defaultIsZero() const {
    switch (type) {
        case FlagType::boolean: return defaultText == "false";
        case FlagType::integer: return defaultText == "0";
        case FlagType::text: return defaultText.empty();
        case FlagType::intList:
        case FlagType::textList: return defaultText == "[]";
    }
    return true;
}

Flag& FlagSet::add(Flag flag) {
    auto name = flag.name;
    // Adding a name a second time destroys the earlier Flag, and references to it with it. The
    // name is copied out first because the flag is moved from afterwards.
    auto& slot = m_flags[name];
    slot = std::make_unique<Flag>(std::move(flag));
    return *slot;
}

Flag& FlagSet::addBool(std::string name, std::string shorthand, bool def, std::string usage) {
    Flag f{.name = std::move(name), .shorthand = std::move(shorthand), .usage = std::move(usage), .type = FlagType::boolean};
    f.boolValue = def;
    f.defaultText = def ? "true" : "false";
    return add(std::move(f));
}

Flag& FlagSet::addInt(std::string name, std::string shorthand, std::int64_t def, std::string usage) {
    Flag f{.name = std::move(name), .shorthand = std::move(shorthand), .usage = std::move(usage), .type = FlagType::integer};
    f.intValue = def;
    f.defaultText = std::to_string(def);
    return add(std::move(f));
}

Flag& FlagSet::addText(std::string name, std::string shorthand, std::string def, std::string usage) {
    Flag f{.name = std::move(name), .shorthand = std::move(shorthand), .usage = std::move(usage), .type = FlagType::text};
    // Copied before def is moved into defaultText on the next line; the other order would leave
    // the value without its default.
    f.textValue = def;
    f.defaultText = std::move(def);
    return add(std::move(f));
}

Flag& FlagSet::addIntList(std::string name, std::string shorthand, std::string usage) {
    Flag f{.name = std::move(name), .shorthand = std::move(shorthand), .usage = std::move(usage), .type = FlagType::intList};
    f.defaultText = "[]";
    return add(std::move(f));
}

Flag& FlagSet::addTextList(std::string name, std::string shorthand, std::string usage) {
    Flag f{.name = std::move(name), .shorthand = std::move(shorthand), .usage = std::move(usage), .type = FlagType::textList};
    f.defaultText = "[]";
    return add(std::move(f));
}

Flag* FlagSet::find(std::string_view name) {
    auto it = m_flags.find(std::string(name));
    return it == m_flags.end() ? nullptr : it->second.get();
}

const Flag* FlagSet::find(std::string_view name) const {
    auto it = m_flags.find(std::string(name));
    return it == m_flags.end() ? nullptr : it->second.get();
}

// Searches in name order, so the first name wins if two flags share a shorthand. An empty argument
// would match a flag that has none; callers pass one letter.
Flag* FlagSet::findShorthand(std::string_view shorthand) {
    for (auto& [name, flag] : m_flags)
        if (flag->shorthand == shorthand) return flag.get();
    return nullptr;
}

// The map already iterates by name, so no sort is needed. The set keeps ownership of the flags.
std::vector<Flag*> FlagSet::sorted() const {
    std::vector<Flag*> out;
    for (const auto& [name, flag] : m_flags) out.push_back(flag.get());
    return out;
}

}  // namespace zem::cli
