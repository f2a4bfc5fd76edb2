#pragma once
// Decoding JSON into typed values and encoding them back: records through their field
// tables, lists, maps, generic values, nullable values and time stamps.
//
// Decoding policy, the same for every record: keys match a field's JSON key exactly,
// else ignoring ASCII letter case; unknown keys are skipped; null leaves a plain field
// unchanged, makes a list or map absent and a nullable value invalid; numbers must fit
// the field's type exactly (no fraction or exponent for integers, no sign for unsigned).
// A syntax error anywhere in the document is reported before any error of a value.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/fields.hpp"
#include "json/reader.hpp"
#include "json/types.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "util/error.hpp"
#include "util/strings.hpp"
#include "util/try.hpp"

namespace zem::json {

namespace detail {

// Where a value sits in the document, kept on the stack and spelled out only for errors.
struct Path {
    const Path* parent = nullptr;
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;
};

// Spells out `path` as "items[2].id"; the document itself is the empty text.
std::string describePath(const Path& path);

// Passes over the value at the reader and reports it as not fitting `typeName`.
std::unexpected<Error> mismatch(Reader& r, const Path& path, std::string_view typeName, std::string_view reason = {});

Result<void> decodeValue(Reader& r, bool& out, const Path& path);
Result<void> decodeValue(Reader& r, std::int32_t& out, const Path& path);
Result<void> decodeValue(Reader& r, std::uint32_t& out, const Path& path);
Result<void> decodeValue(Reader& r, std::int64_t& out, const Path& path);
Result<void> decodeValue(Reader& r, std::uint64_t& out, const Path& path);
Result<void> decodeValue(Reader& r, double& out, const Path& path);
Result<void> decodeValue(Reader& r, std::string& out, const Path& path);
Result<void> decodeValue(Reader& r, JSONNullString& out, const Path& path);
Result<void> decodeValue(Reader& r, JSONNullInt64& out, const Path& path);
Result<void> decodeValue(Reader& r, JSONNullObject& out, const Path& path);
Result<void> decodeValue(Reader& r, ReceivedValue& out, const Path& path);
Result<void> decodeValue(Reader& r, JSONNullTime& out, const Path& path);
Result<void> decodeValue(Reader& r, CustomTimeFormat& out, const Path& path);
Result<void> decodeValue(Reader& r, Value& out, const Path& path);
template <class T>
Result<void> decodeValue(Reader& r, std::optional<T>& out, const Path& path);
template <class T>
Result<void> decodeValue(Reader& r, std::vector<T>& out, const Path& path);
template <class V>
Result<void> decodeValue(Reader& r, std::map<std::string, V>& out, const Path& path);
template <Record T>
Result<void> decodeValue(Reader& r, T& out, const Path& path);

Result<void> encodeValue(Writer& w, bool v);
Result<void> encodeValue(Writer& w, std::int32_t v);
Result<void> encodeValue(Writer& w, std::uint32_t v);
Result<void> encodeValue(Writer& w, std::int64_t v);
Result<void> encodeValue(Writer& w, std::uint64_t v);
Result<void> encodeValue(Writer& w, double v);
Result<void> encodeValue(Writer& w, const std::string& v);
Result<void> encodeValue(Writer& w, const JSONNullString& v);
Result<void> encodeValue(Writer& w, const JSONNullInt64& v);
Result<void> encodeValue(Writer& w, const JSONNullObject& v);
Result<void> encodeValue(Writer& w, const ReceivedValue& v);
Result<void> encodeValue(Writer& w, const JSONNullTime& v);
Result<void> encodeValue(Writer& w, const CustomTimeFormat& v);
Result<void> encodeValue(Writer& w, const Value& v);
template <class T>
Result<void> encodeValue(Writer& w, const std::optional<T>& v);
template <class T>
Result<void> encodeValue(Writer& w, const std::vector<T>& v);
template <class V>
Result<void> encodeValue(Writer& w, const std::map<std::string, V>& v);
template <Record T>
Result<void> encodeValue(Writer& w, const T& v);

template <class T>
Result<void> decodeValue(Reader& r, std::optional<T>& out, const Path& path) {
    if (r.peek() == Reader::Kind::null) {
        out.reset();
        return r.readNull();
    }
    if (!out) out.emplace();
    return decodeValue(r, *out, path);
}

template <class T>
Result<void> decodeValue(Reader& r, std::vector<T>& out, const Path& path) {
    const Reader::Kind kind = r.peek();
    if (kind == Reader::Kind::null) {
        out.clear();
        return r.readNull();
    }
    if (kind != Reader::Kind::array) return mismatch(r, path, "list");
    if (auto begun = r.beginArray(); !begun) return begun;
    std::size_t count = 0;
    while (true) {
        const auto more = r.nextElement();
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
        const Path element{&path, {}, count, true};
        // Decodes into the element already there, as a repeated key does for a record.
        if (count == out.size()) out.emplace_back();
        if (auto decoded = decodeValue(r, out[count], element); !decoded) return decoded;
        ++count;
    }
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(count), out.end());
    return {};
}

template <class V>
Result<void> decodeValue(Reader& r, std::map<std::string, V>& out, const Path& path) {
    const Reader::Kind kind = r.peek();
    if (kind == Reader::Kind::null) {
        out.clear();
        return r.readNull();
    }
    if (kind != Reader::Kind::object) return mismatch(r, path, "map");
    if (auto begun = r.beginObject(); !begun) return begun;
    std::string key;
    while (true) {
        const auto more = r.nextMember(key);
        if (!more) return std::unexpected(more.error());
        if (!*more) return {};
        V element{};
        const Path member{&path, key};
        if (auto decoded = decodeValue(r, element, member); !decoded) return decoded;
        out[key] = std::move(element);
    }
}

// Tells whether `a` and `b` hold the same bytes; keys are short, and comparing them a word at
// a time in place is quicker than a call.
inline bool sameBytes(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    const auto word = [](const char* at) {
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (word(p + i) != word(q + i)) return false;
        }
        return word(p + n - 8) == word(q + n - 8);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != q[i]) return false;
    }
    return true;
}

