// JSON configuration files, read by the program's JSON reader and written in the layout of
// the standard encoder (two-blank indentation, keys in ascending order, <, > and & escaped).
// A number read from the file is written back with the digits it was read with.

#include <cmath>
#include <utility>

#include "config/codec.hpp"
#include "json/codec.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "util/try.hpp"

namespace zem::config {
namespace {

// Reads one value of a document already checked as a whole, as deep as any configuration
// file may be.
Result<Value> readValue(json::Reader& r, int depth) {
    // The top level counts as depth 0. The limit also bounds the recursion, and with it the stack
    // used.
    if (depth > kMaxDepth) return fail("invalid JSON: nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    switch (r.peek()) {
        case json::Reader::Kind::null: {
            // The null has to be consumed even though it carries no data, or the reader would
            // still stand on it when the caller asks for the next element.
            ZEM_TRY(r.readNull());
            return Value();
        }
        case json::Reader::Kind::boolean: {
            auto flag = r.readBool();
            if (!flag) return std::unexpected(flag.error());
            return Value(*flag);
        }
        case json::Reader::Kind::string: {
            auto text = r.readString();
            if (!text) return std::unexpected(text.error());
            return Value(std::move(*text));
        }
        case json::Reader::Kind::number: {
            auto token = r.readNumber();
            if (!token) return std::unexpected(token.error());
            // The number's value by the reader's own rules; its text is kept for writing.
            json::Value decoded;
            ZEM_TRY(json::decode(*token, decoded));
            // Integers and other numbers stay apart, so later code sees an integer as std::int64_t
            // and not as a rounded double.
            Value value = decoded.kind() == json::Value::Kind::integer ? Value(decoded.asInt()) : Value(decoded.asDouble());
            // append prefers this text to the decoded number, so 1.50 is written back as 1.50 and
            // not as 1.5. Code that changes the number in place must clear or replace the text
            // too, or the old digits are written.
            value.source = std::string(*token);
            return value;
        }
        case json::Reader::Kind::array: {
            ZEM_TRY(r.beginArray());
            List list;
            while (true) {
                // The outer result reports a reading error, the inner flag whether another element
                // follows; both have to be checked.
                auto more = r.nextElement();
                if (!more) return std::unexpected(more.error());
                if (!*more) break;
                auto item = readValue(r, depth + 1);
                // An error from any depth is passed up unchanged, and the list built so far is
                // dropped.
                if (!item) return item;
                list.push_back(std::move(*item));
            }
            return Value(std::move(list));
        }
        case json::Reader::Kind::object: {
            ZEM_TRY(r.beginObject());
            Map map;
            std::string key;
            while (true) {
                auto more = r.nextMember(key);
                if (!more) return std::unexpected(more.error());
                if (!*more) break;
                auto item = readValue(r, depth + 1);
                if (!item) return item;
                // The key is copied, not moved, as the same string is filled again for the next
                // member. When a key is repeated, the later value replaces the earlier one.
                map.insert_or_assign(key, std::move(*item));
            }
            return Value(std::move(map));
        }
        // Leaves the switch for the general error at the end of the function.
        case json::Reader::Kind::invalid: break;
    }
    return fail("invalid JSON");
}

// Starts a new line indented by two blanks a level, so depth 2 gives four blanks.
void newline(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Dispatches on the type held in value.data and calls itself for list items and map members. On
// failure out keeps the text written so far, so the caller has to discard it.
Result<void> append(std::string& out, const Value& value, int depth) {
    struct Visitor {
        std::string& out;
        // Kept beside the visited alternative because the source text belongs to the Value, not to
        // the number inside it.
        const Value& value;
        int depth;
        Result<void> operator()(std::monostate) const {
            out += "null";
            return {};
        }
        Result<void> operator()(const std::string& text) const {
            json::appendString(out, text, json::EscapeHTML::yes);
            return {};
        }
        Result<void> operator()(bool flag) const {
            out += flag ? "true" : "false";
            return {};
        }
        Result<void> operator()(std::int64_t number) const {
            // Only a number that was read from a file has source text; one set by the program is
            // formatted from its value.
            out += value.source.empty() ? std::to_string(number) : value.source;
            return {};
        }
        Result<void> operator()(double number) const {
            if (!value.source.empty()) {
                out += value.source;
                return {};
            }
            // JSON has no notation for NaN or infinity, so such a number fails the whole encoding.
            if (!std::isfinite(number)) return fail("json: unsupported value: " + formatDouble(number));
            json::appendDouble(out, number);
            return {};
        }
        Result<void> operator()(const List& list) const {
            // Without this case an empty list would be spread over two lines, with nothing between
            // the brackets.
            if (list.empty()) {
                out += "[]";
                return {};
            }
            out += '[';
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (i) out += ',';
                newline(out, depth + 1);
                if (auto written = append(out, list[i], depth + 1); !written) return written;
            }
            // The closing bracket goes back to the depth of the list itself. In {"a": [1]} the 1
            // is indented by four blanks and the "]" by two.
            newline(out, depth);
            out += ']';
            return {};
        }
        Result<void> operator()(const Map& map) const {
            if (map.empty()) {
                out += "{}";
                return {};
            }
            out += '{';
            bool first = true;
            // Members come out in the map's own iteration order; nothing is sorted here.
            for (const auto& [key, member] : map) {
                if (!first) out += ',';
                first = false;
                newline(out, depth + 1);
                json::appendString(out, key, json::EscapeHTML::yes);
                out += ": ";
                if (auto written = append(out, member, depth + 1); !written) return written;
            }
            newline(out, depth);
            out += '}';
            return {};
        }
    };
    return std::visit(Visitor{out, value, depth}, value.data);
}

}  // namespace

// Goes over the text twice: json::decode validates it, then a fresh Reader builds the
// configuration values. Of the first pass only the errors and the kind of the top level are used.
Result<Map> decodeJson(std::string_view text) {
    // The whole document is checked first, so that its errors read as the reader gives them.
    json::Value document;
    if (auto decoded = json::decode(text, document); !decoded) return std::unexpected(decoded.error());
    // This check is also what makes std::get<Map> below hold: readValue returns a Map for an
    // object, and for another kind std::get would throw.
    if (document.kind() != json::Value::Kind::object) return fail("invalid JSON: the top level is not an object");
    json::Reader reader(text);
    auto value = readValue(reader, 0);
    if (!value) return std::unexpected(value.error());
    return std::get<Map>(std::move(value->data));
}

Result<std::string> encodeJson(const Map& map) {
    std::string out;
    // The map is wrapped in a Value because append works on values, and depth 0 puts the outer
    // braces at the left edge.
    if (auto written = append(out, Value(map), 0); !written) return std::unexpected(written.error());
    out += '\n';
    return out;
}

}  // namespace zem::config
