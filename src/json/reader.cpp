/*
 * Scans JSON text in one forward pass, without building a tree. The methods of the reader share
 * the position `m_pos`: each one starts where the last one stopped, and on a syntax error leaves
 * it on the offending byte, from which the message is made. Strings are searched for their next
 * special byte in blocks, so long plain runs are passed over or copied whole. A value can be
 * skipped with its grammar checked, or walked by opening a container and asking for its members
 * until there are none; both ways count towards one nesting limit.
 */
#include "json/reader.hpp"
#include "util/try.hpp"

#include "util/hex.hpp"
#include "util/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zem::json {

namespace {

// Nesting deeper than this is refused rather than risking the stack.
constexpr int kMaxDepth = 10000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Multiplying this by a byte repeats it in all eight places: times 0x22 (the quote) it gives
// 0x2222222222222222.
constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Marks (high bit of the byte) the bytes of the eight in `v` that end a plain run inside a
// string: '"', '\\', a control character and, with `nonASCII`, every byte from 0x80 on.
// Bytes above a marked one may be marked wrongly; the lowest mark is always exact.
template <bool nonASCII>
std::uint64_t stopBytes(std::uint64_t v) {
    // The XOR turns a matching byte into zero, and (x - 1) & ~x sets the high bit of a zero byte:
    // 0x22 becomes 0x00, then 0xFF. The subtraction borrows from the byte above, so a '#' (0x23)
    // right after a quote is marked too, which is why only the lowest mark counts.
    const std::uint64_t quote = v ^ (kEachByte * '"');
    const std::uint64_t backslash = v ^ (kEachByte * '\\');
    std::uint64_t marks = ((quote - kEachByte) & ~quote) | ((backslash - kEachByte) & ~backslash) |
                          ((v - kEachByte * 0x20) & ~v);
    // A byte from 0x80 on has its high bit set already, so the value serves as its own mark.
    if constexpr (nonASCII) marks |= v;
    return marks & kHighBits;
}

template <bool nonASCII>
bool isStopByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '"' || c == '\\' || u < 0x20 || (nonASCII && u >= 0x80);
}

// Returns the position of the first byte from `pos` on that ends a plain run (see
// stopBytes), or the size of `text`. Sixteen bytes are looked at at once where the processor
// has the instructions for it (every x86-64 does), else eight.
template <bool nonASCII>
[[gnu::always_inline]] inline std::size_t plainRunEnd(std::string_view text, std::size_t pos) {
    const char* data = text.data();
    const std::size_t size = text.size();
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (pos + 16 <= size) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash));
        if constexpr (nonASCII) {
            // Compared as signed bytes, 0x80 and above are below 0x20 as well.
            stop = _mm_or_si128(stop, _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
        } else {
            // The smaller of a byte and 0x1F, compared unsigned, equals the byte only for 0x00 to
            // 0x1F. A signed comparison would also stop at 0x80 and above, which this variant must
            // pass over.
            const __m128i control = _mm_set1_epi8(0x1F);
            stop = _mm_or_si128(stop, _mm_cmpeq_epi8(_mm_min_epu8(v, control), v));
        }
        // The mask holds one bit per byte, the lowest for the byte at `pos`, so the count of
        // trailing zeros is the distance to the first stop.
        const auto marks = static_cast<unsigned>(_mm_movemask_epi8(stop));
        if (marks != 0) return pos + static_cast<std::size_t>(std::countr_zero(marks));
        pos += 16;
    }
#endif
    // Takes what is left of the sixteen-byte steps, or the whole text without them. The bound
    // keeps the eight-byte load inside the text; the last few bytes are tested singly.
    while (pos + 8 <= size) {
        std::uint64_t v;
        std::memcpy(&v, data + pos, 8);
        // The first byte in memory must be the lowest one, since only the lowest mark is exact.
        if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
        const std::uint64_t marks = stopBytes<nonASCII>(v);
        // The mark of byte k is bit 8k + 7: a stop at the third byte sets bit 23, and 23 / 8 gives
        // 2.
        if (marks != 0) return pos + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
        pos += 8;
    }
    while (pos < size && !isStopByte<nonASCII>(data[pos])) ++pos;
    return pos;
}

// Printable ASCII is shown in quotes, anything else in hexadecimal, so a line break appears as
// "byte 0x0a" and cannot break the message.
std::string describeByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
    constexpr char kHex[] = "0123456789abcdef";
    return std::string("byte 0x") + kHex[u >> 4] + kHex[u & 0xF];
}

}  // namespace

std::string sanitizeUTF8(std::string_view text) {
    std::string out;
    // U+FFFD takes three bytes, so the result can outgrow the input; the extra room covers a few
    // replacements before the string must grow.
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        const utf8::Rune rune = utf8::decodeAt(text, i);
        if (rune.valid) {
            out.append(text.substr(i, rune.width));
        } else {
            utf8::append(out, utf8::kReplacement);
        }
        i += rune.width;
    }
    return out;
}

