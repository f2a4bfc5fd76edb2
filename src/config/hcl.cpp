// HCL configuration files: "key = value" attributes; blocks ("name { ... }", also with
// labels) read as nested maps. Expressions beyond literals are not evaluated.

#include <charconv>
#include <cmath>

#include "config/codec.hpp"
#include "json/writer.hpp"
#include "util/strings.hpp"
#include "util/utf8.hpp"

namespace zem::config {
namespace {

bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// Includes '.', so a.b = 1 makes one key "a.b" and not a nested map, and a reference such as
// var.name is taken as one word for the error message.
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Copies `source` into `target`, merging maps that both hold under the same key, so that
// repeated blocks of one name add up.
void mergeInto(Map& target, Map source) {
    // Only two maps merge, level by level; in every other case the later value replaces the
    // earlier one. With a { x = 1 } followed by a { x = 2, y = 3 }, the result is a holding x = 2
    // and y = 3.
    for (auto& [key, value] : source) {
        auto it = target.find(key);
        if (it != target.end() && it->second.map() && value.map()) {
            mergeInto(std::get<Map>(it->second.data), std::get<Map>(std::move(value.data)));
        } else {
            target[key] = std::move(value);
        }
    }
}

// A recursive descent parser with one cursor, m_pos, that moves forward through the text.
// parseBody reads names and hands values to parseValue, which calls parseBody again for objects
// and itself for list items. The depth passed along bounds this recursion. The reader holds only a
// view, so the text must outlive it.
class HclReader {
 public:
    explicit HclReader(std::string_view text) : m_text(text) {}

    // The top level is a body without braces: it ends at the end of the text, and a '}' there is
    // an error.
    Result<Map> document() {
        auto body = parseBody(0, false);
        if (!body) return body;
        skipSpace();
        if (m_pos != m_text.size()) return error("unexpected '" + std::string(1, m_text[m_pos]) + "'");
        return body;
    }

 private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    // Set by parseNumberValue and read by parseNumber to cut out the literal just consumed.
    std::size_t m_numberStart = 0;

    // Returns '\0' at the end, so callers can compare without a bounds check. Loops that wait for
    // a certain character still need atEnd, or another way to fail, to stop there.
    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    bool atEnd() const { return m_pos >= m_text.size(); }

    // The line is counted from the cursor only when an error occurs, so m_pos must still be at or
    // near the faulty text when this is called.
    std::unexpected<Error> error(const std::string& what) const {
        std::size_t line = 1;
        for (std::size_t i = 0; i < m_pos && i < m_text.size(); ++i)
            if (m_text[i] == '\n') ++line;
        return fail("invalid HCL on line " + std::to_string(line) + ": " + what);
    }

    // Skips white space, line breaks, commas and semicolons between items, and comments.
    void skipSpace(bool separators = false) {
        while (!atEnd()) {
            char c = peek();
            // Line breaks are skipped in both modes, so a name and its '=' may stand on different
            // lines. Commas and semicolons are skipped only where the caller asks, between items.
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || (separators && (c == ',' || c == ';'))) {
                ++m_pos;
            } else if (c == '#' || m_text.substr(m_pos, 2) == "//") {
                while (!atEnd() && peek() != '\n') ++m_pos;
            } else if (m_text.substr(m_pos, 2) == "/*") {
                std::size_t end = m_text.find("*/", m_pos + 2);
                m_pos = end == std::string_view::npos ? m_text.size() : end + 2;
            } else {
                return;
            }
        }
    }

    // Reads a name, bare or quoted; used for attribute keys, block names and labels alike.
    Result<std::string> parseName() {
        if (peek() == '"') return parseString();
        if (!isIdentStart(peek())) return error("expected a name");
        std::size_t start = m_pos;
        while (!atEnd() && isIdentChar(peek())) ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }

