#pragma once
// The values a configuration file holds, as one tree shared by every file format.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/error.hpp"

namespace zem::config {

struct Value;

// The deepest nesting a configuration file may hold: levels of maps and lists, and levels of
// a dotted key in the line formats. Every reader refuses deeper content, so the file counts
// as unusable, and everything done with a read map afterwards (lower-casing, writing) stays
// well within the stack.
inline constexpr int kMaxDepth = 200;

// Orders keys without regard to ASCII letter case, so that a key is found whatever case the
// file wrote it in, and keeps the spelling it was first stored with.
struct KeyLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Maps keys, spelt as the file wrote them, to values; the map keeps them sorted without regard
// to letter case, which is the order every writer uses.
using Map = std::map<std::string, Value, KeyLess>;
using List = std::vector<Value>;

// Holds one configuration value; `std::monostate` is a null read from a file.
struct Value {
    std::variant<std::monostate, std::string, bool, std::int64_t, double, List, Map> data;
    // The scalar as the file wrote it (a number's digits, a date, a boolean's spelling) when
    // its format has more than one way to write the same value; the writer of that format
    // puts it back unchanged. Empty for values set by the program.
    std::string source;

    Value() = default;
    Value(std::string text) : data(std::move(text)) {}
    Value(const char* text) : data(std::string(text)) {}
    Value(bool flag) : data(flag) {}
    Value(std::int64_t number) : data(number) {}
    Value(int number) : data(std::int64_t{number}) {}
    Value(double number) : data(number) {}
    Value(List list) : data(std::move(list)) {}
    Value(Map map) : data(std::move(map)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(data); }
    const std::string* text() const { return std::get_if<std::string>(&data); }
    const Map* map() const { return std::get_if<Map>(&data); }
    const List* list() const { return std::get_if<List>(&data); }

    // Compares the values, not how a file wrote them.
    friend bool operator==(const Value& a, const Value& b) { return a.data == b.data; }
};

// Returns the plain text of a scalar ("true", "8443", "0.5"); lists, maps and null give "".
std::string textForm(const Value& value);

// Reads a value as a boolean: booleans as they are, numbers true when not zero, texts true
// only for "1", "t", "T", "true", "TRUE" and "True".
bool boolForm(const Value& value);

// Formats a floating-point number in its shortest round-trip form without an exponent.
std::string formatDouble(double number);

// Finds `key` (lower case, "." between levels) in `map`; a level may itself hold keys with
// dots, so every split of the remaining key is tried, longest first.
const Value* lookup(const Map& map, std::string_view key);
Value* lookup(Map& map, std::string_view key);

// Stores `value` under `key`, creating a nested map for each "."-separated level and
// replacing a non-map value that stands in the way. Fails without a change when the key has
// more than kMaxDepth levels.
Result<void> insertPath(Map& map, std::string_view key, Value value);

// Returns a copy of `map` with every key, at every level, in lower case (keys that differ only
// in case merge, the later in order winning).
Map lowerCaseKeys(const Map& map);

// Flattens `map` into leaf key/value pairs, keys joined with `separator`, in key order;
// empty maps contribute nothing, lists count as leaves. Takes time in proportion to the
// size of the result.
std::vector<std::pair<std::string, const Value*>> flatten(const Map& map, std::string_view separator);

}  // namespace zem::config
