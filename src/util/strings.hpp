#pragma once
// Small text helpers that know nothing of Tarvello.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zem {

// Returns `text` in ASCII lower case.
std::string toLower(std::string_view text);

// Compares two texts ignoring ASCII letter case.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Removes leading and trailing white space.
std::string_view trim(std::string_view text);

// Splits `text` at every `sep`; an empty text gives one empty element.
std::vector<std::string> split(std::string_view text, char sep);

// Joins `parts` with `sep` between them.
std::string join(const std::vector<std::string>& parts, std::string_view sep);

// Quotes a text in double quotes with backslash escapes (\" \\ \a \b \f \n \r \t \v, other
// control bytes as \xNN); messages quoting user input and YAML double-quoted scalars use it.
std::string quote(std::string_view text);

// Parses a decimal integer with an optional sign, digits only, within the int64 range.
std::optional<std::int64_t> parseDecimal(std::string_view text);

// Parses a boolean the way the configuration and flags read them
// ("1", "t", "T", "true", "TRUE", "True" and their false forms).
std::optional<bool> parseBool(std::string_view text);

}  // namespace zem
