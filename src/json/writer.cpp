#include "json/writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "util/utf8.hpp"

namespace zem::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned code) {
    out += "\\u";
    out += kHex[(code >> 12) & 0xF];
    out += kHex[(code >> 8) & 0xF];
    out += kHex[(code >> 4) & 0xF];
    out += kHex[code & 0xF];
}

bool isJSONSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void appendNewline(std::string& out, std::string_view prefix, std::string_view indent, int depth) {
    out += '\n';
    out += prefix;
    for (int i = 0; i < depth; ++i) out += indent;
}

// What a byte needs inside a string: 0 written as it is, 1 a short or \u00XX escape,
// 2 an HTML character (escaped only on request), 3 the start of a multi-byte character.
enum : unsigned char { kPlain = 0, kControl = 1, kHTML = 2, kMultiByte = 3 };

constexpr auto kByteClass = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = kControl;
    table['"'] = kControl;
    table['\\'] = kControl;
    table['<'] = kHTML;
    table['>'] = kHTML;
    table['&'] = kHTML;
    for (int c = 0x80; c < 0x100; ++c) table[c] = kMultiByte;
    return table;
}();

// Appends the escape of the ASCII byte `c` (a control character, quote or backslash).
void appendControlEscape(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default: appendUnicodeEscape(out, c);
    }
}

// Tells whether any of the eight bytes at `p` needs a look of its own: a control character,
// a quote, a backslash, a byte of a multi-byte character, or with `html` one of < > &.
// (Each test below marks a byte's top bit; a marked byte may mark the one above it too, so
// only the answer for the whole word is exact, which is all that is asked.)
[[gnu::always_inline]] inline bool wordNeedsLook(const char* p, bool html) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v; };
    std::uint64_t hit = w;                      // 0x80 and above
    hit |= (w - kOnes * 0x20) & ~w;             // below 0x20
    hit |= hasZero(w ^ (kOnes * '"'));
    hit |= hasZero(w ^ (kOnes * '\\'));
    if (html) hit |= hasZero(w ^ (kOnes * '<')) | hasZero(w ^ (kOnes * '>')) | hasZero(w ^ (kOnes * '&'));
    return (hit & kHigh) != 0;
}

// Tells whether every byte of `text` is written as it is (ASCII needing no escape).
bool isPlainText(std::string_view text, bool html) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        if (wordNeedsLook(data + i, html)) return false;
    }
    for (; i < size; ++i) {
        const unsigned char kind = kByteClass[static_cast<unsigned char>(data[i])];
        if (kind != kPlain && (kind != kHTML || html)) return false;
    }
    return true;
}

}  // namespace

void appendString(std::string& out, std::string_view text, EscapeHTML esc) {
    const std::size_t size = text.size();
    const char* data = text.data();
    const bool html = esc == EscapeHTML::yes;
    const std::size_t at = out.size();
    if (isPlainText(text, html)) {
        // The common case (keys, numbers in text, plain words) in one copy.
        out.resize(at + size + 2);
        char* p = out.data() + at;
        p[0] = '"';
        std::memcpy(p + 1, data, size);
        p[size + 1] = '"';
        return;
    }
    out.reserve(at + size + 2);
    out += '"';
    // Bytes from `run` to `i` are written as they are, in one append when the run ends.
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < size) {
        // Passes over eight plain bytes at a time, then looks at the next eight one by one.
        while (i + 8 <= size && !wordNeedsLook(data + i, html)) i += 8;
        const std::size_t stop = std::min(size, i + 8);
        while (i < stop) {
            const auto c = static_cast<unsigned char>(data[i]);
            const unsigned char kind = kByteClass[c];
            if (kind == kPlain || (kind == kHTML && !html)) {
                ++i;
                continue;
            }
            if (kind == kMultiByte) {
                const utf8::Rune rune = utf8::decodeAt(text, i);
                if (rune.valid && rune.code != 0x2028 && rune.code != 0x2029) {
                    i += rune.width;
                    continue;
                }
                out.append(data + run, i - run);
                if (rune.valid) {
                    appendUnicodeEscape(out, static_cast<unsigned>(rune.code));
                } else {
                    out.append("\\ufffd", 6);
                }
                i += rune.width;
                run = i;
                continue;
            }
            out.append(data + run, i - run);
            if (kind == kHTML) {
                appendUnicodeEscape(out, c);
            } else {
                appendControlEscape(out, c);
            }
            ++i;
            run = i;
        }
    }
    out.append(data + run, size - run);
    out += '"';
}

void appendCompactEscaped(std::string& out, std::string_view raw) { appendCompact(out, raw, EscapeHTML::yes); }

void appendCompact(std::string& out, std::string_view raw, EscapeHTML esc) {
    const bool html = esc == EscapeHTML::yes;
    bool inString = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (!inString && isJSONSpace(c)) continue;
        if (html && (c == '<' || c == '>' || c == '&')) {
            appendUnicodeEscape(out, static_cast<unsigned char>(c));
            continue;
        }
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
        if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < raw.size() &&
            static_cast<unsigned char>(raw[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(raw[i + 2]) & 0xFE) == 0xA8) {
            appendUnicodeEscape(out, 0x2028u | (static_cast<unsigned char>(raw[i + 2]) & 1u));
            i += 2;
            continue;
        }
        out += c;
        if (inString && c == '\\' && i + 1 < raw.size()) {
            out += raw[++i];
        } else if (c == '"') {
            inString = !inString;
        }
    }
}

