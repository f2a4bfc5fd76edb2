#include "json/writer.hpp"

#include <charconv>
#include <cmath>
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

// Tells whether an ASCII byte is written as it is.
bool isPlainByte(unsigned char c, EscapeHTML esc) {
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
    return esc == EscapeHTML::no || (c != '<' && c != '>' && c != '&');
}

}  // namespace

void appendString(std::string& out, std::string_view text, EscapeHTML esc) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        // Copies a run of bytes that need no escape at once.
        std::size_t run = i;
        while (run < text.size() && isPlainByte(static_cast<unsigned char>(text[run]), esc)) ++run;
        if (run != i) {
            out.append(text.data() + i, run - i);
            i = run;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '<':
                case '>':
                case '&':
                    if (esc == EscapeHTML::yes) {
                        appendUnicodeEscape(out, c);
                    } else {
                        out += static_cast<char>(c);
                    }
                    break;
                default:
                    if (c < 0x20) {
                        appendUnicodeEscape(out, c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        const utf8::Rune rune = utf8::decodeAt(text, i);
        if (!rune.valid) {
            out += "\\ufffd";
        } else if (rune.code == 0x2028 || rune.code == 0x2029) {
            appendUnicodeEscape(out, static_cast<unsigned>(rune.code));
        } else {
            out.append(text.substr(i, rune.width));
        }
        i += rune.width;
    }
    out += '"';
}

void appendCompactEscaped(std::string& out, std::string_view raw) {
    bool inString = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (!inString && isJSONSpace(c)) continue;
        if (c == '<' || c == '>' || c == '&') {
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

void Writer::key(std::string_view k) {
    flushIfFull();
    if (!m_first) m_out += ',';
    m_first = false;
    appendString(m_out, k, m_esc);
    m_out += ':';
}

void Writer::element() {
    flushIfFull();
    if (!m_first) m_out += ',';
    m_first = false;
}

void Writer::open(char c) {
    m_out += c;
    m_first = true;
}

void Writer::close(char c) {
    m_out += c;
    m_first = false;
}

}  // namespace zem::json