    // Reads items until the body ends. With `braced` the opening brace has already been consumed,
    // and the closing one is consumed here; without it only the end of the text ends the body.
    // Items need no separator between them, so a = 1 b = 2 on one line gives two attributes.
    Result<Map> parseBody(int depth, bool braced) {
        // Bounds the recursion, so deeply nested input gives an error instead of exhausting the
        // stack.
        if (depth > kMaxDepth) return error("nesting too deep");
        Map map;
        while (true) {
            skipSpace(true);
            if (atEnd()) {
                if (braced) return error("missing '}'");
                return map;
            }
            if (peek() == '}') {
                if (!braced) return error("unexpected '}'");
                ++m_pos;
                return map;
            }
            auto key = parseName();
            if (!key) return std::unexpected(key.error());
            skipSpace();
            // A colon is accepted like '=', which lets objects be written as { "a": 1 }.
            if (peek() == '=' || peek() == ':') {
                ++m_pos;
                auto value = parseValue(depth + 1);
                if (!value) return std::unexpected(value.error());
                // A map given as an attribute merges just as a block does, so a = { x = 1 } and a
                // { y = 2 } add up. Other values replace what the key held.
                if (value->map()) {
                    Map single;
                    single[*key] = std::move(*value);
                    mergeInto(map, std::move(single));
                } else {
                    map[*key] = std::move(*value);
                }
                continue;
            }
            // A block: labels, then a braced body; each label nests one level deeper.
            std::vector<std::string> path{*key};
            while (peek() != '{') {
                // Without this test the end of the text, where peek returns '\0', would be
                // reported by parseName; either way the message names the block's key.
                if (atEnd()) return error("expected '=' or '{' after \"" + *key + "\"");
                auto label = parseName();
                if (!label) return error("expected '=' or '{' after \"" + *key + "\"");
                path.push_back(std::move(*label));
                skipSpace();
            }
            // The block's body lies one level deeper for the name and for each label.
            if (path.size() > static_cast<std::size_t>(kMaxDepth - depth)) return error("nesting too deep");
            ++m_pos;
            auto body = parseBody(depth + static_cast<int>(path.size()), true);
            if (!body) return body;
            Value nested(std::move(*body));
            // Wraps from the last label outwards and leaves path[0] for the merge. For service
            // "web" "eu" { port = 1 } the path has three entries: i is 2, then 1, giving web
            // holding eu holding port, and service goes on top. Without labels the loop does not
            // run.
            for (std::size_t i = path.size(); i-- > 1;) {
                Map wrapper;
                wrapper[path[i]] = std::move(nested);
                nested = Value(std::move(wrapper));
            }
            Map single;
            single[path[0]] = std::move(nested);
            // Blocks that share a name but differ in labels end up side by side: service "web" and
            // service "db" give one map, service, with the keys web and db.
            mergeInto(map, std::move(single));
        }
    }

    // Picks the kind of value from its first character. It stops right after the value, so in a =
    // 1 + 2 the '+' is left for parseBody, which rejects it as a name.
    Result<Value> parseValue(int depth) {
        if (depth > kMaxDepth) return error("nesting too deep");
        skipSpace();
        if (atEnd()) return error("expected a value");
        char c = peek();
        if (c == '"') {
            auto text = parseString();
            if (!text) return std::unexpected(text.error());
            return Value(std::move(*text));
        }
        if (c == '{') {
            ++m_pos;
            // An object uses the same reader as a block body, so it may itself contain blocks and
            // repeated keys.
            auto body = parseBody(depth + 1, true);
            if (!body) return std::unexpected(body.error());
            return Value(std::move(*body));
        }
        if (c == '[') {
            ++m_pos;
            List list;
            while (true) {
                // Separators are skipped as blanks, so a trailing comma is fine and [1 2] holds
                // two items.
                skipSpace(true);
                if (peek() == ']') {
                    ++m_pos;
                    return Value(std::move(list));
                }
                // Also ends an unclosed list: at the end of the text parseValue fails with
                // "expected a value".
                auto item = parseValue(depth + 1);
                if (!item) return item;
                list.push_back(std::move(*item));
            }
        }
        if (c == '-' || c == '+' || (c >= '0' && c <= '9')) return parseNumber();
        if (isIdentStart(c)) {
            std::size_t start = m_pos;
            while (!atEnd() && isIdentChar(peek())) ++m_pos;
            // The whole word is taken before comparing, so "trueish" is an error and not true
            // followed by a name.
            std::string_view word = m_text.substr(start, m_pos - start);
            if (word == "true") return Value(true);
            if (word == "false") return Value(false);
            if (word == "null") return Value();
            m_pos = start;
            return error("unsupported expression \"" + std::string(word) + "\"");
        }
        return error("unexpected '" + std::string(1, c) + "'");
    }

    // Reads a number; its text is kept, so that it is written back as the file wrote it.
    Result<Value> parseNumber() {
        auto value = parseNumberValue();
        if (value) value->source = m_text.substr(m_numberStart, m_pos - m_numberStart);
        return value;
    }