// One value alone is not enough: "1 2" passes skipValue and is then refused by expectEnd at offset
// 2.
Result<void> checkValid(std::string_view text) {
    Reader reader(text);
    ZEM_TRY(reader.skipValue());
    return reader.expectEnd();
}

// The document only views `input`, which must outlive it. An empty `m_sanitized` means that the
// input is used as it is; a replaced text is never empty, since invalid input has at least one
// byte to replace.
Document Document::sanitized(std::string_view input) {
    Document doc;
    doc.m_input = input;
    if (!utf8::isValid(input)) doc.m_sanitized = sanitizeUTF8(input);
    return doc;
}

// The check runs on the replaced text, so an offset in its error message counts in that text and
// can differ from the offset in `input`.
Result<Document> Document::load(std::string_view input) {
    Document doc = sanitized(input);
    ZEM_TRY(checkValid(doc.text()));
    return doc;
}

// Callers move `m_pos` to the byte to blame before they call this; a position at the end reports
// the end of input instead.
std::unexpected<Error> Reader::syntaxError() const {
    if (m_pos >= m_text.size()) return fail("invalid JSON: unexpected end of input");
    return fail("invalid JSON: unexpected " + describeByte(m_text[m_pos]) + " at offset " + std::to_string(m_pos));
}

// Only white space is consumed. The first character is a hint, not a check: "txt" counts as a
// boolean here and fails when it is read.
Reader::Kind Reader::peek() {
    skipSpace();
    if (m_pos >= m_text.size()) return Kind::invalid;
    switch (m_text[m_pos]) {
        case '{': return Kind::object;
        case '[': return Kind::array;
        case '"': return Kind::string;
        case 't':
        case 'f': return Kind::boolean;
        case 'n': return Kind::null;
        default:
            if (m_text[m_pos] == '-' || isDigit(m_text[m_pos])) return Kind::number;
            return Kind::invalid;
    }
}

Result<void> Reader::expectLiteral(std::string_view word) {
    if (m_text.substr(m_pos, word.size()) != word) {
        // Points at the first character that differs.
        std::size_t i = 0;
        // For "nulx" this stops at offset 3 and blames the 'x'; for "nul" it reaches the end of
        // the input, and the message says so.
        while (m_pos < m_text.size() && i < word.size() && m_text[m_pos] == word[i]) {
            ++m_pos;
            ++i;
        }
        return syntaxError();
    }
    m_pos += word.size();
    return {};
}

// Expects the cursor on the opening quote, as it skips no white space itself, and leaves it after
// the closing one. Bytes from 0x80 on pass as part of a plain run, without a check of their UTF-8.
Result<void> Reader::scanString() {
    if (m_pos >= m_text.size() || m_text[m_pos] != '"') return syntaxError();
    ++m_pos;
    while (true) {
        m_pos = plainRunEnd<false>(m_text, m_pos);
        if (m_pos >= m_text.size()) return syntaxError();
        const char c = m_text[m_pos];
        if (c == '"') {
            ++m_pos;
            return {};
        }
        if (c != '\\') return syntaxError();  // a control character
        ++m_pos;
        if (m_pos >= m_text.size()) return syntaxError();
        const char e = m_text[m_pos];
        if (e == 'u') {
            if (readHex4(m_text, m_pos + 1) < 0) {
                ++m_pos;
                while (m_pos < m_text.size() && hexDigitValue(m_text[m_pos]) >= 0) ++m_pos;
                return syntaxError();
            }
            m_pos += 5;
            continue;
        }
        if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
            return syntaxError();
        }
        ++m_pos;
    }
}

// Follows the JSON grammar: a sign, an integer part, then an optional fraction and exponent, each
// needing a digit. After a leading zero the integer part ends, so "01" stops before the '1', which
// the caller then finds where a comma, a bracket or the end should be.
Result<void> Reader::scanNumber() {
    // Reads '\0' past the end, which matches none of the tests below, so they need no bounds
    // checks of their own.
    const auto at = [&](std::size_t i) { return i < m_text.size() ? m_text[i] : '\0'; };
    if (at(m_pos) == '-') ++m_pos;
    if (at(m_pos) == '0') {
        ++m_pos;
    } else if (isDigit(at(m_pos))) {
        while (isDigit(at(m_pos))) ++m_pos;
    } else {
        return syntaxError();
    }
    if (at(m_pos) == '.') {
        ++m_pos;
        if (!isDigit(at(m_pos))) return syntaxError();
        while (isDigit(at(m_pos))) ++m_pos;
    }
    if (at(m_pos) == 'e' || at(m_pos) == 'E') {
        ++m_pos;
        if (at(m_pos) == '+' || at(m_pos) == '-') ++m_pos;
        if (!isDigit(at(m_pos))) return syntaxError();
        while (isDigit(at(m_pos))) ++m_pos;
    }
    return {};
}

