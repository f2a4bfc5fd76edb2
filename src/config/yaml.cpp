// YAML configuration files: read through yaml-cpp, written by our own emitter so that the
// layout is fixed (sorted keys, one "key: value" per line, texts unquoted where YAML allows).

#include <yaml-cpp/yaml.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "config/codec.hpp"
#include "util/strings.hpp"

namespace zem::config {
namespace {

// Bound the number of nodes (the nesting is bounded by kMaxDepth), so that self-referencing
// or exponentially aliased documents fail instead of exhausting the stack or the memory.
constexpr std::size_t kMaxNodes = 100'000;
// Applies to what is nested under a mapping key; the contents of a list item go only two columns
// in, the width of "- ".
constexpr int kIndent = 4;
// The longest key YAML lets stand before its ":"; a longer one is written after "? ".
constexpr std::size_t kMaxImplicitKey = 1024;

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words)
        if (text == word) return true;
    return false;
}

bool isYamlFloat(std::string_view text) {
    // [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
    std::size_t i = 0;
    // Moves the shared position i past a run of digits and returns its length, so 0 means that a
    // required digit is absent.
    auto digits = [&] {
        std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0) return false;
    } else {
        if (digits() == 0) return false;
        if (i < text.size() && text[i] == '.') {
            ++i;
            // The count is ignored because "1." is a valid float, whereas ".": a dot with no digit
            // on either side, is turned down above.
            digits();
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    // The whole text has to be used up: "1.2.3" stops at its second dot with i at 3 of 5 and stays
    // text.
    return i == text.size();
}

std::optional<std::int64_t> parsePrefixedInteger(std::string_view text) {
    bool negative = false;
    std::string_view rest = text;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    int base = 0;
    if (rest.starts_with("0x")) base = 16;
    else if (rest.starts_with("0o")) base = 8;
    else if (rest.starts_with("0b")) base = 2;
    // Without a prefix the full text, sign included, goes to the decimal parser.
    if (base == 0) return parseDecimal(text);
    rest.remove_prefix(2);
    if (rest.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    // For an unsigned target from_chars takes no sign, so "0x-5" fails, and "0b12" stops at the 2
    // and fails the end check.
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
    if (ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative && magnitude > kMax) return std::nullopt;
    // The negative range reaches one further: "-0x8000000000000000" has magnitude kMax + 1 and is
    // the smallest int64.
    if (negative && magnitude > kMax + 1) return std::nullopt;
    // The subtraction is done unsigned, where wrapping is defined; negating a signed 2^63 would
    // overflow.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// Resolves an unquoted scalar the way YAML's core schema reads it.
Value resolvePlain(const std::string& text) {
    if (isOneOf(text, {"", "~", "null", "Null", "NULL"})) return Value();
    if (isOneOf(text, {"true", "True", "TRUE"})) return Value(true);
    if (isOneOf(text, {"false", "False", "FALSE"})) return Value(false);
    if (isOneOf(text, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"}))
        return Value(std::numeric_limits<double>::infinity());
    if (isOneOf(text, {"-.inf", "-.Inf", "-.INF"})) return Value(-std::numeric_limits<double>::infinity());
    if (isOneOf(text, {".nan", ".NaN", ".NAN"})) return Value(std::numeric_limits<double>::quiet_NaN());
    // Integers go before floats because isYamlFloat also accepts "12", which would otherwise
    // become a double.
    if (auto number = parsePrefixedInteger(text)) return Value(*number);
    if (isYamlFloat(text)) {
        double number = 0;
        std::string_view digits = text;
        // YAML allows a leading plus, but from_chars does not.
        if (digits.front() == '+') digits.remove_prefix(1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // A number out of double's range, such as "1e999", fails here and is kept as text.
        if (ec == std::errc() && end == digits.data() + digits.size()) return Value(number);
    }
    return Value(text);
}

class NodeConverter {
 public:
    // Converts a node and, recursively, its children; the first failure ends the whole conversion.
    // An aliased node is counted again each time it is reached, which is what bounds documents
    // that expand through aliases.
    Result<Value> convert(const YAML::Node& node, int depth) {
        if (depth > kMaxDepth || ++m_nodes > kMaxNodes) return fail("invalid YAML: document too large or too deep");
        switch (node.Type()) {
            case YAML::NodeType::Undefined:
            case YAML::NodeType::Null: return Value();
            case YAML::NodeType::Scalar: {
                const std::string& tag = node.Tag();
                // yaml-cpp gives quoted scalars the tag "!", so a quoted "123" or "true" stays
                // text and skips resolvePlain.
                if (tag == "!" || tag == "tag:yaml.org,2002:str") return Value(node.Scalar());
                // A number or boolean keeps its spelling ("0x10", "1.10", "True") for writing.
                Value value = resolvePlain(node.Scalar());
                // Nulls and texts get no source, so a null spelled "~" is written back as "null".
                if (!value.text() && !value.isNull()) value.source = node.Scalar();
                return value;
            }
            case YAML::NodeType::Sequence: {
                List list;
                for (const YAML::Node& item : node) {
                    auto value = convert(item, depth + 1);
                    if (!value) return value;
                    list.push_back(std::move(*value));
                }
                return Value(std::move(list));
            }
            case YAML::NodeType::Map: {
                Map map;
                for (const auto& entry : node) {
                    if (!entry.first.IsScalar()) return fail("invalid YAML: a mapping key is not a scalar");
                    auto value = convert(entry.second, depth + 1);
                    if (!value) return value;
                    // Keys are taken as text without resolving, so 1 and "1" are the same key, and
                    // a later duplicate replaces the earlier value.
                    map[entry.first.Scalar()] = std::move(*value);
                }
                return Value(std::move(map));
            }
        }
        return Value();
    }

 private:
    // Runs over the whole document and is never reset, so each document needs a fresh converter.
    std::size_t m_nodes = 0;
};

// Says whether `text` can stand unquoted and still read back as the same text.
bool isPlainSafe(const std::string& text) {
    if (text.empty()) return false;
    // Asks the reader's own resolver: "12", "true" or "~" would come back as another type and need
    // quotes. A new form in resolvePlain is thereby covered here too.
    if (!resolvePlain(text).text()) return false;
    // Words that older YAML readers take for booleans.
    if (isOneOf(text, {"y", "Y", "yes", "Yes", "YES", "n", "N", "no", "No", "NO", "on", "On", "ON", "off", "Off",
                       "OFF"}))
        return false;
    constexpr std::string_view kIndicators = "-?:,[]{}#&*!|>'\"%@`";
    // Only the first character matters here: "a-b" stays plain, while "-b" is quoted.
    if (kIndicators.find(text.front()) != std::string_view::npos) return false;
    if (text.front() == ' ' || text.back() == ' ' || text.back() == ':') return false;
    // Both need the space to have a meaning in YAML, so "a:b" and "a#b" stay plain.
    if (text.find(": ") != std::string::npos || text.find(" #") != std::string::npos) return false;
    for (char c : text) {
        // Where char is signed, UTF-8 bytes such as 0xC3 are negative and would pass for control
        // characters without the cast.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

void appendText(std::string& out, const std::string& text) {
    if (isPlainSafe(text)) out += text;
    else out += quote(text);
}

void appendScalar(std::string& out, const Value& value) {
    // The source wins over the data, so code that changes a value must not leave the old source in
    // it, or the old spelling is written.
    if (!value.source.empty()) {
        out += value.source;
    } else if (value.isNull()) {
        out += "null";
    } else if (const std::string* text = value.text()) {
        appendText(out, *text);
    } else if (const double* real = std::get_if<double>(&value.data)) {
        if (std::isnan(*real)) out += ".nan";
        else if (std::isinf(*real)) out += *real > 0 ? ".inf" : "-.inf";
        else out += formatDouble(*real);
    } else if (const Map* map = value.map()) {
        // A filled map or list adds nothing here; callers test isBlock first and send those to
        // emitBlock.
        if (map->empty()) out += "{}";
    } else if (const List* list = value.list()) {
        if (list->empty()) out += "[]";
    } else {
        out += textForm(value);
    }
}

bool isBlock(const Value& value) {
    if (const Map* map = value.map()) return !map->empty();
    if (const List* list = value.list()) return !list->empty();
    return false;
}

void emitBlock(std::string& out, const Value& value, int indent);

// Writes one list item; a nested block starts on the dash's line.
void emitItem(std::string& out, const Value& item, int indent) {
    std::string pad(static_cast<std::size_t>(indent), ' ');
    if (!isBlock(item)) {
        out += pad + "- ";
        appendScalar(out, item);
        out += '\n';
        return;
    }
    std::string nested;
    emitBlock(nested, item, indent + 2);
    // The nested text starts with indent + 2 spaces, which the dash and its padding replace. At
    // indent 4, "      a: 1" loses 6 characters and becomes "    - a: 1"; later lines already
    // align under the "a".
    out += pad + "- " + nested.substr(static_cast<std::size_t>(indent) + 2);
}

// The value must be a list or a map, as the map pointer is dereferenced unchecked. An empty one
// writes nothing.
void emitBlock(std::string& out, const Value& value, int indent) {
    std::string pad(static_cast<std::size_t>(indent), ' ');
    if (const List* list = value.list()) {
        for (const Value& item : *list) emitItem(out, item, indent);
        return;
    }
    for (const auto& [key, item] : *value.map()) {
        std::string written;
        appendText(written, key);
        // The length is measured after quoting, in bytes. The value then follows a ":" on a line
        // of its own, at the key's indent.
        if (written.size() > kMaxImplicitKey) out += pad + "? " + written + "\n" + pad + ':';
        else out += pad + written + ':';
        if (isBlock(item)) {
            out += '\n';
            emitBlock(out, item, indent + kIndent);
        } else {
            out += ' ';
            appendScalar(out, item);
            out += '\n';
        }
    }
}

}  // namespace

Result<Map> decodeYaml(std::string_view text) {
    YAML::Node root;
    try {
        root = YAML::Load(std::string(text));
    } catch (const YAML::Exception& error) {
        return fail(std::string("invalid YAML: ") + error.what());
    }
    // An empty document loads as null and counts as a configuration without entries.
    if (root.IsNull() || !root.IsDefined()) return Map{};
    // Also guarantees that the converted root holds a Map, which the std::get below relies on.
    if (!root.IsMap()) return fail("invalid YAML: the top level is not a mapping");
    try {
        auto value = NodeConverter().convert(root, 0);
        if (!value) return std::unexpected(value.error());
        return std::get<Map>(std::move(value->data));
    } catch (const YAML::Exception& error) {
        return fail(std::string("invalid YAML: ") + error.what());
    }
}

Result<std::string> encodeYaml(const Map& map) {
    // emitBlock would write nothing for an empty map; "{}" keeps the file an explicit mapping.
    if (map.empty()) return std::string("{}\n");
    std::string out;
    emitBlock(out, Value(map), 0);
    return out;
}

}  // namespace zem::config
