#pragma once
// Flags of a command, parsed in the usual GNU style: --f=v, --f v, -f v, -fv, bool --b and
// --b=false, list flags comma-split (text lists with CSV quoting) and appended on repeat.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"
#include "util/strings.hpp"

namespace zem::cli {

class Command;

// A value completion offers for a flag, with the words that describe it.
struct ValueCandidate {
    std::string value;
    std::string help;
};

enum class FlagType { boolean, integer, text, intList, textList };

// One flag: its declaration and its current value.
struct Flag {
    std::string name;
    std::string shorthand;
    std::string usage;
    FlagType type = FlagType::text;
    std::string deprecated;  // non-empty: hidden from help, notice when used
    bool hidden = false;
    bool required = false;
    bool filename = false;  // the value names a local file: shells complete file names
    std::vector<std::string> choices;  // the fixed values shells offer for completion (none: any)
    // The value may be left out (`--fields` alone, or before another flag): it is then empty.
    bool optionalValue = false;
    // A text list whose every value is one element as typed, commas included (`--header`),
    // instead of a comma-separated list.
    bool wholeValues = false;
    // Non-empty: listed in help under "<heading> Flags:" after the command's own and global flags.
    std::string heading;
    // Given: a value it refuses is refused while the line is parsed, with its reason.
    std::function<Result<void>(std::string_view text)> check;
    // Given: the values completion offers on `cmd`; a comma-separated list is completed name by name.
    std::function<std::vector<ValueCandidate>(const Command& cmd)> valueCandidates;
    bool changed = false;

    bool boolValue = false;
    std::int64_t intValue = 0;
    std::string textValue;
    std::vector<std::int64_t> intList;
    std::vector<std::string> textList;
    std::string defaultText;  // default in its printed form, for help

    // Sets the value from its command-line text; the error text is the parser's reason.
    Result<void> set(std::string_view text);
    // Returns the type word shown in help ("int", "string", "ints", "strings", or "" for bool).
    std::string typeWord() const;
    // Tells whether the default is the type's zero value (help then shows no default).
    bool defaultIsZero() const;
};

// An ordered-by-name set of flags.
class FlagSet {
public:
    Flag& addBool(std::string name, std::string shorthand, bool def, std::string usage);
    Flag& addInt(std::string name, std::string shorthand, std::int64_t def, std::string usage);
    Flag& addText(std::string name, std::string shorthand, std::string def, std::string usage);
    Flag& addIntList(std::string name, std::string shorthand, std::string usage);
    Flag& addTextList(std::string name, std::string shorthand, std::string usage);

    Flag* find(std::string_view name);
    const Flag* find(std::string_view name) const;
    Flag* findShorthand(std::string_view shorthand);
    // Returns the flags in ascending name order.
    std::vector<Flag*> sorted() const;
    bool empty() const { return m_flags.empty(); }

private:
    Flag& add(Flag flag);
    std::map<std::string, std::unique_ptr<Flag>> m_flags;
};

using zem::quote;

}  // namespace zem::cli
