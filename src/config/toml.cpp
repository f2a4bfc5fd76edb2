// TOML configuration files, read and written through toml++.

#include <toml++/toml.h>

#include <algorithm>
#include <sstream>

#include "config/codec.hpp"

namespace zem::config {
namespace {

// Converts a parsed node; a dotted table header nests without any bound of the parser's
// own, so the depth is bounded here.
Result<Value> fromNode(const toml::node& node, int depth) {
    if (depth > kMaxDepth) return fail("invalid TOML: nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    if (const auto* table = node.as_table()) {
        Map map;
        for (const auto& [key, item] : *table) {
            auto value = fromNode(item, depth + 1);
            if (!value) return value;
            map[std::string(key.str())] = std::move(*value);
        }
        return Value(std::move(map));
    }
    if (const auto* array = node.as_array()) {
        List list;
        for (const auto& item : *array) {
            auto value = fromNode(item, depth + 1);
            if (!value) return value;
            list.push_back(std::move(*value));
        }
        return Value(std::move(list));
    }
    if (const auto* text = node.as_string()) return Value(text->get());
    if (const auto* number = node.as_integer()) return Value(number->get());
    if (const auto* real = node.as_floating_point()) return Value(real->get());
    if (const auto* flag = node.as_boolean()) return Value(flag->get());
    // Dates and times keep their TOML text form.
    std::ostringstream text;
    node.visit([&](const auto& leaf) { text << leaf; });
    return Value(text.str());
}

void appendTo(toml::array& array, const Value& value);

toml::table toTable(const Map& map) {
    toml::table table;
    for (const auto& [key, value] : map) {
        if (value.isNull()) continue;  // TOML has no null
        if (const std::string* text = value.text()) table.insert(key, *text);
        else if (const bool* flag = std::get_if<bool>(&value.data)) table.insert(key, *flag);
        else if (const auto* number = std::get_if<std::int64_t>(&value.data)) table.insert(key, *number);
        else if (const double* real = std::get_if<double>(&value.data)) table.insert(key, *real);
        else if (const Map* inner = value.map()) table.insert(key, toTable(*inner));
        else if (const List* list = value.list()) {
            toml::array array;
            for (const Value& item : *list) appendTo(array, item);
            table.insert(key, std::move(array));
        }
    }
    return table;
}

void appendTo(toml::array& array, const Value& value) {
    if (value.isNull()) return;
    if (const std::string* text = value.text()) array.push_back(*text);
    else if (const bool* flag = std::get_if<bool>(&value.data)) array.push_back(*flag);
    else if (const auto* number = std::get_if<std::int64_t>(&value.data)) array.push_back(*number);
    else if (const double* real = std::get_if<double>(&value.data)) array.push_back(*real);
    else if (const Map* inner = value.map()) array.push_back(toTable(*inner));
    else if (const List* list = value.list()) {
        toml::array nested;
        for (const Value& item : *list) appendTo(nested, item);
        array.push_back(std::move(nested));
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
        auto value = fromNode(table, 0);
        if (!value) return std::unexpected(value.error());
        return std::get<Map>(std::move(value->data));
    } catch (const toml::parse_error& error) {
        return fail(std::string("invalid TOML: ") + std::string(error.description()));
    }
}

Result<std::string> encodeToml(const Map& map) {
    toml::table table = toTable(map);
    std::ostringstream out;
    out << toml::toml_formatter(table, toml::format_flags::indentation);
    std::string text = out.str();
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

}  // namespace zem::config
