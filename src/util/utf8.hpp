#pragma once
// UTF-8 decoding and encoding for every text reader and writer: an invalid sequence counts
// as one bad byte, so each such byte turns into one U+FFFD.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zem::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Rune {
    char32_t code = kReplacement;
    std::size_t width = 1;
    bool valid = false;
};

// Decodes the character starting at `text[pos]`; an invalid or cut-off sequence gives
// an invalid rune of width 1.
inline Rune decodeAt(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t width = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t code = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        width = 2;
        code = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        width = 3;
        code = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        width = 4;
        code = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {};
    }
    if (pos + width > text.size()) return {};
    for (std::size_t i = 1; i < width; ++i) {
        const unsigned char b = byte(i);
        if (b < lo || b > hi) return {};
        lo = 0x80;
        hi = 0xBF;
        code = (code << 6) | (b & 0x3F);
    }
    return {code, width, true};
}

// Tells whether all of `text` is valid UTF-8 by the rule of `decodeAt`; runs of ASCII are
// passed over eight bytes at a time.
inline bool isValid(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + 8 <= text.size()) {
            std::uint64_t block;
            std::memcpy(&block, text.data() + i, 8);
            if ((block & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const Rune rune = decodeAt(text, i);
        if (!rune.valid) return false;
        i += rune.width;
    }
    return true;
}

// Appends `code` encoded as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
inline void append(std::string& out, char32_t code) {
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacement;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace zem::utf8