Result<std::string> Reader::readString() {
    std::string out;
    ZEM_TRY(readStringInto(out));
    return out;
}

// On failure `out` keeps what was decoded up to the error, so callers should use it only on
// success.
Result<void> Reader::readStringInto(std::string& out) {
    // Checks the string as scanString does, with the same first error, while copying runs
    // without escapes whole.
    out.clear();
    skipSpace();
    if (m_pos >= m_text.size() || m_text[m_pos] != '"') return syntaxError();
    ++m_pos;
    while (true) {
        const std::size_t run = m_pos;
        // Unlike scanString, this also stops at bytes from 0x80 on, because they must be decoded
        // before they are copied.
        m_pos = plainRunEnd<true>(m_text, m_pos);
        out.append(m_text.data() + run, m_pos - run);
        if (m_pos >= m_text.size()) return syntaxError();
        const char c = m_text[m_pos];
        if (c == '"') {
            ++m_pos;
            return {};
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            const utf8::Rune rune = utf8::decodeAt(m_text, m_pos);
            if (rune.valid) {
                out.append(m_text.substr(m_pos, rune.width));
            } else {
                utf8::append(out, utf8::kReplacement);
            }
            m_pos += rune.width;
            continue;
        }
        if (c != '\\') return syntaxError();  // a control character
        ++m_pos;
        if (m_pos >= m_text.size()) return syntaxError();
        const char e = m_text[m_pos];
        switch (e) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '"':
            case '\\':
            case '/': out += e; break;
            case 'u': {
                const long hex = readHex4(m_text, m_pos + 1);
                if (hex < 0) {
                    ++m_pos;
                    while (m_pos < m_text.size() && hexDigitValue(m_text[m_pos]) >= 0) ++m_pos;
                    return syntaxError();
                }
                // Passes the 'u' and its four digits. The `continue` below then skips the shared
                // step at the end of the loop, which is for escapes of one letter.
                m_pos += 5;
                char32_t code = static_cast<char32_t>(hex);
                if (code >= 0xD800 && code <= 0xDFFF) {
                    // Only a high surrogate followed by an escaped low one forms a character;
                    // anything else after it is read on its own in the next round.
                    const long low = (code <= 0xDBFF && m_pos + 1 < m_text.size() && m_text[m_pos] == '\\' &&
                                      m_text[m_pos + 1] == 'u')
                                         ? readHex4(m_text, m_pos + 2)
                                         : -1;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
                        // Passes the second escape whole: backslash, 'u' and four digits.
                        m_pos += 6;
                    } else {
                        code = utf8::kReplacement;
                    }
                }
                utf8::append(out, code);
                continue;
            }
            default: return syntaxError();
        }
        ++m_pos;
    }
}

// The result views the reader's text and is not converted, so no digits are lost and the caller
// chooses the type.
Result<std::string_view> Reader::readNumber() {
    skipSpace();
    const std::size_t start = m_pos;
    ZEM_TRY(scanNumber());
    return m_text.substr(start, m_pos - start);
}

Result<bool> Reader::readBool() {
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == 't') {
        ZEM_TRY(expectLiteral("true"));
        return true;
    }
    // Whatever does not start with 't' is measured against "false", so a null here fails with its
    // 'n' as the unexpected byte.
    ZEM_TRY(expectLiteral("false"));
    return false;
}

Result<void> Reader::readNull() {
    skipSpace();
    return expectLiteral("null");
}

Result<std::string_view> Reader::skipValue() {
    skipSpace();
    // Taken after the white space, so the returned text starts at the value's first byte.
    const std::size_t start = m_pos;
    ZEM_TRY(skipValueAt());
    return m_text.substr(start, m_pos - start);
}

