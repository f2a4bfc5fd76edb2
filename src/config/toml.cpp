// TOML configuration files, read through toml++ and written by our own emitter: plain entries
// first, then one header per table; numbers, dates and times as the file wrote them.

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "config/codec.hpp"
#include "config/lines.hpp"
#include "util/utf8.hpp"

namespace zem::config {
namespace {

// Converts a parsed node; a dotted table header nests without any bound of the parser's
// own, so the depth is bounded here. A number, date or time keeps the text `lines` hold for
// it, so that it is written back as the file wrote it.
Result<Value> fromNode(const toml::node& node, const std::vector<std::string_view>& lines, int depth) {
    if (depth > kMaxDepth) return fail("invalid TOML: nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    if (const auto* table = node.as_table()) {
        Map map;
        for (const auto& [key, item] : *table) {
            auto value = fromNode(item, lines, depth + 1);
            if (!value) return value;
            map.insert_or_assign(std::string(key.str()), std::move(*value));
        }
        return Value(std::move(map));
    }
    if (const auto* array = node.as_array()) {
        List list;
        for (const auto& item : *array) {
            auto value = fromNode(item, lines, depth + 1);
            if (!value) return value;
            list.push_back(std::move(*value));
        }
        return Value(std::move(list));
    }
    if (const auto* text = node.as_string()) return Value(text->get());
    if (const auto* flag = node.as_boolean()) return Value(flag->get());
    Value value;
    if (const auto* number = node.as_integer()) {
        value = Value(number->get());
    } else if (const auto* real = node.as_floating_point()) {
        value = Value(real->get());
    } else {
        // Dates and times are read as their TOML text.
        std::ostringstream text;
        node.visit([&](const auto& leaf) { text << leaf; });
        value = Value(text.str());
    }
    const toml::source_region& where = node.source();
    if (where.begin.line == where.end.line && where.begin.line >= 1 && where.begin.line <= lines.size()) {
        std::string_view line = lines[where.begin.line - 1];
        const std::size_t from = where.begin.column - 1, to = where.end.column - 1;
        if (where.begin.column >= 1 && from < to && to <= line.size()) value.source = std::string(line.substr(from, to - from));
    }
    return value;
}

// A key is written bare when TOML allows it, else as a basic string.
bool isBareKey(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// Appends a basic string; everything outside printable ASCII is escaped, as the reader takes
// only that.
void appendString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
            ++i;
            continue;
        }
        switch (c) {
            case '\b': out += "\\b"; ++i; continue;
            case '\t': out += "\\t"; ++i; continue;
            case '\n': out += "\\n"; ++i; continue;
            case '\f': out += "\\f"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            default: break;
        }
        const utf8::Rune rune = utf8::decodeAt(text, i);
        i += rune.width;
        const char32_t code = rune.valid ? rune.code : utf8::kReplacement;
        const bool wide = code > 0xFFFF;
        out += wide ? "\\U" : "\\u";
        for (int shift = wide ? 28 : 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
    }
    out += '"';
}

void appendKey(std::string& out, std::string_view key) {
    if (isBareKey(key)) out += key;
    else appendString(out, key);
}

void appendDouble(std::string& out, double number) {
    if (std::isnan(number)) {
        out += "nan";
        return;
    }
    if (std::isinf(number)) {
        out += number > 0 ? "inf" : "-inf";
        return;
    }
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out += text;
    // A float needs a fraction or an exponent, or it reads back as an integer.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void appendInline(std::string& out, const Value& value);

void appendInlineTable(std::string& out, const Map& map) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : map) {
        if (item.isNull()) continue;  // TOML has no null
        out += first ? " " : ", ";
        first = false;
        appendKey(out, key);
        out += " = ";
        appendInline(out, item);
    }
    out += first ? "}" : " }";
}

