#pragma once
// A record's printed key tree, read from its field table, and the declarations a leaf makes
// of what it prints (`cmd.prints = json::prints<records::unit>()`).

#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cli/prints.hpp"
#include "json/fields.hpp"
#include "json/types.hpp"
#include "json/value.hpp"

namespace zem::json {

// Returns the unqualified name of `T` ("unit" for zem::records::unit).
template <class T>
constexpr std::string_view typeName() {
    std::string_view f = __PRETTY_FUNCTION__;
    const auto start = f.find("T = ") + 4;
    f = f.substr(start, f.find_first_of(";]", start) - start);
    const auto scoped = f.substr(0, f.find('<')).rfind("::");
    return scoped == std::string_view::npos ? f : f.substr(scoped + 2);
}

template <Record T>
std::span<const cli::PrintedKey> printedKeys();

template <Record T>
constexpr cli::PrintedRecord printedRecord() {
    return {typeName<T>(), &printedKeys<T>};
}

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class V>
struct IsMap<std::map<std::string, V>> : std::true_type {};

// Holds for `List<T>`, an optional vector.
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::optional<std::vector<T>>> : std::true_type {};

// Describes a member of type `M` printed under `name`.
template <class M>
constexpr cli::PrintedKey describeMember(std::string_view name) {
    cli::PrintedKey key{name};
    if constexpr (IsOptional<M>::value) {
        key = describeMember<typename M::value_type>(name);
        key.nullable = true;
    } else if constexpr (IsVector<M>::value) {
        key = describeMember<typename M::value_type>(name);
        key.list = true;
    } else if constexpr (IsMap<M>::value) {
        key.kind = cli::ValueKind::map;
    } else if constexpr (std::is_same_v<M, bool>) {
        key.kind = cli::ValueKind::boolean;
    } else if constexpr (std::is_integral_v<M>) {
        key.kind = cli::ValueKind::integer;
        key.minimum = static_cast<std::int64_t>(std::numeric_limits<M>::min());
        key.maximum = static_cast<std::uint64_t>(std::numeric_limits<M>::max());
    } else if constexpr (std::is_floating_point_v<M>) {
        key.kind = cli::ValueKind::number;
    } else if constexpr (std::is_same_v<M, std::string>) {
        key.kind = cli::ValueKind::text;
    } else if constexpr (std::is_same_v<M, JSONNullString>) {
        key.kind = cli::ValueKind::text;
        key.nullable = true;
    } else if constexpr (std::is_same_v<M, JSONNullInt64>) {
        key = describeMember<std::int64_t>(name);
        key.nullable = true;
    } else if constexpr (std::is_same_v<M, JSONNullTime>) {
        key.kind = cli::ValueKind::time;
        key.nullable = true;
    } else if constexpr (std::is_same_v<M, CustomTimeFormat> || std::is_same_v<M, Timestamp>) {
        key.kind = cli::ValueKind::time;
    } else if constexpr (std::is_same_v<M, JSONNullObject>) {
        key.kind = cli::ValueKind::any;
        key.nullable = true;
    } else if constexpr (std::is_same_v<M, Value>) {
        key.kind = cli::ValueKind::any;
    } else if constexpr (Record<M>) {
        key.kind = cli::ValueKind::record;
        key.record = printedRecord<M>();
    } else {
        static_assert(!sizeof(M), "a printed member of a type the output cannot describe");
    }
    return key;
}

}  // namespace detail

// The keys of record `T` in printed order (embedded records flattened).
template <Record T>
std::span<const cli::PrintedKey> printedKeys() {
    static const std::vector<cli::PrintedKey> keys = [] {
        std::vector<cli::PrintedKey> out;
        static const T sample{};
        detail::visitFields<T>(sample, [&](std::string_view key, const auto& member, Omit omit) {
            out.push_back(detail::describeMember<std::remove_cvref_t<decltype(member)>>(key));
            out.back().omittedWhenEmpty = omit == Omit::whenEmpty;
            return false;
        });
        return out;
    }();
    return keys;
}

// Declarations of what a leaf prints: one record `T`, or a `List<T>` of records.
template <class T>
cli::Prints prints() {
    if constexpr (detail::IsList<T>::value) {
        return {cli::PrintsKind::list, printedRecord<typename T::value_type::value_type>()};
    } else if constexpr (detail::IsVector<T>::value) {
        return {cli::PrintsKind::list, printedRecord<typename T::value_type>()};
    } else {
        return {cli::PrintsKind::record, printedRecord<T>()};
    }
}
// A leaf that prints record `T`, or record `Other` when `printsOther` says so for a run.
template <class T, class Other>
cli::Prints printsEither(std::function<bool(const cli::Command&)> printsOther) {
    cli::Prints prints = json::prints<T>();
    prints.other = json::prints<Other>().record;
    prints.printsOther = std::move(printsOther);
    return prints;
}
// JSON the command builds or passes on as it is.
inline cli::Prints printsRaw() { return {cli::PrintsKind::raw, {}}; }
// A local file written, nothing printed.
inline cli::Prints printsFile() { return {cli::PrintsKind::file, {}}; }
// Nothing printed on success.
inline cli::Prints printsNothing() { return {cli::PrintsKind::nothing, {}}; }

}  // namespace zem::json
