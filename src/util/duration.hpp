#pragma once
// Durations typed on the command line or in the environment ("30s", "2m", "1h").

#include <chrono>
#include <string_view>

#include "util/error.hpp"

namespace zem {

// Parses one or more groups of a decimal number and a unit ("ms", "s", "m", "h"), such as
// "30s", "1.5m" or "1h30m"; a bare number, an unknown unit or a duration of zero is refused
// with the reason alone (the caller names the flag or variable and the text). Fractions below
// a millisecond are dropped.
Result<std::chrono::milliseconds> parseDuration(std::string_view text);

}  // namespace zem
