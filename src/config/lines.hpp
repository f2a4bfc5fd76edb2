#pragma once
// Text helpers shared by the hand-written format readers and writers.

#include <string>
#include <string_view>
#include <vector>

namespace zem::config {

// Splits `text` into lines at "\n", "\r\n" or "\r", without the line breaks.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace zem::config