void appendDouble(std::string& out, double value) {
    const double magnitude = std::fabs(value);
    const bool exponentForm = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
    char buffer[64];
    if (!exponentForm && magnitude >= 1e16) {
        // Above 2^53 the fixed form would spell out the binary value's every digit
        // (12345678901234567168); the shortest digits that read back, then zeros, are wanted
        // (12345678901234567000).
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
        const std::size_t e = text.find('e');
        int exponent = 0;
        std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
        std::size_t digits = 0;
        for (char c : text.substr(0, e)) {
            if (c == '-') {
                out += c;
            } else if (c != '.') {
                out += c;
                ++digits;
            }
        }
        out.append(static_cast<std::size_t>(exponent + 1) - digits, '0');
        return;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      exponentForm ? std::chars_format::scientific : std::chars_format::fixed);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    // Shortens a two-digit negative exponent with a leading zero, "1e-07" to "1e-7".
    const std::size_t n = out.size();
    if (exponentForm && n >= 4 && out[n - 4] == 'e' && out[n - 3] == '-' && out[n - 2] == '0') {
        out[n - 2] = out[n - 1];
        out.pop_back();
    }
}

std::string indentJSON(std::string_view src, std::string_view prefix, std::string_view indent) {
    std::size_t begin = 0;
    while (begin < src.size() && isJSONSpace(src[begin])) ++begin;
    std::size_t end = src.size();
    while (end > begin && isJSONSpace(src[end - 1])) --end;

    std::string out;
    out.reserve(src.size() * 2);
    Indenter indenter(prefix, indent);
    indenter.feed(src.substr(begin, end - begin), out);
    out.append(src.substr(end));
    return out;
}

void Indenter::newline(std::string& out) const {
    appendNewline(out, m_prefix, m_indent, m_depth);
}

void Indenter::feed(std::string_view src, std::string& out) {
    std::size_t i = 0;
    if (m_escaped && !src.empty()) {
        out += src[i++];
        m_escaped = false;
    }
    for (; i < src.size(); ++i) {
        const char c = src[i];
        if (m_inString) {
            // Copies the plain run of the string up to its next quote or backslash at once.
            const std::size_t stop = src.find_first_of("\\\"", i);
            const std::size_t runEnd = stop == std::string_view::npos ? src.size() : stop;
            out.append(src.substr(i, runEnd - i));
            i = runEnd;
            if (i == src.size()) break;
            out += src[i];
            if (src[i] == '\\') {
                if (i + 1 < src.size()) {
                    out += src[++i];
                } else {
                    m_escaped = true;
                }
            } else {
                m_inString = false;
            }
            continue;
        }
        if (isJSONSpace(c)) continue;
        if (m_needIndent && c != '}' && c != ']') {
            m_needIndent = false;
            ++m_depth;
            newline(out);
        }
        switch (c) {
            case '{':
            case '[':
                // Delays the line break so that empty objects and lists stay {} and [].
                m_needIndent = true;
                out += c;
                break;
            case ',':
                out += c;
                newline(out);
                break;
            case ':':
                out += ": ";
                break;
            case '}':
            case ']':
                if (m_needIndent) {
                    m_needIndent = false;
                } else {
                    --m_depth;
                    newline(out);
                }
                out += c;
                break;
            case '"':
                m_inString = true;
                out += c;
                break;
            default:
                out += c;
        }
    }
}

bool Writer::number(double d) {
    if (!std::isfinite(d)) {
        if (!m_nonFiniteAsNull) return false;
        null();
        return true;
    }
    appendDouble(m_out, d);
    return true;
}

Writer::Writer(EscapeHTML esc, std::string_view prefix, std::string_view indent)
    : m_esc(esc), m_indented(true), m_prefix(prefix), m_indent(indent) {
    m_lineStart = '\n';
    m_lineStart += m_prefix;
}

void Writer::integer(std::int64_t i) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, i);
    m_out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void Writer::unsignedInteger(std::uint64_t u) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, u);
    m_out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void Writer::rawValue(std::string_view raw) { layOut(raw, EscapeHTML::yes); }

void Writer::receivedValue(std::string_view raw) { layOut(raw, m_esc); }

void Writer::layOut(std::string_view raw, EscapeHTML esc) {
    if (!m_indented) {
        appendCompact(m_out, raw, esc);
        return;
    }
    std::string compact;
    appendCompact(compact, raw, esc);
    Indenter(m_prefix, m_indent, m_depth).feed(compact, m_out);
}

void Writer::key(std::string_view k) {
    beginItem();
    appendString(m_out, k, m_esc);
    if (m_indented) {
        m_out.append(": ", 2);
    } else {
        m_out += ':';
    }
}

void Writer::plainKey(std::string_view k) {
    beginItem();
    const std::size_t at = m_out.size();
    const std::size_t size = k.size();
    m_out.resize(at + size + (m_indented ? 4 : 3));
    char* p = m_out.data() + at;
    p[0] = '"';
    std::memcpy(p + 1, k.data(), size);
    p[size + 1] = '"';
    p[size + 2] = ':';
    if (m_indented) p[size + 3] = ' ';
}

void Writer::close(char c) {
    --m_depth;
    // An object or list with no member stays {} or [].
    if (m_indented && !m_first) newline();
    m_out += c;
    m_first = false;
}

void Writer::newline() {
    const std::size_t length = 1 + m_prefix.size() + static_cast<std::size_t>(m_depth) * m_indent.size();
    while (m_lineStart.size() < length) m_lineStart += m_indent;
    m_out.append(m_lineStart.data(), length);
}

void Writer::flushTo(std::function<void(std::string_view)> sink, std::size_t threshold) {
    m_sink = std::move(sink);
    m_threshold = threshold;
    // Room for the threshold and the item that crosses it, so the text is rarely moved.
    m_out.reserve(threshold + threshold / 2);
}

}  // namespace zem::json