// `open` holds the closing bracket each container still waits for. In {"a":[1]} the steps are:
// push '}', read the key, push ']', scan 1, pop ']', pop '}', and return with the stack empty.
Result<void> Reader::skipValueAt() {
    // Walks the value with an explicit stack of open containers, so that deep nesting
    // costs heap and never stack.
    std::vector<char> open;
    const auto readKey = [&]() -> Result<void> {
        skipSpace();
        if (auto key = scanString(); !key) return key;
        skipSpace();
        if (m_pos >= m_text.size() || m_text[m_pos] != ':') return syntaxError();
        ++m_pos;
        return {};
    };
    while (true) {
        // A value starts here.
        const Kind kind = peek();
        if (kind == Kind::object || kind == Kind::array) {
            // Containers the caller has opened count as well: with two of them open, a skipped
            // value may nest 9,998 levels deep. Empty containers are tested too, since this comes
            // before the look at the closing bracket.
            if (m_depth + open.size() >= static_cast<std::size_t>(kMaxDepth)) {
                return fail("invalid JSON: nesting deeper than " + std::to_string(kMaxDepth) + " levels");
            }
            const char close = kind == Kind::object ? '}' : ']';
            ++m_pos;
            skipSpace();
            // An empty container is never pushed; it counts as a value that has just ended and
            // goes on to the closing loop.
            if (m_pos < m_text.size() && m_text[m_pos] == close) {
                ++m_pos;
            } else {
                open.push_back(close);
                // An object's first key is read here and later ones after a comma, so the top of
                // the outer loop always stands before a value.
                if (kind == Kind::object) {
                    if (auto key = readKey(); !key) return key;
                }
                continue;
            }
        } else {
            Result<void> scalar;
            switch (kind) {
                case Kind::string: scalar = scanString(); break;
                case Kind::number: scalar = scanNumber(); break;
                case Kind::boolean: scalar = expectLiteral(m_text[m_pos] == 't' ? "true" : "false"); break;
                case Kind::null: scalar = expectLiteral("null"); break;
                default: return syntaxError();
            }
            if (!scalar) return scalar;
        }
        // A value ended here: close containers until one continues with another member.
        while (true) {
            // Returns before any white space is skipped, so the text skipValue returns ends with
            // the value's last byte.
            if (open.empty()) return {};
            skipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                // After a comma another member is required: "[1,]" fails in the next round because
                // ']' starts no value, and an object fails in readKey.
                ++m_pos;
                if (open.back() == '}') {
                    if (auto key = readKey(); !key) return key;
                }
                break;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == open.back()) {
                ++m_pos;
                // The closed container is itself a value that ended, so the loop goes on with the
                // one around it.
                open.pop_back();
                continue;
            }
            return syntaxError();
        }
    }
}

Result<void> Reader::beginObject() {
    skipSpace();
    if (m_pos >= m_text.size() || m_text[m_pos] != '{') return syntaxError();
    ++m_pos;
    ++m_depth;
    m_atFirst = true;
    return {};
}

// On false, white space may have been passed, but the cursor is still before the string, so
// readStringInto can read it from the start.
bool Reader::readPlainString(std::string_view& out) {
    skipSpace();
    if (m_pos >= m_text.size() || m_text[m_pos] != '"') return false;
    const std::size_t end = plainRunEnd<true>(m_text, m_pos + 1);
    if (end >= m_text.size() || m_text[end] != '"') return false;
    out = m_text.substr(m_pos + 1, end - m_pos - 1);
    m_pos = end + 1;
    return true;
}

Result<bool> Reader::nextMember(std::string& key) {
    std::string_view view;
    auto more = nextMember(view, key);
    // `key` doubles as the scratch buffer. A key decoded into it is already in place; one that
    // views the text still has to be copied.
    if (more && *more && view.data() != key.data()) key.assign(view);
    return more;
}

Result<bool> Reader::nextMember(std::string_view& key, std::string& scratch) {
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == '}') {
        ++m_pos;
        --m_depth;
        // The container around this one now has a member behind it, so its next one must follow a
        // comma.
        m_atFirst = false;
        return false;
    }
    if (!m_atFirst) {
        if (m_pos >= m_text.size() || m_text[m_pos] != ',') return syntaxError();
        ++m_pos;
    }
    m_atFirst = false;
    // A view of the text lasts as long as the text; a key decoded into `scratch` is overwritten
    // when a later key needs decoding.
    if (!readPlainString(key)) {
        ZEM_TRY(readStringInto(scratch));
        key = scratch;
    }
    skipSpace();
    if (m_pos >= m_text.size() || m_text[m_pos] != ':') return syntaxError();
    ++m_pos;
    return true;
}

Result<void> Reader::beginArray() {
    skipSpace();
    if (m_pos >= m_text.size() || m_text[m_pos] != '[') return syntaxError();
    ++m_pos;
    ++m_depth;
    m_atFirst = true;
    return {};
}

// True only means that the closing bracket was not next. The caller must read one value before
// calling again; after the comma in "[1,]" this returns true, and reading the value then fails on
// ']'.
Result<bool> Reader::nextElement() {
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == ']') {
        ++m_pos;
        --m_depth;
        m_atFirst = false;
        return false;
    }
    if (!m_atFirst) {
        if (m_pos >= m_text.size() || m_text[m_pos] != ',') return syntaxError();
        ++m_pos;
    }
    m_atFirst = false;
    return true;
}

Result<void> Reader::expectEnd() {
    skipSpace();
    if (m_pos != m_text.size()) return syntaxError();
    return {};
}

}  // namespace zem::json
