#pragma once
// Text helpers shared by the hand-written format readers and writers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zem::config {

// Splits `text` into lines at "\n", "\r\n" or "\r", without the line breaks.
std::vector<std::string_view> splitLines(std::string_view text);

// Appends the UTF-8 form of a Unicode code point.
void appendUtf8(std::string& out, std::uint32_t code);

}  // namespace zem::config
