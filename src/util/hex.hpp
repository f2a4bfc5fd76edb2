#pragma once
// Reading hexadecimal digits, for the decoders of escapes (JSON's \uXXXX, percent-encoding).

#include <cstddef>
#include <string_view>

namespace zem {

// Returns the value of a hexadecimal digit (either case), or -1 for any other character.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the four hex digits at `text[pos]`, or returns -1.
inline long readHex4(std::string_view text, std::size_t pos) {
    if (pos + 4 > text.size()) return -1;
    long value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int digit = hexDigitValue(text[pos + i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace zem