// Returns the index of the key in `keys` that is `key` exactly, else the first that is `key`
// ignoring ASCII letter case, else the size of `keys`; the exact match is tried at `first` before
// the others (keys are distinct, so the order of that search does not matter).
template <std::size_t N>
std::size_t findField(const std::array<std::string_view, N>& keys, std::string_view key, std::size_t first) {
    if (first < N && sameBytes(keys[first], key)) return first;
    for (std::size_t i = 0; i < N; ++i) {
        if (sameBytes(keys[i], key)) return i;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (equalsIgnoreCase(keys[i], key)) return i;
    }
    return N;
}

// Decodes the object at the reader into record `out`: each key is matched to a field (exactly,
// else ignoring letter case), whose value is decoded into its member.
template <Record T>
Result<void> decodeValue(Reader& r, T& out, const Path& path) {
    static_assert(tableCoversMembers<T>(), "the field table of a record must list each of its members");
    static_assert(kKeysMayFoldTogether<T> || keysAreDistinct<T>(),
                  "the keys of a record must differ also without regard to letter case");
    const Reader::Kind kind = r.peek();
    if (kind == Reader::Kind::null) return r.readNull();
    if (kind != Reader::Kind::object) return mismatch(r, path, "object");
    if (auto begun = r.beginObject(); !begun) return begun;
    static constexpr auto kKeys = fieldKeys<T>();
    std::string_view key;
    std::string scratch;
    // Members mostly come in the table's order: the field after the last one matched is tried first.
    std::size_t next = 0;
    while (true) {
        const auto more = r.nextMember(key, scratch);
        if (!more) return std::unexpected(more.error());
        if (!*more) return {};
        const std::size_t target = findField(kKeys, key, next);
        if (target == kKeys.size()) {
            ZEM_TRY(r.skipValue());
            continue;
        }
        next = target + 1;
        Result<void> decoded;
        std::size_t index = 0;
        visitFields<T>(out, [&](std::string_view fieldKey, auto& member, Omit) {
            if (index++ != target) return false;
            decoded = decodeValue(r, member, Path{&path, fieldKey});
            return true;
        });
        if (!decoded) return decoded;
    }
}

