#include "util/terminal.hpp"

#include "util/utf8.hpp"

namespace zem {
namespace {

// Appends `prefix` and `value` as two lower-case hex digits ("\x1b").
void appendEscape(std::string& out, std::string_view prefix, unsigned value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += prefix;
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
}

}  // namespace

std::string showControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Rune rune = utf8::decodeAt(text, i);
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!rune.valid) {
            // A lone byte of the C1 range is a control to a terminal that reads 8-bit text.
            if (byte >= 0x80 && byte <= 0x9F) appendEscape(out, "\\x", byte);
            else out += text[i];
        } else if ((rune.code < 0x20 && rune.code != '\n' && rune.code != '\t') || rune.code == 0x7F) {
            appendEscape(out, "\\x", byte);
        } else if (rune.code >= 0x80 && rune.code <= 0x9F) {
            appendEscape(out, "\\u00", static_cast<unsigned>(rune.code));
        } else {
            out.append(text.substr(i, rune.width));
        }
        i += rune.width;
    }
    return out;
}

}  // namespace zem
