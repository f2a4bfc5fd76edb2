/*
 * Converts between JSON and typed C++ values: decodeValue overloads pull tokens from a Reader,
 * encodeValue overloads push them to a Writer. Typed decoding looks at the kind of the next value,
 * treats null by the target's own rule and sends a wrong kind to mismatch, which builds the error
 * text from the value and the chain of Path nodes. Integers share decodeInteger, timestamps share
 * decodeTimestamp, and generic Value trees are built by the recursive readValue. Failures come
 * back as Result values and are passed up unchanged.
 */
#include "json/codec.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

namespace zem::json::detail {

namespace {

// Counted in bytes of the received text; it keeps error messages short when a large string or
// number is refused.
constexpr std::size_t kShownValueLength = 40;

// Generic values are built by recursion, so their nesting is held well below what the
// document check allows, to keep the stack safe.
constexpr int kMaxValueDepth = 1000;

// Text of up to 40 bytes stays whole; a 50-byte text becomes its first 40 bytes and "...".
std::string shortened(std::string_view raw) {
    if (raw.size() <= kShownValueLength) return std::string(raw);
    return std::string(raw.substr(0, kShownValueLength)) + "...";
}

// Objects and lists are only named, since their text could be very long. `raw` is the token as
// received, so a string shows with its quotes.
std::string describeValue(Reader::Kind kind, std::string_view raw) {
    switch (kind) {
        case Reader::Kind::object: return "an object";
        case Reader::Kind::array: return "a list";
        case Reader::Kind::string: return shortened(raw) + " (string)";
        case Reader::Kind::number: return shortened(raw) + " (number)";
        case Reader::Kind::boolean: return std::string(raw) + " (boolean)";
        case Reader::Kind::null: return "null";
        case Reader::Kind::invalid: break;
    }
    return "a malformed value";
}

// Builds messages such as "cannot decode 1.5 (number) into field items[2].id of type int64: not a
// whole number". A path without a parent is the document itself and is called "value"; an empty
// reason leaves out the last part.
std::unexpected<Error> cannotDecode(Reader::Kind kind, std::string_view raw, const Path& path,
                                    std::string_view typeName, std::string_view reason) {
    const std::string where = path.parent == nullptr ? "value" : "field " + describePath(path);
    std::string message = "cannot decode " + describeValue(kind, raw) + " into " + where + " of type ";
    message += typeName;
    if (!reason.empty()) {
        message += ": ";
        message += reason;
    }
    return fail(std::move(message));
}

// Judges the spelling and not the value: "1.0" and "1e2" are not whole numbers here, although
// their values are.
bool isWholeNumber(std::string_view token) {
    for (const char c : token) {
        if (c == '.' || c == 'e' || c == 'E') return false;
    }
    return true;
}

// Reads a whole-number token within [min, max] into `out`.
template <class I>
Result<void> decodeInteger(Reader& r, I& out, const Path& path, std::string_view typeName) {
    // Null is consumed and `out` keeps its value. Callers that must record a null have to test for
    // it before calling.
    if (r.peek() == Reader::Kind::null) return r.readNull();
    if (r.peek() != Reader::Kind::number) return mismatch(r, path, typeName);
    const auto token = r.readNumber();
    if (!token) return std::unexpected(token.error());
    if (!isWholeNumber(*token)) return cannotDecode(Reader::Kind::number, *token, path, typeName, "not a whole number");
    if constexpr (std::is_unsigned_v<I>) {
        // Tested apart from the range so that the message says "negative"; "-0" is refused for
        // unsigned types too.
        if (token->front() == '-') return cannotDecode(Reader::Kind::number, *token, path, typeName, "negative");
    }
    I value{};
    const auto result = std::from_chars(token->data(), token->data() + token->size(), value);
    if (result.ec != std::errc() || result.ptr != token->data() + token->size()) {
        return cannotDecode(Reader::Kind::number, *token, path, typeName, "out of range");
    }
    out = value;
    return {};
}

// Tells whether a number token that does not fit a double is too large (not too small):
// its decimal exponent, counted from the first significant digit, is positive.
bool overflowsDouble(std::string_view token) {
    // The sign has no bearing on size and would be counted as a digit below. Traced for "1e400":
    // one integer digit gives position 1, plus exponent 400 is 401, so it overflows; "1e-400"
    // gives -399 and does not.
    if (!token.empty() && token.front() == '-') token.remove_prefix(1);
    const std::size_t expAt = token.find_first_of("eE");
    const std::string_view mantissa = token.substr(0, expAt);
    long long exponent = 0;
    if (expAt != std::string_view::npos) {
        std::string_view digits = token.substr(expAt + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        for (char c : digits) {
            // Digits stop counting once the exponent reaches 1000000000, so a very long exponent
            // cannot overflow `exponent`; the sign of the result is all that matters.
            if (exponent < 1000000000) exponent = exponent * 10 + (c - '0');
        }
        if (negative) exponent = -exponent;
    }
    // Position of the first significant digit relative to the decimal point.
    const std::size_t point = mantissa.find('.');
    // Without a point, every mantissa digit is an integer digit.
    const std::size_t intDigits = point == std::string_view::npos ? mantissa.size() : point;
    long long magnitude = 0;
    bool found = false;
    long long position = static_cast<long long>(intDigits);
    for (char c : mantissa) {
        if (c == '.') continue;
        if (c != '0') {
            found = true;
            break;
        }
        // Each leading zero moves the first significant digit one place right: "0.001" starts at 1
        // and passes three zeros, which gives -2.
        --position;
    }
    // A mantissa of zeros is zero whatever its exponent, so it never overflows.
    if (!found) return false;
    magnitude = position + exponent;
    return magnitude > 0;
}

Result<void> readValue(Reader& r, Value& out, const Path& path, int depth);

// Recurses once per level of nesting, with `depth` counting the containers around this value.
// Arrays and objects are collected in locals and moved into `out` when complete, so a failure
// inside one leaves `out` as it was.
Result<void> readValue(Reader& r, Value& out, const Path& path, int depth) {
    const Reader::Kind kind = r.peek();
    // The outermost container has depth 0, so 1000 nested containers are accepted and the next one
    // is refused. Scalars do not recurse and are not limited.
    if ((kind == Reader::Kind::array || kind == Reader::Kind::object) && depth >= kMaxValueDepth) {
        return fail("cannot decode a value nested deeper than " + std::to_string(kMaxValueDepth) + " levels");
    }
    switch (kind) {
        case Reader::Kind::null:
            out = Value();
            return r.readNull();
        case Reader::Kind::boolean: {
            const auto b = r.readBool();
            if (!b) return std::unexpected(b.error());
            out = Value(*b);
            return {};
        }
        case Reader::Kind::string: {
            auto s = r.readString();
            if (!s) return std::unexpected(s.error());
            out = Value(std::move(*s));
            return {};
        }
        case Reader::Kind::number: {
            const auto token = r.readNumber();
            if (!token) return std::unexpected(token.error());
            // "-0" goes on to the double branch because an integer would lose its sign.
            if (isWholeNumber(*token) && *token != "-0") {
                std::int64_t i = 0;
                const auto result = std::from_chars(token->data(), token->data() + token->size(), i);
                // A whole number outside the int64 range is no error: it falls through and is read
                // as a double, so 9223372036854775808 is kept as a number and not as an integer.
                if (result.ec == std::errc()) {
                    out = Value(i);
                    return {};
                }
            }
            double d = 0;
            const auto result = std::from_chars(token->data(), token->data() + token->size(), d);
            // from_chars reports the same error for too large and too small and leaves `d` alone,
            // so the token itself has to tell which it was. Too small becomes zero with the
            // token's sign; too large is an error.
            if (result.ec == std::errc::result_out_of_range) {
                if (overflowsDouble(*token)) {
                    return cannotDecode(Reader::Kind::number, *token, path, "number", "out of range");
                }
                d = token->front() == '-' ? -0.0 : 0.0;
            }
            out = Value(d);
            return {};
        }
        case Reader::Kind::array: {
            if (auto begun = r.beginArray(); !begun) return begun;
            Value::Array elements;
            while (true) {
                const auto more = r.nextElement();
                if (!more) return std::unexpected(more.error());
                if (!*more) break;
                // Made before emplace_back, so size() is still the index of the element about to
                // be read.
                const Path element{&path, {}, elements.size(), true};
                elements.emplace_back();
                // The reference from back() stays valid during the call, because nested lists grow
                // their own vectors.
                if (auto read = readValue(r, elements.back(), element, depth + 1); !read) return read;
            }
            out = Value(std::move(elements));
            return {};
        }
        case Reader::Kind::object: {
            if (auto begun = r.beginObject(); !begun) return begun;
            Value::Object members;
            std::string key;
            while (true) {
                const auto more = r.nextMember(key);
                if (!more) return std::unexpected(more.error());
                if (!*more) break;
                Value member;
                // Nested objects read their names into their own `key`, so this one still holds
                // the right name after the recursive call.
                const Path child{&path, key};
                if (auto read = readValue(r, member, child, depth + 1); !read) return read;
                members[key] = std::move(member);
            }
            out = Value(std::move(members));
            return {};
        }
        case Reader::Kind::invalid: break;
    }
    // Only a value of kind invalid gets here.
    return mismatch(r, path, "value");
}

// Parses the date-time a string token holds. A token without escapes is read in place; one
// with escapes ("13:10:1\u0031Z") is read for the text it stands for.
std::optional<Timestamp> readTimestamp(std::string_view token) {
    // The token includes its two quotes, so anything shorter cannot be a string; the next line
    // cuts them off.
    if (token.size() < 2) return std::nullopt;
    const std::string_view inner = token.substr(1, token.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return parseRFC3339(inner);
    // A second reader over this token alone resolves the escapes, leaving the caller's reader
    // where it is.
    Reader unescape(token);
    const auto text = unescape.readString();
    if (!text) return std::nullopt;
    return parseRFC3339(*text);
}

// Null counts as a mismatch here, so callers that accept it must test for it first.
Result<void> decodeTimestamp(Reader& r, Timestamp& out, const Path& path, std::string_view typeName) {
    if (r.peek() != Reader::Kind::string) return mismatch(r, path, typeName);
    // Takes the raw token rather than the decoded string, so an error can quote the text exactly
    // as received.
    const auto token = r.skipValue();
    if (!token) return std::unexpected(token.error());
    const auto parsed = readTimestamp(*token);
    if (!parsed) return cannotDecode(Reader::Kind::string, *token, path, typeName, "not an RFC 3339 date-time");
    out = *parsed;
    return {};
}

}  // namespace

// Follows the parents from the innermost node up, then writes the chain in reverse: "items", index
// 2 and "name" give "items[2].name". The root has no parent and adds nothing, so its own path is
// "".
std::string describePath(const Path& path) {
    std::vector<const Path*> chain;
    for (const Path* p = &path; p != nullptr && p->parent != nullptr; p = p->parent) chain.push_back(p);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->isIndex) {
            out += '[';
            out += std::to_string((*it)->index);
            out += ']';
        } else {
            // No dot at the start, so a path that begins with a member does not become ".name".
            if (!out.empty()) out += '.';
            out += (*it)->key;
        }
    }
    return out;
}

// Consumes the unexpected value to get its text. If the value itself is malformed, the reader's
// error is returned instead, as it names the real cause.
std::unexpected<Error> mismatch(Reader& r, const Path& path, std::string_view typeName, std::string_view reason) {
    // The kind must be taken before skipValue, which moves the reader on to what follows.
    const Reader::Kind kind = r.peek();
    const auto raw = r.skipValue();
    if (!raw) return std::unexpected(raw.error());
    return cannotDecode(kind, *raw, path, typeName, reason);
}

// Null leaves `out` as it was, so a default set by the caller survives.
Result<void> decodeValue(Reader& r, bool& out, const Path& path) {
    const Reader::Kind kind = r.peek();
    if (kind == Reader::Kind::null) return r.readNull();
    if (kind != Reader::Kind::boolean) return mismatch(r, path, "boolean");
    const auto b = r.readBool();
    if (!b) return std::unexpected(b.error());
    out = *b;
    return {};
}

// The range follows from the type of `out`: 2147483647 is read and 2147483648 is out of range. The
// name only serves error messages.
Result<void> decodeValue(Reader& r, std::int32_t& out, const Path& path) {
    return decodeInteger(r, out, path, "int32");
}

// Accepts 0 to 4294967295; a leading minus is refused before parsing.
Result<void> decodeValue(Reader& r, std::uint32_t& out, const Path& path) {
    return decodeInteger(r, out, path, "uint32");
}

Result<void> decodeValue(Reader& r, std::int64_t& out, const Path& path) {
    return decodeInteger(r, out, path, "int64");
}

// Covers the full unsigned range, so 18446744073709551615 is read exactly.
Result<void> decodeValue(Reader& r, std::uint64_t& out, const Path& path) {
    return decodeInteger(r, out, path, "uint64");
}

// Unlike the integer targets, it takes any spelling of a number: "1", "1.0" and "1e2" are all
// read.
Result<void> decodeValue(Reader& r, double& out, const Path& path) {
    const Reader::Kind kind = r.peek();
    if (kind == Reader::Kind::null) return r.readNull();
    if (kind != Reader::Kind::number) return mismatch(r, path, "float64");
    const auto token = r.readNumber();
    if (!token) return std::unexpected(token.error());
    double value = 0;
    const auto result = std::from_chars(token->data(), token->data() + token->size(), value);
    // A value too small for a double, such as "-1e-400", becomes -0.0 and is no error; "1e400" is
    // refused.
    if (result.ec == std::errc::result_out_of_range) {
        if (overflowsDouble(*token)) return cannotDecode(Reader::Kind::number, *token, path, "float64", "out of range");
        value = token->front() == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc()) {
        return cannotDecode(Reader::Kind::number, *token, path, "float64", "not a number");
    }
    out = value;
    return {};
}

Result<void> decodeValue(Reader& r, std::string& out, const Path& path) {
    const Reader::Kind kind = r.peek();
    if (kind == Reader::Kind::null) return r.readNull();
    if (kind != Reader::Kind::string) return mismatch(r, path, "string");
    return r.readStringInto(out);
}

// Null only clears Valid and leaves String as it was, so readers of the result must test Valid
// first. Valid is set after the text was read, so a failed read does not mark the value as
// present.
Result<void> decodeValue(Reader& r, JSONNullString& out, const Path& path) {
    const Reader::Kind kind = r.peek();
    if (kind == Reader::Kind::null) {
        out.Valid = false;
        return r.readNull();
    }
    if (kind != Reader::Kind::string) return mismatch(r, path, "JSONNullString");
    if (auto read = r.readStringInto(out.String); !read) return read;
    out.Valid = true;
    return {};
}

Result<void> decodeValue(Reader& r, JSONNullInt64& out, const Path& path) {
    // This test must stay ahead of decodeInteger, which accepts null silently; without it, null
    // would end up with Valid set and an old number in Int64.
    if (r.peek() == Reader::Kind::null) {
        out.Valid = false;
        return r.readNull();
    }
    if (auto decoded = decodeInteger(r, out.Int64, path, "JSONNullInt64"); !decoded) return decoded;
    out.Valid = true;
    return {};
}

// Returns the deepest nesting of arrays and objects in valid JSON `text`.
int nestingDepth(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the byte behind a backslash, so an escaped quote does not end the string.
            // Brackets inside strings are not counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Counts the container before comparing: "[[1],{}]" gives 2 and a scalar gives 0.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

namespace {

// Passes over the next value and returns its text as received. Such values are re-indented
// when printed, at a cost that grows with depth times size: they are bounded like generic values.
Result<std::string_view> skipBoundedValue(Reader& r) {
    const auto raw = r.skipValue();
    // A malformed value fails here, so nestingDepth sees only text the reader accepted.
    if (!raw) return raw;
    if (nestingDepth(*raw) > kMaxValueDepth)
        return fail("cannot decode a value nested deeper than " + std::to_string(kMaxValueDepth) + " levels");
    return raw;
}

}  // namespace

// Accepts any value other than null, scalars included, and stores a copy of its text without
// interpreting it. Path is unused because no kind is refused.
Result<void> decodeValue(Reader& r, JSONNullObject& out, const Path&) {
    if (r.peek() == Reader::Kind::null) {
        out.Valid = false;
        return r.readNull();
    }
    const auto raw = skipBoundedValue(r);
    if (!raw) return std::unexpected(raw.error());
    out.Raw = std::string(*raw);
    out.Valid = true;
    return {};
}

// Has no branch for null, which is kept as text like any other value.
Result<void> decodeValue(Reader& r, ReceivedValue& out, const Path&) {
    const auto raw = skipBoundedValue(r);
    if (!raw) return std::unexpected(raw.error());
    out.Text = std::string(*raw);
    return {};
}

// Null is tested first because decodeTimestamp would refuse it. Valid changes only after a
// successful parse.
Result<void> decodeValue(Reader& r, JSONNullTime& out, const Path& path) {
    if (r.peek() == Reader::Kind::null) {
        out.Valid = false;
        return r.readNull();
    }
    if (auto decoded = decodeTimestamp(r, out.Time, path, "JSONNullTime"); !decoded) return decoded;
    out.Valid = true;
    return {};
}

// This type has no Valid flag, so null leaves the earlier time in place.
Result<void> decodeValue(Reader& r, CustomTimeFormat& out, const Path& path) {
    if (r.peek() == Reader::Kind::null) return r.readNull();
    return decodeTimestamp(r, out.Time, path, "CustomTimeFormat");
}

// Starts the depth count at 0 for the outermost value. Unlike the scalar overloads, null does
// overwrite `out`, with an empty Value.
Result<void> decodeValue(Reader& r, Value& out, const Path& path) {
    return readValue(r, out, path, 0);
}

Result<void> encodeValue(Writer& w, bool v) {
    w.boolean(v);
    return {};
}

Result<void> encodeValue(Writer& w, std::int32_t v) {
    w.integer(v);
    return {};
}

Result<void> encodeValue(Writer& w, std::uint32_t v) {
    w.unsignedInteger(v);
    return {};
}

Result<void> encodeValue(Writer& w, std::int64_t v) {
    w.integer(v);
    return {};
}

Result<void> encodeValue(Writer& w, std::uint64_t v) {
    w.unsignedInteger(v);
    return {};
}

// JSON has no form for NaN or the infinities, so they come back as errors.
Result<void> encodeValue(Writer& w, double v) {
    if (w.number(v)) return {};
    // NaN needs its own test: `v > 0` is false for it, and it would be reported as -Inf.
    if (std::isnan(v)) return fail("unsupported value: NaN");
    return fail(v > 0 ? "unsupported value: +Inf" : "unsupported value: -Inf");
}

Result<void> encodeValue(Writer& w, const std::string& v) {
    w.string(v);
    return {};
}

// Writes its text through htmlEscapedString, unlike the plain string overload, so swapping the two
// types can change the bytes sent.
Result<void> encodeValue(Writer& w, const JSONNullString& v) {
    if (!v.Valid) {
        w.null();
    } else {
        w.htmlEscapedString(v.String);
    }
    return {};
}

// The stored number is ignored when Valid is false; null is written, not 0.
Result<void> encodeValue(Writer& w, const JSONNullInt64& v) {
    if (!v.Valid) {
        w.null();
    } else {
        w.integer(v.Int64);
    }
    return {};
}

Result<void> encodeValue(Writer& w, const JSONNullObject& v) {
    if (!v.Valid) {
        w.null();
        return {};
    }
    // A value set by code rather than decoded may not be JSON at all.
    if (auto valid = checkValid(v.Raw); !valid) return fail("raw value is not valid JSON: " + valid.error().message);
    w.rawValue(v.Raw);
    return {};
}

Result<void> encodeValue(Writer& w, const ReceivedValue& v) {
    // Checked before anything is written, so a refused value adds nothing to the output.
    if (auto valid = checkValid(v.Text); !valid) return fail("value is not valid JSON: " + valid.error().message);
    w.receivedValue(v.Text);
    return {};
}

Result<void> encodeValue(Writer& w, const JSONNullTime& v) {
    if (!v.Valid) {
        w.null();
    } else {
        // The text is a temporary that lives until the end of this statement; keeping only its
        // view for later use could leave it dangling.
        w.string(rfc3339Text(v.Time).view());
    }
    return {};
}

// There is no null form here: a time is written whatever it holds.
Result<void> encodeValue(Writer& w, const CustomTimeFormat& v) {
    w.string(millisUTCText(v.Time).view());
    return {};
}

// Integers and doubles are separate kinds, so a whole number read as int64 is written back as an
// integer. Lists and objects go back through encodeValue, and an infinite number deep inside them
// makes the whole call fail.
Result<void> encodeValue(Writer& w, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::null: w.null(); return {};
        case Value::Kind::boolean: w.boolean(v.asBool()); return {};
        case Value::Kind::integer: w.integer(v.asInt()); return {};
        case Value::Kind::number: return encodeValue(w, v.asDouble());
        case Value::Kind::string: w.string(v.asString()); return {};
        case Value::Kind::array: return encodeValue(w, v.asArray());
        case Value::Kind::object: return encodeValue(w, v.asObject());
    }
    return {};
}

}  // namespace zem::json::detail