// Decodes the whole `text` (already sanitized) with `decodeRoot(reader)`. The reader checks the
// grammar of all it passes over, so a decode that reaches the end has seen a well-formed
// document. When the decode stops early, the whole document is checked: a syntax error
// anywhere in it is reported before what did not fit.
template <class DecodeRoot>
Result<void> decodeDocument(std::string_view text, DecodeRoot&& decodeRoot) {
    Reader reader(text);
    auto decoded = decodeRoot(reader);
    if (decoded) decoded = reader.expectEnd();
    if (!decoded) {
        if (auto valid = checkValid(text); !valid) return valid;
    }
    return decoded;
}

// Tells whether `v` holds its type's empty value (0, false, "", absent, no elements).
template <class T>
bool isEmptyValue(const T& v) {
    if constexpr (std::is_arithmetic_v<T>) {
        return v == T{};
    } else if constexpr (requires { v.has_value(); }) {
        return !v.has_value();
    } else if constexpr (requires { v.empty(); }) {
        return v.empty();
    } else {
        return false;
    }
}

template <class T>
Result<void> encodeValue(Writer& w, const std::optional<T>& v) {
    if (!v) {
        w.null();
        return {};
    }
    return encodeValue(w, *v);
}

template <class T>
Result<void> encodeValue(Writer& w, const std::vector<T>& v) {
    w.beginArray();
    for (const T& element : v) {
        w.element();
        if (auto encoded = encodeValue(w, element); !encoded) return encoded;
    }
    w.endArray();
    return {};
}

template <class V>
Result<void> encodeValue(Writer& w, const std::map<std::string, V>& v) {
    w.beginObject();
    for (const auto& [key, element] : v) {
        w.key(key);
        if (auto encoded = encodeValue(w, element); !encoded) return encoded;
    }
    w.endObject();
    return {};
}

template <Record T>
Result<void> encodeValue(Writer& w, const T& v) {
    static_assert(tableCoversMembers<T>(), "the field table of a record must list each of its members");
    static_assert(kKeysMayFoldTogether<T> || keysAreDistinct<T>(),
                  "the keys of a record must differ also without regard to letter case");
    static_assert(keysArePlain<T>(), "the keys of a record must be printable ASCII needing no escape");
    Result<void> encoded;
    w.beginObject();
    visitFields<T>(v, [&](std::string_view key, const auto& member, Omit omit) {
        if (omit == Omit::whenEmpty && isEmptyValue(member)) return false;
        w.plainKey(key);
        encoded = encodeValue(w, member);
        return !encoded;
    });
    if (!encoded) return encoded;
    w.endObject();
    return {};
}

}  // namespace detail

// Decodes the JSON `text` into `out`; the error text says what did not fit and where. When
// the decode fails, `out` may hold part of the document.
template <class T>
Result<void> decode(std::string_view text, T& out) {
    const Document doc = Document::sanitized(text);
    return detail::decodeDocument(doc.text(),
                                  [&](Reader& reader) { return detail::decodeValue(reader, out, detail::Path{}); });
}

// Encodes `v` as compact JSON; fails only for NaN and infinite numbers.
template <class T>
Result<std::string> marshalCompact(const T& v, EscapeHTML esc) {
    Writer writer(esc);
    if (auto encoded = detail::encodeValue(writer, v); !encoded) return std::unexpected(encoded.error());
    return writer.take();
}

// Encodes `v` as compact JSON, the form request bodies are sent in: records keep their
// field order, maps and objects their keys in ascending order. NaN and infinite numbers,
// which only code can put into a value, are written as null.
template <class T>
std::string encodeCompact(const T& v, EscapeHTML esc) {
    Writer writer(esc);
    writer.writeNonFiniteAsNull();
    (void)detail::encodeValue(writer, v);
    return writer.take();
}

// Encodes `v` and lays it out with `prefix` and `indent`, without a final line break.
template <class T>
Result<std::string> marshalIndent(const T& v, std::string_view prefix, std::string_view indent, EscapeHTML esc) {
    Writer writer(esc, prefix, indent);
    ZEM_TRY(detail::encodeValue(writer, v));
    return writer.take();
}

// Encodes `v` as the program prints its results: laid out with `prefix` and `indent`, <, >
// and & left as they are, and one line break at the end.
template <class T>
Result<std::string> JSONMarshalIndentNoEscape(const T& v, std::string_view prefix, std::string_view indent) {
    auto text = marshalIndent(v, prefix, indent, EscapeHTML::no);
    if (!text) return text;
    *text += '\n';
    return text;
}

}  // namespace zem::json
