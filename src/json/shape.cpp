#include "json/shape.hpp"

#include <algorithm>

namespace zem::json {

namespace {

Result<std::size_t> malformed(std::size_t pos) {
    return fail("malformed output text at byte " + std::to_string(pos));
}

// Returns the end of the string whose opening quote is at `pos`.
Result<std::size_t> endOfString(std::string_view text, std::size_t pos) {
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return malformed(pos);
}

// Visits the members of the object at `pos`: `onMember(key, valueBegin, valueEnd)` with the key
// as written between its quotes. Returns the end of the object.
template <class OnMember>
Result<std::size_t> forEachMember(std::string_view text, std::size_t pos, OnMember&& onMember) {
    std::size_t i = pos + 1;
    if (i < text.size() && text[i] == '}') return i + 1;
    while (i < text.size()) {
        if (text[i] != '"') return malformed(i);
        const auto keyEnd = endOfString(text, i);
        if (!keyEnd) return keyEnd;
        if (*keyEnd >= text.size() || text[*keyEnd] != ':') return malformed(*keyEnd);
        const std::size_t valueBegin = *keyEnd + 1;
        const auto valueEnd = endOfValue(text, valueBegin);
        if (!valueEnd) return valueEnd;
        if (auto visited = onMember(text.substr(i + 1, *keyEnd - i - 2), valueBegin, *valueEnd); !visited)
            return std::unexpected(visited.error());
        i = *valueEnd;
        if (i < text.size() && text[i] == '}') return i + 1;
        if (i >= text.size() || text[i] != ',') return malformed(i);
        ++i;
    }
    return malformed(pos);
}

// Visits the elements of the list at `pos`: `onElement(begin, end)`. Returns the end of the list.
template <class OnElement>
Result<std::size_t> forEachListElement(std::string_view text, std::size_t pos, OnElement&& onElement) {
    std::size_t i = pos + 1;
    if (i < text.size() && text[i] == ']') return i + 1;
    while (i < text.size()) {
        const auto end = endOfValue(text, i);
        if (!end) return end;
        if (auto visited = onElement(i, *end); !visited) return std::unexpected(visited.error());
        i = *end;
        if (i < text.size() && text[i] == ']') return i + 1;
        if (i >= text.size() || text[i] != ',') return malformed(i);
        ++i;
    }
    return malformed(pos);
}

// Appends the value of `text` at [begin, end) with only the keys of `node`: a record keeps the
// selected members, a list applies the selection to each element, anything else is copied.
Result<void> projectValue(const FieldSelection::Node& node, std::string_view text, std::size_t begin,
                          std::size_t end, std::string& out) {
    if (text[begin] == '{') {
        out += '{';
        bool first = true;
        const auto done = forEachMember(text, begin, [&](std::string_view key, std::size_t from, std::size_t to) {
            const auto child = std::find_if(node.children.begin(), node.children.end(),
                                            [&](const FieldSelection::Node& n) { return n.key == key; });
            if (child == node.children.end()) return Result<void>{};
            if (!first) out += ',';
            first = false;
            out += '"';
            out += key;
            out += "\":";
            if (child->whole) {
                out.append(text.substr(from, to - from));
                return Result<void>{};
            }
            return projectValue(*child, text, from, to, out);
        });
        if (!done) return std::unexpected(done.error());
        out += '}';
        return {};
    }
    if (text[begin] == '[') {
        out += '[';
        bool first = true;
        const auto done = forEachListElement(text, begin, [&](std::size_t from, std::size_t to) {
            if (!first) out += ',';
            first = false;
            return projectValue(node, text, from, to, out);
        });
        if (!done) return std::unexpected(done.error());
        out += ']';
        return {};
    }
    out.append(text.substr(begin, end - begin));
    return {};
}

std::string joinNames(const std::vector<FieldName>& names) {
    std::string joined;
    for (const FieldName& name : names) {
        if (!joined.empty()) joined += ", ";
        joined += name.name;
    }
    return joined;
}

// Finds the member `key` of `record`, or null.
const FieldInfo* findMember(const TypeInfo& record, std::string_view key) {
    for (const FieldInfo& field : record.fields) {
        if (field.key == key) return &field;
    }
    return nullptr;
}

// Tells whether `record` has the dotted `name`.
bool hasName(const TypeInfo& record, std::string_view name) {
    const std::size_t dot = name.find('.');
    const FieldInfo* field = findMember(record, name.substr(0, dot));
    if (field == nullptr) return false;
    if (dot == std::string_view::npos) return true;
    const TypeInfo* inner = printedRecord(field->type);
    return inner != nullptr && hasName(*inner, name.substr(dot + 1));
}

// Adds the dotted `name`, which `record` has, to the selection under `node`; the children of a
// node stay in the record's order, whatever the order of the names.
void addName(FieldSelection::Node& node, const TypeInfo& record, std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view key = name.substr(0, dot);
    const auto position = [&](std::string_view k) {
        return std::find_if(record.fields.begin(), record.fields.end(), [&](const FieldInfo& f) { return f.key == k; }) -
               record.fields.begin();
    };
    auto child = std::find_if(node.children.begin(), node.children.end(),
                              [&](const FieldSelection::Node& n) { return n.key == key; });
    if (child == node.children.end()) {
        const auto at = std::find_if(node.children.begin(), node.children.end(),
                                     [&](const FieldSelection::Node& n) { return position(n.key) > position(key); });
        child = node.children.insert(at, FieldSelection::Node{std::string(key), false, {}});
    }
    if (dot == std::string_view::npos) {
        child->whole = true;
        child->children.clear();
        return;
    }
    // A name inside a member kept whole adds nothing.
    if (child->whole) return;
    addName(*child, *printedRecord(findMember(record, key)->type), name.substr(dot + 1));
}

}  // namespace

Result<std::size_t> endOfValue(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return malformed(pos);
    switch (text[pos]) {
        case '"': return endOfString(text, pos);
        case '{':
        case '[': {
            int depth = 0;
            for (std::size_t i = pos; i < text.size(); ++i) {
                const char c = text[i];
                if (c == '"') {
                    const auto end = endOfString(text, i);
                    if (!end) return end;
                    i = *end - 1;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0) return i + 1;
                }
            }
            return malformed(pos);
        }
        default: {
            std::size_t i = pos;
            while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
            if (i == pos) return malformed(pos);
            return i;
        }
    }
}

