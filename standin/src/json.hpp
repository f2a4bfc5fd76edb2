#pragma once
// A small JSON value for the stand-in's data set and its replies: objects keep their keys in
// insertion order, so every reply is written in the order the record defines.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class Json {
public:
    enum class Kind { null, boolean, integer, number, string, array, object };

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool value) : m_kind(Kind::boolean), m_bool(value) {}
    Json(int value) : m_kind(Kind::integer), m_int(value) {}
    Json(std::int64_t value) : m_kind(Kind::integer), m_int(value) {}
    Json(std::uint32_t value) : m_kind(Kind::integer), m_int(value) {}
    Json(double value) : m_kind(Kind::number), m_double(value) {}
    Json(const char* value) : m_kind(Kind::string), m_string(value) {}
    Json(std::string value) : m_kind(Kind::string), m_string(std::move(value)) {}
    Json(std::string_view value) : m_kind(Kind::string), m_string(value) {}

    static Json array();
    static Json object();
    // Builds an array of integers.
    static Json ints(const std::vector<std::int64_t>& values);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::null; }
    bool isBool() const { return m_kind == Kind::boolean; }
    bool isInt() const { return m_kind == Kind::integer; }
    bool isNumber() const { return m_kind == Kind::integer || m_kind == Kind::number; }
    bool isString() const { return m_kind == Kind::string; }
    bool isArray() const { return m_kind == Kind::array; }
    bool isObject() const { return m_kind == Kind::object; }

    bool asBool(bool fallback = false) const { return isBool() ? m_bool : fallback; }
    std::int64_t asInt(std::int64_t fallback = 0) const;
    double asDouble(double fallback = 0) const;
    // Returns the text of a string value, "" for any other kind.
    const std::string& asString() const;

    // Elements of an array (empty for other kinds).
    std::vector<Json>& items() { return m_items; }
    const std::vector<Json>& items() const { return m_items; }
    void push(Json value);

    // Members of an object, in insertion order.
    const std::vector<std::string>& keys() const { return m_keys; }
    bool has(std::string_view key) const { return find(key) != nullptr; }
    const Json* find(std::string_view key) const;
    Json* find(std::string_view key);
    // Returns the member `key`, or null when absent.
    const Json& get(std::string_view key) const;
    // Returns the member `key`, adding it as null when absent (turns null into an object).
    Json& operator[](std::string_view key);
    void erase(std::string_view key);

    bool operator==(const Json& other) const;

    // Writes the value compact, with the usual JSON string escapes.
    std::string dump() const;
    // Writes the value indented by `indent` blanks per level.
    std::string pretty(int indent = 2) const;

    // Parses a complete JSON text; the error names what is wrong.
    static std::expected<Json, std::string> parse(std::string_view text);

private:
    void write(std::string& out, int indent, int depth) const;

    Kind m_kind = Kind::null;
    bool m_bool = false;
    std::int64_t m_int = 0;
    double m_double = 0;
    std::string m_string;
    std::vector<Json> m_items;
    std::vector<std::string> m_keys;
};

// Appends `text` to `out` as a quoted JSON string.
void writeJsonString(std::string& out, std::string_view text);

}  // namespace standin