    // Collects every character that could belong to a number first and judges the literal
    // afterwards. Thus 12abc is one malformed number, not 12 followed by a name.
    Result<Value> parseNumberValue() {
        std::size_t start = m_pos;
        m_numberStart = start;
        if (peek() == '-' || peek() == '+') ++m_pos;
        while (!atEnd()) {
            char c = peek();
            // A sign inside the literal counts only right after an 'e': 1e-5 is taken whole, 1-5
            // stops after the 1. Looking one character back is within the text, because a sign
            // seen here always follows a consumed character.
            bool exponentSign = (c == '+' || c == '-') && (m_text[m_pos - 1] == 'e' || m_text[m_pos - 1] == 'E');
            if ((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == 'x' || c == 'X' ||
                (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || exponentSign)
                ++m_pos;
            else
                break;
        }
        std::string literal(m_text.substr(start, m_pos - start));
        if (auto number = parseDecimal(literal)) return Value(*number);
        std::string_view body = literal;
        bool negative = false;
        // The sign is taken off by hand because std::from_chars accepts no '+' and the hexadecimal
        // prefix comes after the sign.
        if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
            negative = body.front() == '-';
            body.remove_prefix(1);
        }
        if (body.starts_with("0x") || body.starts_with("0X")) {
            std::int64_t number = 0;
            body.remove_prefix(2);
            // from_chars does not know the 0x prefix, hence its removal above. It may also stop
            // early, so `end` must reach the end of the literal. -0x10 gives 16 and then -16; a
            // bare 0x or a value too large for 64 bits is malformed.
            auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), number, 16);
            if (ec == std::errc() && end == body.data() + body.size() && !body.empty())
                return Value(negative ? -number : number);
            return error("malformed number \"" + literal + "\"");
        }
        double real = 0;
        auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), real);
        // Rejects a partly read literal such as 1.2.3, where conversion stops after 1.2, and one
        // out of range such as 1e999.
        if (ec != std::errc() || end != body.data() + body.size() || body.empty() || !std::isfinite(real))
            return error("malformed number \"" + literal + "\"");
        return Value(negative ? -real : real);
    }

    // Expects the cursor on the opening quote and leaves it after the closing one. A raw line
    // break inside is an error, and a template such as ${x} is kept as plain text.
    Result<std::string> parseString() {
        ++m_pos;  // opening quote
        std::string out;
        while (true) {
            if (atEnd() || peek() == '\n') return error("unterminated string");
            char c = m_text[m_pos++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd()) return error("unterminated string");
            char escape = m_text[m_pos++];
            switch (escape) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case 'u':
                case 'U': {
                    std::size_t digits = escape == 'u' ? 4 : 8;
                    // Checked before from_chars, which would otherwise be given a range beyond the
                    // text.
                    if (m_pos + digits > m_text.size()) return error("malformed escape");
                    std::uint32_t code = 0;
                    auto [end, ec] = std::from_chars(m_text.data() + m_pos, m_text.data() + m_pos + digits, code, 16);
                    if (ec != std::errc() || end != m_text.data() + m_pos + digits || code > 0x10FFFF)
                        return error("malformed escape");
                    m_pos += digits;
                    utf8::append(out, static_cast<char32_t>(code));
                    break;
                }
                default: return error("unknown escape \"\\" + std::string(1, escape) + "\"");
            }
        }
    }
};

// Stricter than the reader's isIdentChar: a key with a dot is not an identifier here, so appendKey
// quotes it. The reader gets the same key from either spelling.
bool isIdentifier(std::string_view key) {
    if (key.empty() || !isIdentStart(key.front())) return false;
    for (char c : key)
        if (!isIdentStart(c) && !(c >= '0' && c <= '9') && c != '-') return false;
    return true;
}

void appendKey(std::string& out, const std::string& key) {
    if (isIdentifier(key)) out += key;
    else json::appendString(out, key, json::EscapeHTML::no);
}

// Writes a value on one line, calling itself for list items and map entries. On failure `out`
// keeps what was written so far, so the caller must discard it.
Result<void> appendInline(std::string& out, const Value& value) {
    // Comes first so that a number read from a file keeps its spelling, for example 0x1F instead
    // of 31.
    if (!value.source.empty()) {
        out += value.source;
    } else if (value.isNull()) {
        out += "null";
    } else if (const std::string* text = value.text()) {
        json::appendString(out, *text, json::EscapeHTML::no);
    } else if (const double* real = std::get_if<double>(&value.data)) {
        // Infinity and NaN have no literal here; written as words, they would be refused by
        // parseValue.
        if (!std::isfinite(*real)) return fail("HCL cannot hold the number " + formatDouble(*real));
        out += formatDouble(*real);
    } else if (const List* list = value.list()) {
        out += '[';
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (i) out += ", ";
            if (auto written = appendInline(out, (*list)[i]); !written) return written;
        }
        out += ']';
    } else if (const Map* map = value.map()) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : *map) {
            // Two entries come out as { a = 1, b = 2 }, an empty map as {}.
            out += first ? " " : ", ";
            first = false;
            appendKey(out, key);
            out += " = ";
            if (auto written = appendInline(out, item); !written) return written;
        }
        out += map->empty() ? "}" : " }";
    } else {
        out += textForm(value);
    }
    return {};
}

// Writes one entry per line, two spaces deeper for each level. Maps met here become blocks, while
// maps inside lists go through appendInline as objects.
Result<void> appendBody(std::string& out, const Map& map, int indent) {
    std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
    for (const auto& [key, value] : map) {
        out += pad;
        appendKey(out, key);
        // An empty map is written as key = {} on one line, which reads back as an empty map.
        if (const Map* inner = value.map(); inner && !inner->empty()) {
            out += " {\n";
            if (auto written = appendBody(out, *inner, indent + 1); !written) return written;
            out += pad + "}\n";
            continue;
        }
        out += " = ";
        if (auto written = appendInline(out, value); !written) return written;
        out += '\n';
    }
    return {};
}

}  // namespace

Result<Map> decodeHcl(std::string_view text) { return HclReader(text).document(); }

Result<std::string> encodeHcl(const Map& map) {
    std::string out;
    // A failure at any depth returns here and drops the partly built text, so the caller gets
    // either the whole file or an error.
    if (auto written = appendBody(out, map, 0); !written) return std::unexpected(written.error());
    return out;
}

}  // namespace zem::config
