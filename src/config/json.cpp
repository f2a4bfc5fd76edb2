// JSON configuration files, read and written by the program's JSON codec: the file is
// laid out as the standard encoder writes it (two-blank indentation, keys in ascending
// order, <, > and & escaped).

#include <utility>

#include "config/codec.hpp"
#include "json/codec.hpp"

namespace zem::config {
namespace {

// Takes over a decoded JSON value, as deep as any configuration file may be.
Result<Value> fromJson(json::Value&& value, int depth) {
    if (depth > kMaxDepth) return fail("invalid JSON: nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    switch (value.kind()) {
        case json::Value::Kind::null: return Value();
        case json::Value::Kind::boolean: return Value(value.asBool());
        case json::Value::Kind::integer: return Value(value.asInt());
        case json::Value::Kind::number: return Value(value.asDouble());
        case json::Value::Kind::string: return Value(std::string(value.asString()));
        case json::Value::Kind::array: {
            List list;
            list.reserve(value.asArray().size());
            for (json::Value& element : value.asArray()) {
                auto item = fromJson(std::move(element), depth + 1);
                if (!item) return item;
                list.push_back(std::move(*item));
            }
            return Value(std::move(list));
        }
        case json::Value::Kind::object: {
            Map map;
            for (auto& [key, member] : value.asObject()) {
                auto item = fromJson(std::move(member), depth + 1);
                if (!item) return item;
                map.emplace(key, std::move(*item));
            }
            return Value(std::move(map));
        }
    }
    return Value();
}

json::Value toJson(const Value& value);

json::Value::Object toJsonObject(const Map& map) {
    json::Value::Object object;
    for (const auto& [key, member] : map) object.emplace(key, toJson(member));
    return object;
}

json::Value toJson(const Value& value) {
    struct Visitor {
        json::Value operator()(std::monostate) const { return json::Value(); }
        json::Value operator()(const std::string& text) const { return json::Value(text); }
        json::Value operator()(bool flag) const { return json::Value(flag); }
        json::Value operator()(std::int64_t number) const { return json::Value(number); }
        json::Value operator()(double number) const { return json::Value(number); }
        json::Value operator()(const List& list) const {
            json::Value::Array array;
            array.reserve(list.size());
            for (const Value& element : list) array.push_back(toJson(element));
            return json::Value(std::move(array));
        }
        json::Value operator()(const Map& map) const { return json::Value(toJsonObject(map)); }
    };
    return std::visit(Visitor{}, value.data);
}

}  // namespace

Result<Map> decodeJson(std::string_view text) {
    json::Value document;
    if (auto decoded = json::decode(text, document); !decoded) return std::unexpected(decoded.error());
    if (document.kind() != json::Value::Kind::object) return fail("invalid JSON: the top level is not an object");
    auto value = fromJson(std::move(document), 0);
    if (!value) return std::unexpected(value.error());
    return std::get<Map>(std::move(value->data));
}

Result<std::string> encodeJson(const Map& map) {
    auto text = json::marshalIndent(json::Value(toJsonObject(map)), "", "  ", json::EscapeHTML::yes);
    if (!text) return fail("json: " + text.error().message);
    *text += '\n';
    return text;
}

}  // namespace zem::config
