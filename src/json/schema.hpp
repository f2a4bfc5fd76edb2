#pragma once
// What a printed value looks like, read from the same field tables the decoder and the
// encoder walk: the key tree that output options check their names against, and the JSON
// Schema (draft 2020-12) of a command's output.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/fields.hpp"
#include "json/types.hpp"
#include "json/value.hpp"

namespace zem::json {

struct FieldInfo;

// The shape of one printed value.
struct TypeInfo {
    enum class Kind { any, boolean, integer, number, string, object, array, map };

    Kind kind = Kind::any;
    // The value may also be null (an absent list, an invalid nullable value).
    bool nullable = false;
    // The range of an integer, from its C++ type.
    std::int64_t minimum = 0;
    std::uint64_t maximum = 0;
    // "date-time" for time stamps.
    std::string_view format;
    // The members of an object, in printed order.
    std::vector<FieldInfo> fields;
    // The elements of an array, the values of a map.
    std::shared_ptr<const TypeInfo> element;
};

// One member of a record as printed.
struct FieldInfo {
    std::string_view key;
    TypeInfo type;
    // Printed in every record; false for a member left out when empty.
    bool required = true;
};

// The key of a record's member, dotted for members of nested records (`steps.name`), and the
// words that describe its value ("string or null").
struct FieldName {
    std::string name;
    std::string typeWords;
};

namespace detail {

template <class T>
struct Describe;

template <class I>
TypeInfo describeInteger() {
    TypeInfo t;
    t.kind = TypeInfo::Kind::integer;
    t.minimum = static_cast<std::int64_t>(std::numeric_limits<I>::min());
    t.maximum = static_cast<std::uint64_t>(std::numeric_limits<I>::max());
    return t;
}

inline TypeInfo describeKind(TypeInfo::Kind kind, bool nullable = false, std::string_view format = {}) {
    TypeInfo t;
    t.kind = kind;
    t.nullable = nullable;
    t.format = format;
    return t;
}

// clang-format off
template <> struct Describe<bool>             { static TypeInfo get() { return describeKind(TypeInfo::Kind::boolean); } };
template <> struct Describe<std::int32_t>     { static TypeInfo get() { return describeInteger<std::int32_t>(); } };
template <> struct Describe<std::uint32_t>    { static TypeInfo get() { return describeInteger<std::uint32_t>(); } };
template <> struct Describe<std::int64_t>     { static TypeInfo get() { return describeInteger<std::int64_t>(); } };
template <> struct Describe<std::uint64_t>    { static TypeInfo get() { return describeInteger<std::uint64_t>(); } };
template <> struct Describe<double>           { static TypeInfo get() { return describeKind(TypeInfo::Kind::number); } };
template <> struct Describe<std::string>      { static TypeInfo get() { return describeKind(TypeInfo::Kind::string); } };
template <> struct Describe<JSONNullString>   { static TypeInfo get() { return describeKind(TypeInfo::Kind::string, true); } };
template <> struct Describe<JSONNullObject>   { static TypeInfo get() { return describeKind(TypeInfo::Kind::any, true); } };
template <> struct Describe<JSONNullTime>     { static TypeInfo get() { return describeKind(TypeInfo::Kind::string, true, "date-time"); } };
template <> struct Describe<CustomTimeFormat> { static TypeInfo get() { return describeKind(TypeInfo::Kind::string, false, "date-time"); } };
template <> struct Describe<Value>            { static TypeInfo get() { return describeKind(TypeInfo::Kind::any, true); } };
// clang-format on

template <>
struct Describe<JSONNullInt64> {
    static TypeInfo get() {
        TypeInfo t = describeInteger<std::int64_t>();
        t.nullable = true;
        return t;
    }
};

template <class T>
struct Describe<std::optional<T>> {
    static TypeInfo get() {
        TypeInfo t = Describe<T>::get();
        t.nullable = true;
        return t;
    }
};

template <class T>
struct Describe<std::vector<T>> {
    static TypeInfo get() {
        TypeInfo t = describeKind(TypeInfo::Kind::array);
        t.element = std::make_shared<const TypeInfo>(Describe<T>::get());
        return t;
    }
};

template <class V>
struct Describe<std::map<std::string, V>> {
    static TypeInfo get() {
        TypeInfo t = describeKind(TypeInfo::Kind::map);
        t.element = std::make_shared<const TypeInfo>(Describe<V>::get());
        return t;
    }
};

template <Record T>
struct Describe<T> {
    static TypeInfo get() {
        TypeInfo t = describeKind(TypeInfo::Kind::object);
        const T sample{};
        visitFields<T>(sample, [&](std::string_view key, const auto& member, Omit omit) {
            t.fields.push_back({key, Describe<std::remove_cvref_t<decltype(member)>>::get(), omit == Omit::never});
            return false;
        });
        return t;
    }
};

}  // namespace detail

// Describes how a value of type `T` prints.
template <class T>
TypeInfo describe() {
    return detail::Describe<T>::get();
}

// Returns the record a value of `type` prints: the object itself, or the element of a list of
// objects; null when it prints no record.
const TypeInfo* printedRecord(const TypeInfo& type);

// Returns the words that describe a value of `type`: "integer", "string or null", "date-time",
// "list of object or null", ...
std::string typeWords(const TypeInfo& type);

// Lists the names `--fields` accepts for `record`, in printed order: each member's key, and
// after a member that holds a record or a list of records the dotted names inside it.
std::vector<FieldName> fieldNames(const TypeInfo& record);

// Writes the JSON Schema (draft 2020-12) of a value of `type`, indented by two blanks, with
// `title` naming it: each object lists `required` and then `properties` in printed order and
// admits no other member; integers carry the range of their type, time stamps
// `"format": "date-time"`, nullable values the type "null" beside their own.
std::string schemaText(const TypeInfo& type, std::string_view title);

}  // namespace zem::json