Result<FieldSelection> FieldSelection::parse(std::string_view names, const TypeInfo& record) {
    FieldSelection selection;
    std::size_t start = 0;
    while (start <= names.size()) {
        const std::size_t comma = std::min(names.find(',', start), names.size());
        const std::string_view name = names.substr(start, comma - start);
        start = comma + 1;
        if (name.empty()) continue;
        if (!hasName(record, name)) {
            return fail("Unknown field \"" + std::string(name) + "\" in --fields; valid fields: " +
                        joinNames(fieldNames(record)));
        }
        addName(selection.m_root, record, name);
    }
    return selection;
}

Result<std::string> FieldSelection::project(std::string_view compact) const {
    std::string out;
    out.reserve(compact.size());
    const auto end = endOfValue(compact, 0);
    if (!end) return std::unexpected(end.error());
    if (*end != compact.size()) return fail("malformed output text at byte " + std::to_string(*end));
    if (auto projected = projectValue(m_root, compact, 0, *end, out); !projected)
        return std::unexpected(projected.error());
    return out;
}

Result<void> forEachElement(std::string_view compact, const std::function<void(std::string_view)>& onElement) {
    if (compact == "null") return {};
    if (compact.empty() || compact[0] != '[') return fail("malformed output text: not a list");
    const auto end = forEachListElement(compact, 0, [&](std::size_t from, std::size_t to) {
        onElement(compact.substr(from, to - from));
        return Result<void>{};
    });
    if (!end) return std::unexpected(end.error());
    if (*end != compact.size()) return fail("malformed output text at byte " + std::to_string(*end));
    return {};
}

}  // namespace zem::json