void appendInline(std::string& out, const Value& value) {
    if (!value.source.empty()) {
        out += value.source;
    } else if (const std::string* text = value.text()) {
        appendString(out, *text);
    } else if (const bool* flag = std::get_if<bool>(&value.data)) {
        out += *flag ? "true" : "false";
    } else if (const auto* number = std::get_if<std::int64_t>(&value.data)) {
        out += std::to_string(*number);
    } else if (const double* real = std::get_if<double>(&value.data)) {
        appendDouble(out, *real);
    } else if (const Map* inner = value.map()) {
        appendInlineTable(out, *inner);
    } else if (const List* list = value.list()) {
        out += '[';
        bool first = true;
        for (const Value& item : *list) {
            if (item.isNull()) continue;
            if (!first) out += ", ";
            first = false;
            appendInline(out, item);
        }
        out += ']';
    }
}

// A list whose every element is a table is written as an array of tables.
bool isTableArray(const Value& value) {
    const List* list = value.list();
    if (!list || list->empty()) return false;
    return std::all_of(list->begin(), list->end(), [](const Value& item) { return item.map() != nullptr; });
}

std::string joinPath(const std::string& path, std::string_view key) {
    std::string written;
    appendKey(written, key);
    return path.empty() ? written : path + "." + written;
}

// Writes a table's plain entries, then each table inside it under its own header, so that
// every entry belongs to the header above it.
void appendTable(std::string& out, const Map& map, const std::string& path) {
    for (const auto& [key, value] : map) {
        if (value.isNull() || value.map() || isTableArray(value)) continue;
        appendKey(out, key);
        out += " = ";
        appendInline(out, value);
        out += '\n';
    }
    for (const auto& [key, value] : map) {
        const std::string inner = joinPath(path, key);
        if (const Map* table = value.map()) {
            if (!out.empty()) out += '\n';
            out += "[" + inner + "]\n";
            appendTable(out, *table, inner);
        } else if (isTableArray(value)) {
            for (const Value& item : *value.list()) {
                if (!out.empty()) out += '\n';
                out += "[[" + inner + "]]\n";
                appendTable(out, *item.map(), inner);
            }
        }
    }
}

// The parser itself recurses once per level of a dotted key or table header while it reads,
// before any depth can be checked on the result, so a file of thousands of dotted parts would
// exhaust the stack. A key or header line is at most as deep as its dots outside quotes; a
// value nests at most two such lines deep (a header and a key). Lines far past the limit are
// refused before parsing; the exact limit is checked on the parsed nodes.
bool keysFarTooDeep(std::string_view text) {
    std::size_t dots = 0;
    bool inKey = true;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            dots = 0;
            inKey = true;
            quote = 0;
            continue;
        }
        if (!inKey) continue;
        if (quote != 0) {
            if (c == '\\' && quote == '"') ++i;
            else if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        else if (c == '=' || c == '#') inKey = false;
        else if (c == '.' && ++dots > 2 * static_cast<std::size_t>(kMaxDepth)) return true;
    }
    return false;
}

// The parser's check of a non-ASCII character against Unicode white space reaches undefined
// behaviour for some characters, and malformed files lead it there from strings and comments
// too. zem's configuration (host, token, insecure) is ASCII, so a TOML file with any non-ASCII
// byte, or a control character other than tab and line ends, is refused before parsing.
bool outsidePlainAscii(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x7F || (byte < 0x20 && c != '\t' && c != '\n' && c != '\r');
    });
}

}  // namespace

Result<Map> decodeToml(std::string_view text) {
    if (keysFarTooDeep(text)) return fail("invalid TOML: nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    if (outsidePlainAscii(text)) return fail("invalid TOML: only printable ASCII, tabs and line ends are read");
    try {
        toml::table table = toml::parse(text);
        auto value = fromNode(table, splitLines(text), 0);
        if (!value) return std::unexpected(value.error());
        return std::get<Map>(std::move(value->data));
    } catch (const toml::parse_error& error) {
        return fail(std::string("invalid TOML: ") + std::string(error.description()));
    }
}

Result<std::string> encodeToml(const Map& map) {
    std::string out;
    appendTable(out, map, "");
    return out;
}

}  // namespace zem::config
