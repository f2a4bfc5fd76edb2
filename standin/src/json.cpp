/*
 * Holds a JSON tree in memory and turns it into text and back. Parsing lets simdjson read the
 * text, then copies its tree node by node into Json values that own their data. An object keeps
 * its keys and values in two parallel vectors matched by index, so lookup, insertion, removal and
 * writing depend on the two staying in step. Missing members and text asked of another kind
 * resolve to shared constants, so readers can chain lookups without checking each one. Both output
 * forms run through one recursive writer, where an indent of zero gives the compact form.
 */
#include "json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <simdjson.h>

namespace standin {
namespace {

// These two are handed out by reference from get() and asString(), so they must live as long as
// the program; a local in their place would leave callers with a dangling reference.
const Json kNull;
const std::string kEmpty;

Json fromElement(simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::ARRAY: {
        Json out = Json::array();
        for (auto child : element.get_array()) out.push(fromElement(child));
        return out;
    }
    case element_type::OBJECT: {
        Json out = Json::object();
        // A key that occurs twice finds its existing slot here, so the last value wins but keeps
        // the first position: {"a":1,"b":2,"a":3} becomes a=3, b=2.
        for (auto field : element.get_object()) out[std::string(field.key)] = fromElement(field.value);
        return out;
    }
    case element_type::INT64: return Json(std::int64_t(element.get_int64()));
    // simdjson reports this type for integers too large for int64. They become doubles and may be
    // rounded: 18446744073709551615 turns into 18446744073709551616.
    case element_type::UINT64: return Json(double(std::uint64_t(element.get_uint64())));
    case element_type::DOUBLE: return Json(double(element.get_double()));
    case element_type::STRING: return Json(std::string_view(element.get_string()));
    case element_type::BOOL: return Json(bool(element.get_bool()));
    case element_type::NULL_VALUE: return Json();
    }
    return Json();
}

void newline(std::string& out, int indent, int depth) {
    // With no indent not even the line break is written, which keeps dump() on one line. With
    // indent 2 and depth 3 the new line starts with six blanks.
    if (indent <= 0) return;
    out += '\n';
    out.append(std::size_t(indent * depth), ' ');
}

}  // namespace

Json Json::array() {
    Json j;
    j.m_kind = Kind::array;
    return j;
}

Json Json::object() {
    Json j;
    j.m_kind = Kind::object;
    return j;
}

Json Json::ints(const std::vector<std::int64_t>& values) {
    Json out = array();
    for (auto v : values) out.push(Json(v));
    return out;
}

std::int64_t Json::asInt(std::int64_t fallback) const {
    if (m_kind == Kind::integer) return m_int;
    // The cast cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN and infinity have no
    // integer value and take the fallback.
    if (m_kind == Kind::number && std::isfinite(m_double)) return std::int64_t(m_double);
    return fallback;
}

double Json::asDouble(double fallback) const {
    if (m_kind == Kind::integer) return double(m_int);
    if (m_kind == Kind::number) return m_double;
    return fallback;
}

const std::string& Json::asString() const { return m_kind == Kind::string ? m_string : kEmpty; }

void Json::push(Json value) {
    // A null value becomes an array on its first push. Other kinds keep their kind, so call this
    // on an array or null: in an object it would add an item without a key.
    if (m_kind == Kind::null) m_kind = Kind::array;
    m_items.push_back(std::move(value));
}

const Json* Json::find(std::string_view key) const {
    if (m_kind != Kind::object) return nullptr;
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key) return &m_items[i];
    return nullptr;
}

Json* Json::find(std::string_view key) {
    // Dropping const is legal because this overload runs on a non-const object. The pointer leads
    // into m_items, so adding or erasing a member can invalidate it.
    return const_cast<Json*>(static_cast<const Json*>(this)->find(key));
}

const Json& Json::get(std::string_view key) const {
    const Json* found = find(key);
    return found ? *found : kNull;
}

