/*
 * Orders, converts, searches and reshapes the configuration tree. Searches rely on the map's
 * KeyLess order, so they ignore ASCII letter case. Lookup and flattening hand out pointers into
 * the caller's map instead of copies, so that map must outlive them, while lower-casing builds a
 * new tree.
 */
#include "config/value.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "util/strings.hpp"

namespace zem::config {

// Keys that differ only in ASCII case are equivalent, so a map holds just one of "Host" and
// "host"; a prefix sorts before the longer key.
bool KeyLess::operator()(std::string_view a, std::string_view b) const {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = lower(a[i]), y = lower(b[i]);
        // Compared as unsigned, so bytes above 0x7F sort after ASCII whether or not char is
        // signed.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

std::string formatDouble(double number) {
    // Fixed notation can be long: -5e-324 takes 327 characters and 1e308 takes 309, so a much
    // smaller buffer would give an empty result.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    if (ec != std::errc()) return {};
    return std::string(buffer, end);
}

std::string textForm(const Value& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(bool flag) const { return flag ? "true" : "false"; }
        std::string operator()(std::int64_t number) const { return std::to_string(number); }
        std::string operator()(double number) const { return formatDouble(number); }
        std::string operator()(const List&) const { return {}; }
        std::string operator()(const Map&) const { return {}; }
    };
    return std::visit(Visitor{}, value.data);
}

bool boolForm(const Value& value) {
    if (const bool* flag = std::get_if<bool>(&value.data)) return *flag;
    if (const auto* number = std::get_if<std::int64_t>(&value.data)) return *number != 0;
    if (const double* number = std::get_if<double>(&value.data)) return *number != 0.0;
    if (const std::string* text = value.text()) return parseBool(*text).value_or(false);
    return false;
}

namespace {

// For "a.b.c" this tries the key "a.b.c", then "a.b" holding "c", then "a" holding "b.c" or "b". A
// prefix that leads nowhere or to a non-map falls through to the next shorter one.
const Value* lookupParts(const Map& map, const std::vector<std::string>& parts, std::size_t start) {
    for (std::size_t end = parts.size(); end > start; --end) {
        std::string key = parts[start];
        for (std::size_t i = start + 1; i < end; ++i) key += "." + parts[i];
        auto it = map.find(key);
        if (it == map.end()) continue;
        if (end == parts.size()) return &it->second;
        if (const Map* inner = it->second.map())
            if (const Value* found = lookupParts(*inner, parts, end)) return found;
    }
    return nullptr;
}

// Walks `map` depth first with one key buffer that grows and shrinks along the way, so that
// each leaf costs only the copy of its own key.
void flattenInto(const Map& map, std::string& key, std::string_view separator,
                 std::vector<std::pair<std::string, const Value*>>& out) {
    // Length of the parent's key; zero means the top level, where no separator is added.
    const std::size_t base = key.size();
    for (const auto& [name, value] : map) {
        if (base != 0) key += separator;
        key += name;
        if (const Map* inner = value.map())
            flattenInto(*inner, key, separator, out);
        else
            out.emplace_back(key, &value);
        // Cuts the buffer back to the parent's key before the next sibling is appended.
        key.resize(base);
    }
}

// Lists are rebuilt item by item so that maps inside them are lower-cased too; a scalar is copied
// whole, keeping its source text.
Value lowerCaseValue(const Value& value) {
    if (const Map* map = value.map()) return lowerCaseKeys(*map);
    if (const List* list = value.list()) {
        List out;
        out.reserve(list->size());
        for (const Value& item : *list) out.push_back(lowerCaseValue(item));
        return out;
    }
    return value;
}

}  // namespace

const Value* lookup(const Map& map, std::string_view key) {
    return lookupParts(map, split(key, '.'), 0);
}

Value* lookup(Map& map, std::string_view key) {
    // The cast only removes the const added here, as the caller's map is mutable.
    return const_cast<Value*>(lookup(std::as_const(map), key));
}

std::vector<std::pair<std::string, const Value*>> flatten(const Map& map, std::string_view separator) {
    std::vector<std::pair<std::string, const Value*>> out;
    std::string key;
    flattenInto(map, key, separator, out);
    return out;
}

Result<void> insertPath(Map& map, std::string_view key, Value value) {
    std::vector<std::string> parts = split(key, '.');
    // Checked before the first level is created, so a refused key leaves the map untouched.
    if (parts.size() > static_cast<std::size_t>(kMaxDepth))
        return fail("the key has more than " + std::to_string(kMaxDepth) + " levels");
    Map* level = &map;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        Value& slot = (*level)[parts[i]];
        // Covers both a slot just created as null and an existing scalar or list, whose old
        // content and source text are dropped.
        if (!slot.map()) slot = Map{};
        level = std::get_if<Map>(&slot.data);
    }
    (*level)[parts.back()] = std::move(value);
    return {};
}

Map lowerCaseKeys(const Map& map) {
    Map out;
    for (const auto& [key, value] : map) {
        out.erase(key);
        out.emplace(toLower(key), lowerCaseValue(value));
    }
    return out;
}

}  // namespace zem::config
