#pragma once
// Field tables: how a record names its members in JSON. Each record is followed by a
// function `fieldTable(json::Tag<Record>)` returning `Fields{...}` of `field(...)` and
// `embed<Base>()` entries in declaration order; the codec walks these tables.

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

namespace zem::json {

// Selects a record's field table through argument-dependent lookup.
template <class T>
struct Tag {};

// Chooses whether a field is left out of the output when it holds its empty value.
enum class Omit { never, whenEmpty };

// One member under its JSON key.
template <class C, class M>
struct Field {
    std::string_view key;
    M C::*member;
    Omit omit = Omit::never;
};

// The members of base record `B`, written at this place in the same JSON object.
template <class B>
struct Embed {
    using Base = B;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view key, M C::*member, Omit omit = Omit::never) {
    return {key, member, omit};
}

template <class B>
constexpr Embed<B> embed() {
    return {};
}

namespace detail {

template <std::size_t I, class E>
struct FieldSlot {
    E entry;
};

template <class Indices, class... E>
struct FieldSlots;

template <std::size_t... I, class... E>
struct FieldSlots<std::index_sequence<I...>, E...> : FieldSlot<I, E>... {
    constexpr explicit FieldSlots(const E&... entries) : FieldSlot<I, E>{entries}... {}

    // Calls `visit(entry)` for each entry in order until a call returns true; returns whether one did.
    template <class F>
    constexpr bool any(F&& visit) const {
        return (visit(static_cast<const FieldSlot<I, E>&>(*this).entry) || ...);
    }
};

}  // namespace detail

// The entries of a field table in order. Kept this plain on purpose: every file that includes a
// records header builds each of its tables, and a general tuple costs far more to compile.
template <class... E>
struct Fields : detail::FieldSlots<std::index_sequence_for<E...>, E...> {
    static constexpr std::size_t size = sizeof...(E);
    constexpr Fields(const E&... entries) : detail::FieldSlots<std::index_sequence_for<E...>, E...>(entries...) {}
};
template <class... E>
Fields(E...) -> Fields<E...>;

// Holds for types that have a field table.
template <class T>
concept Record = std::is_class_v<T> && requires { fieldTable(Tag<T>{}); };

namespace detail {

template <class E>
struct IsEmbed : std::false_type {};
template <class B>
struct IsEmbed<Embed<B>> : std::true_type {};

// Calls `visit(key, member, omit)` for each field of `rec`, embedded records flattened, in
// table order, until a call returns true; returns whether one did.
template <Record T, class R, class F>
bool visitFields(R& rec, F&& visit) {
    static constexpr auto kTable = fieldTable(Tag<T>{});
    return kTable.any([&](const auto& e) -> bool {
        using E = std::remove_cvref_t<decltype(e)>;
        if constexpr (IsEmbed<E>::value) {
            using B = typename E::Base;
            static_assert(std::is_base_of_v<B, T>, "an embedded record must be a base of its record");
            return visitFields<B>(static_cast<std::conditional_t<std::is_const_v<R>, const B&, B&>>(rec), visit);
        } else {
            return visit(e.key, rec.*(e.member), e.omit);
        }
    });
}

// Counts the table entries of `T`, an embedded record counting as one.
template <Record T>
constexpr std::size_t tableSize() {
    return decltype(fieldTable(Tag<T>{}))::size;
}

// Converts to any type; counts the members an aggregate can be initialized with.
struct AnyInit {
    template <class U>
    operator U() const;
};

template <class T, std::size_t... I>
constexpr bool initializableWith(std::index_sequence<I...>) {
    return requires { T{(static_cast<void>(I), AnyInit{})...}; };
}

// Counts the members (and bases) of aggregate `T`.
template <class T, std::size_t N = 0>
constexpr std::size_t memberCount() {
    if constexpr (!initializableWith<T>(std::make_index_sequence<N + 1>{})) {
        return N;
    } else {
        return memberCount<T, N + 1>();
    }
}

template <Record T>
constexpr void collectKeys(std::string_view* keys, std::size_t capacity, std::size_t& count);

template <class E>
constexpr void collectKey(const E& entry, std::string_view* keys, std::size_t capacity, std::size_t& count) {
    if constexpr (IsEmbed<E>::value) {
        collectKeys<typename E::Base>(keys, capacity, count);
    } else {
        if (count < capacity) keys[count] = entry.key;
        ++count;
    }
}

template <Record T>
constexpr void collectKeys(std::string_view* keys, std::size_t capacity, std::size_t& count) {
    constexpr auto kTable = fieldTable(Tag<T>{});
    kTable.any([&](const auto& entry) {
        collectKey(entry, keys, capacity, count);
        return false;
    });
}

// The keys of `T`, embedded records flattened, in table order (the order visitFields takes).
template <Record T>
constexpr auto fieldKeys() {
    constexpr std::size_t kCount = [] {
        std::size_t count = 0;
        collectKeys<T>(nullptr, 0, count);
        return count;
    }();
    std::array<std::string_view, kCount> keys{};
    std::size_t count = 0;
    collectKeys<T>(keys.data(), kCount, count);
    return keys;
}

// Tells whether the keys of `T`, embedded records flattened, differ also when ASCII letter
// case is ignored, so that the case-insensitive match can never reach a second member.
template <Record T>
constexpr bool keysAreDistinct() {
    const auto keys = fieldKeys<T>();
    const std::size_t count = keys.size();
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < count; ++i) {
        if (keys[i].empty()) return false;
        for (std::size_t j = i + 1; j < count; ++j) {
            if (keys[i].size() != keys[j].size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < keys[i].size() && same; ++k) same = lower(keys[i][k]) == lower(keys[j][k]);
            if (same) return false;
        }
    }
    return true;
}

// Tells whether every key of `T`, embedded records flattened, is written as it is in every
// escaping mode: printable ASCII but '"', '\\', '<', '>' and '&'.
template <Record T>
constexpr bool keysArePlain() {
    for (const std::string_view key : fieldKeys<T>()) {
        for (const char c : key) {
            if (c < 0x20 || c > 0x7E || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&') return false;
        }
    }
    return true;
}

// Set to true for a record whose keys may differ in letter case alone (a test of the exact
// match does); every API record keeps its keys distinct.
template <class T>
inline constexpr bool kKeysMayFoldTogether = false;

// Tells whether the table of `T` has one entry per member (an embedded record being one
// base), so that no member is left out of decoding and printing.
template <Record T>
constexpr bool tableCoversMembers() {
    return tableSize<T>() == memberCount<T>();
}

}  // namespace detail

}  // namespace zem::json