Json& Json::operator[](std::string_view key) {
    if (m_kind == Kind::null) m_kind = Kind::object;
    if (Json* found = find(key)) return *found;
    // Key and value are appended together to keep the indexes paired. The returned reference holds
    // only until the next member is added, as the vector may move its items.
    m_keys.emplace_back(key);
    m_items.emplace_back();
    return m_items.back();
}

void Json::erase(std::string_view key) {
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] != key) continue;
        m_keys.erase(m_keys.begin() + std::ptrdiff_t(i));
        m_items.erase(m_items.begin() + std::ptrdiff_t(i));
        // Keys are unique because operator[] looks before it adds, so one removal is enough. An
        // absent key changes nothing.
        return;
    }
}

bool Json::operator==(const Json& other) const {
    // Integers and doubles compare by value, so 1 equals 1.0 although their kinds differ. This has
    // to come before the kind check, which would reject the pair.
    if (isNumber() && other.isNumber()) return asDouble() == other.asDouble();
    if (m_kind != other.m_kind) return false;
    switch (m_kind) {
    case Kind::null: return true;
    case Kind::boolean: return m_bool == other.m_bool;
    case Kind::string: return m_string == other.m_string;
    case Kind::array: return m_items == other.m_items;
    case Kind::object: {
        // Member order doesn't matter. As keys are unique, equal counts plus finding each of our
        // keys on the other side rule out extra members there.
        if (m_keys.size() != other.m_keys.size()) return false;
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            const Json* theirs = other.find(m_keys[i]);
            if (!theirs || !(*theirs == m_items[i])) return false;
        }
        return true;
    }
    default: return false;
    }
}

void writeJsonString(std::string& out, std::string_view text) {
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
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void Json::write(std::string& out, int indent, int depth) const {
    switch (m_kind) {
    case Kind::null: out += "null"; break;
    case Kind::boolean: out += m_bool ? "true" : "false"; break;
    case Kind::integer: out += std::to_string(m_int); break;
    case Kind::number: {
        // JSON has no notation for NaN or infinity, so they are written as null.
        if (!std::isfinite(m_double)) {
            out += "null";
            break;
        }
        char buf[64];
        // Gives the shortest text that reads back as the same double, independent of the locale. A
        // whole number gets no fraction: 2.0 is written as 2 and parses back as an integer, which
        // operator== still treats as equal.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, m_double);
        out.append(buf, end);
        break;
    }
    case Kind::string: writeJsonString(out, m_string); break;
    case Kind::array:
        if (m_items.empty()) {
            out += "[]";
            break;
        }
        out += '[';
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (i) out += ',';
            newline(out, indent, depth + 1);
            m_items[i].write(out, indent, depth + 1);
        }
        newline(out, indent, depth);
        out += ']';
        break;
    case Kind::object:
        if (m_keys.empty()) {
            out += "{}";
            break;
        }
        out += '{';
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            if (i) out += ',';
            newline(out, indent, depth + 1);
            writeJsonString(out, m_keys[i]);
            out += indent > 0 ? ": " : ":";
            m_items[i].write(out, indent, depth + 1);
        }
        newline(out, indent, depth);
        out += '}';
        break;
    }
}

std::string Json::dump() const {
    std::string out;
    write(out, 0, 0);
    return out;
}

std::string Json::pretty(int indent) const {
    std::string out;
    write(out, indent, 0);
    return out;
}

std::expected<Json, std::string> Json::parse(std::string_view text) {
    simdjson::dom::parser parser;
    simdjson::padded_string padded(text);
    simdjson::dom::element root;
    if (auto error = parser.parse(padded).get(root)) return std::unexpected(std::string(simdjson::error_message(error)));
    // The simdjson elements point into memory owned by the local parser, so the tree must be
    // copied out before this function returns.
    return fromElement(root);
}

}  // namespace standin
