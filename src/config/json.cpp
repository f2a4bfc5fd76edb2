// JSON configuration files: a small strict reader and a writer with two-blank indentation.

#include <charconv>
#include <cmath>

#include "config/codec.hpp"
#include "config/lines.hpp"
#include "util/strings.hpp"

namespace zem::config {
namespace {

// Bounds nesting so that a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 200;

class JsonReader {
 public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    Result<Map> document() {
        skipSpace();
        if (peek() != '{') return error("the top level is not an object");
        auto value = parseValue(0);
        if (!value) return std::unexpected(value.error());
        skipSpace();
        if (m_pos != m_text.size()) return error("unexpected content after the top-level object");
        return std::get<Map>(std::move(value->data));
    }

 private:
    std::string_view m_text;
    std::size_t m_pos = 0;

    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++m_pos;
    }

    std::unexpected<Error> error(std::string_view what) const {
        return fail("invalid JSON at offset " + std::to_string(m_pos) + ": " + std::string(what));
    }

    bool consumeWord(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word) return false;
        m_pos += word.size();
        return true;
    }

    Result<Value> parseValue(int depth) {
        if (depth > kMaxDepth) return error("nesting too deep");
        skipSpace();
        if (atEnd()) return error("unexpected end of input");
        char c = peek();
        if (c == '{') return parseObject(depth);
        if (c == '[') return parseArray(depth);
        if (c == '"') {
            auto text = parseString();
            if (!text) return std::unexpected(text.error());
            return Value(std::move(*text));
        }
        if (c == '-' || (c >= '0' && c <= '9')) return parseNumber();
        if (consumeWord("true")) return Value(true);
        if (consumeWord("false")) return Value(false);
        if (consumeWord("null")) return Value();
        return error("unexpected character");
    }

    Result<Value> parseObject(int depth) {
        ++m_pos;  // '{'
        Map map;
        skipSpace();
        if (peek() == '}') {
            ++m_pos;
            return Value(std::move(map));
        }
        while (true) {
            skipSpace();
            if (peek() != '"') return error("expected a key");
            auto key = parseString();
            if (!key) return std::unexpected(key.error());
            skipSpace();
            if (peek() != ':') return error("expected ':'");
            ++m_pos;
            auto value = parseValue(depth + 1);
            if (!value) return value;
            map[std::move(*key)] = std::move(*value);
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                return Value(std::move(map));
            }
            return error("expected ',' or '}'");
        }
    }

    Result<Value> parseArray(int depth) {
        ++m_pos;  // '['
        List list;
        skipSpace();
        if (peek() == ']') {
            ++m_pos;
            return Value(std::move(list));
        }
        while (true) {
            auto value = parseValue(depth + 1);
            if (!value) return value;
            list.push_back(std::move(*value));
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                return Value(std::move(list));
            }
            return error("expected ',' or ']'");
        }
    }

    Result<Value> parseNumber() {
        std::size_t start = m_pos;
        auto digits = [&] {
            std::size_t from = m_pos;
            while (!atEnd() && peek() >= '0' && peek() <= '9') ++m_pos;
            return m_pos - from;
        };
        bool integral = true;
        if (peek() == '-') ++m_pos;
        if (peek() == '0') {
            ++m_pos;
        } else if (digits() == 0) {
            return error("malformed number");
        }
        if (peek() == '.') {
            integral = false;
            ++m_pos;
            if (digits() == 0) return error("malformed number");
        }
        if (peek() == 'e' || peek() == 'E') {
            integral = false;
            ++m_pos;
            if (peek() == '+' || peek() == '-') ++m_pos;
            if (digits() == 0) return error("malformed number");
        }
        std::string_view literal = m_text.substr(start, m_pos - start);
        if (integral) {
            if (auto number = parseDecimal(literal)) return Value(*number);
        }
        double number = 0;
        auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), number);
        if (ec != std::errc() || end != literal.data() + literal.size() || !std::isfinite(number))
            return error("number out of range");
        return Value(number);
    }

    std::optional<std::uint32_t> hex4() {
        if (m_pos + 4 > m_text.size()) return std::nullopt;
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_pos++];
            code <<= 4;
            if (c >= '0' && c <= '9') code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return std::nullopt;
        }
        return code;
    }

    Result<std::string> parseString() {
        ++m_pos;  // opening quote
        std::string out;
        while (true) {
            if (atEnd()) return error("unterminated string");
            char c = m_text[m_pos++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) return error("control character in string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd()) return error("unterminated string");
            char escape = m_text[m_pos++];
            switch (escape) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    auto code = hex4();
                    if (!code) return error("malformed \\u escape");
                    if (*code >= 0xD800 && *code < 0xDC00 && m_text.substr(m_pos, 2) == "\\u") {
                        std::size_t save = m_pos;
                        m_pos += 2;
                        auto low = hex4();
                        if (low && *low >= 0xDC00 && *low < 0xE000) {
                            appendUtf8(out, 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00));
                            break;
                        }
                        m_pos = save;
                    }
                    // A lone surrogate cannot be written as UTF-8; it reads as the replacement character.
                    appendUtf8(out, *code);
                    break;
                }
                default: return error("unknown escape in string");
            }
        }
    }
};

Result<void> writeValue(std::string& out, const Value& value, int indent) {
    auto newline = [&](int level) {
        out += '\n';
        out.append(static_cast<std::size_t>(level) * 2, ' ');
    };
    if (value.isNull()) {
        out += "null";
    } else if (const std::string* text = value.text()) {
        appendQuoted(out, *text);
    } else if (const bool* flag = std::get_if<bool>(&value.data)) {
        out += *flag ? "true" : "false";
    } else if (const auto* number = std::get_if<std::int64_t>(&value.data)) {
        out += std::to_string(*number);
    } else if (const double* real = std::get_if<double>(&value.data)) {
        if (!std::isfinite(*real)) return fail("json: unsupported value: " + formatDouble(*real));
        out += formatDouble(*real);
    } else if (const List* list = value.list()) {
        if (list->empty()) {
            out += "[]";
            return {};
        }
        out += '[';
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (i) out += ',';
            newline(indent + 1);
            if (auto written = writeValue(out, (*list)[i], indent + 1); !written) return written;
        }
        newline(indent);
        out += ']';
    } else if (const Map* map = value.map()) {
        if (map->empty()) {
            out += "{}";
            return {};
        }
        out += '{';
        bool first = true;
        for (const auto& [key, item] : *map) {
            if (!first) out += ',';
            first = false;
            newline(indent + 1);
            appendQuoted(out, key);
            out += ": ";
            if (auto written = writeValue(out, item, indent + 1); !written) return written;
        }
        newline(indent);
        out += '}';
    }
    return {};
}

}  // namespace

void appendQuoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

Result<Map> decodeJson(std::string_view text) { return JsonReader(text).document(); }

Result<std::string> encodeJson(const Map& map) {
    std::string out;
    if (auto written = writeValue(out, Value(map), 0); !written) return std::unexpected(written.error());
    out += '\n';
    return out;
}

}  // namespace zem::config
