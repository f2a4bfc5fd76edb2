/*
 * Selects, splits and prints compact JSON by scanning for the ends of values, without building a
 * tree of the data. FieldSelection::parse turns names into a tree of nodes, and project walks that
 * tree and the text side by side, copying what is selected. OptionShaper::make checks the options
 * and prepares selection and filter; results then arrive either whole through value, or through
 * repeated element calls closed by endList. The scanners return the position just past what they
 * read, or an error, and expect no blanks between tokens.
 */
#include "json/shape.hpp"

#include <algorithm>

#include "json/schema.hpp"
#include "util/try.hpp"

namespace zem::json {

namespace {

// Has the scanners' own result type so that they can return it directly. The position counts from
// the start of the text passed in, which for a single record is that record and not the whole
// output.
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
    // The empty object is handled first because the loop demands a key at each turn; for the same
    // reason a comma right before the closing brace is malformed.
    if (i < text.size() && text[i] == '}') return i + 1;
    while (i < text.size()) {
        if (text[i] != '"') return malformed(i);
        const auto keyEnd = endOfString(text, i);
        if (!keyEnd) return keyEnd;
        if (*keyEnd >= text.size() || text[*keyEnd] != ':') return malformed(*keyEnd);
        const std::size_t valueBegin = *keyEnd + 1;
        const auto valueEnd = endOfValue(text, valueBegin);
        if (!valueEnd) return valueEnd;
        // The length leaves out both quotes: in {"id":7} the key's quote is at 1 and keyEnd is 5,
        // so the key is the 5 - 1 - 2 = 2 characters from position 2, and the value spans [6, 7).
        ZEM_TRY(onMember(text.substr(i + 1, *keyEnd - i - 2), valueBegin, *valueEnd));
        i = *valueEnd;
        if (i < text.size() && text[i] == '}') return i + 1;
        if (i >= text.size() || text[i] != ',') return malformed(i);
        ++i;
    }
    // Reached when the text ends after the opening brace or a comma; the error then points at the
    // object's start.
    return malformed(pos);
}

// Visits the elements of the list at `pos`: `onElement(begin, end)`. Returns the end of the list.
template <class OnElement>
Result<std::size_t> forEachListElement(std::string_view text, std::size_t pos, OnElement&& onElement) {
    std::size_t i = pos + 1;
    if (i < text.size() && text[i] == ']') return i + 1;
    while (i < text.size()) {
        // A missing element, as in [1,], fails here, because endOfValue refuses a value of no
        // length.
        const auto end = endOfValue(text, i);
        if (!end) return end;
        ZEM_TRY(onElement(i, *end));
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
    // With `steps.name` selected, {"id":1,"steps":[{"name":"a","n":2}]} becomes
    // {"steps":[{"name":"a"}]}: `id` has no node, `steps` has one that is not whole, so its list
    // is entered and each record filtered by that node's children.
    if (text[begin] == '{') {
        out += '{';
        bool first = true;
        const auto done = forEachMember(text, begin, [&](std::string_view key, std::size_t from, std::size_t to) {
            // Keys are compared as written in the text, with escapes left undecoded.
            const auto child = std::find_if(node.children.begin(), node.children.end(),
                                            [&](const FieldSelection::Node& n) { return n.key == key; });
            if (child == node.children.end()) return Result<void>{};
            // `first` turns false at the first member kept, not the first one visited, so dropped
            // members leave no stray comma.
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
            // The elements get the list's own node, since a list adds no level to a dotted name.
            return projectValue(node, text, from, to, out);
        });
        if (!done) return std::unexpected(done.error());
        out += ']';
        return {};
    }
    // Strings, numbers, true, false and null land here, so a nested record that is null stays null
    // even when names inside it are selected.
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

// Finds the key `name` of `record`, or null.
const cli::PrintedKey* findKey(const cli::PrintedRecord& record, std::string_view name) {
    for (const cli::PrintedKey& key : record.keys()) {
        if (key.name == name) return &key;
    }
    return nullptr;
}

// Tells whether `record` has the dotted `name`.
bool hasName(const cli::PrintedRecord& record, std::string_view name) {
    const std::size_t dot = name.find('.');
    // Without a dot, `dot` is npos and substr returns the whole name.
    const cli::PrintedKey* key = findKey(record, name.substr(0, dot));
    if (key == nullptr) return false;
    if (dot == std::string_view::npos) return true;
    // Names can go on past a dot only into a declared record or list of records. Keys inside a map
    // or a free-form value are not declared, so they cannot be selected.
    return key->kind == cli::ValueKind::record && hasName(key->record, name.substr(dot + 1));
}

// Adds the dotted `name`, which `record` has, to the selection under `node`; the children of a
// node stay in the record's order, whatever the order of the names.
void addName(FieldSelection::Node& node, const cli::PrintedRecord& record, std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view first = name.substr(0, dot);
    const auto keys = record.keys();
    const auto position = [&](std::string_view k) {
        return std::find_if(keys.begin(), keys.end(), [&](const cli::PrintedKey& key) { return key.name == k; }) -
               keys.begin();
    };
    auto child = std::find_if(node.children.begin(), node.children.end(),
                              [&](const FieldSelection::Node& n) { return n.key == first; });
    if (child == node.children.end()) {
        // Finds the first child that comes later in the record than the new key. For a record with
        // id, name and steps, the names `steps,id` put `id` (position 0) before `steps` (position
        // 2).
        const auto at = std::find_if(node.children.begin(), node.children.end(),
                                     [&](const FieldSelection::Node& n) { return position(n.key) > position(first); });
        // Inserting may move the vector's elements, so `child` must be taken from the returned
        // iterator.
        child = node.children.insert(at, FieldSelection::Node{std::string(first), false, {}});
    }
    if (dot == std::string_view::npos) {
        // Asking for the whole key overrides names inside it that came earlier: after
        // `steps.name,steps` all of `steps` is kept. The check below covers the opposite order.
        child->whole = true;
        child->children.clear();
        return;
    }
    // A name inside a key kept whole adds nothing.
    if (child->whole) return;
    // findKey's result is used without a null test, which holds because parse calls hasName on the
    // full name first. Any new caller must do the same.
    addName(*child, findKey(record, first)->record, name.substr(dot + 1));
}

}  // namespace

Result<std::size_t> endOfValue(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return malformed(pos);
    switch (text[pos]) {
        case '"': return endOfString(text, pos);
        case '{':
        case '[': {
            // One counter serves braces and brackets alike. Strings are jumped over so that a
            // bracket inside quotes is not counted: in {"a":"}"} the quoted brace is passed by and
            // the end is 9.
            int depth = 0;
            for (std::size_t i = pos; i < text.size(); ++i) {
                const char c = text[i];
                if (c == '"') {
                    const auto end = endOfString(text, i);
                    if (!end) return end;
                    // One less than the string's end, because the loop's own increment moves past
                    // the closing quote.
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
            // A number, true, false or null runs up to the next comma or closing bracket, or to
            // the end of the text. Its characters are not checked; just an empty run is refused.
            std::size_t i = pos;
            while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
            if (i == pos) return malformed(pos);
            return i;
        }
    }
}

Result<FieldSelection> FieldSelection::parse(std::string_view names, const cli::PrintedRecord& record) {
    FieldSelection selection;
    std::size_t start = 0;
    while (start <= names.size()) {
        // With no comma left, find gives npos and min turns it into the text's end. `start` then
        // becomes size + 1, which ends the loop.
        const std::size_t comma = std::min(names.find(',', start), names.size());
        const std::string_view name = names.substr(start, comma - start);
        start = comma + 1;
        if (name.empty()) continue;
        // Must come before addName, which relies on the name being present. The first unknown name
        // fails the whole parse.
        if (!hasName(record, name)) {
            return fail("Unknown field \"" + std::string(name) + "\" in --fields; valid fields: " +
                            joinNames(fieldNames(record)),
                        ErrorKind::usage);
        }
        addName(selection.m_root, record, name);
    }
    return selection;
}

Result<std::string> FieldSelection::project(std::string_view compact) const {
    std::string out;
    // Projection leaves members out and adds nothing, so the input's size is enough for the
    // result.
    out.reserve(compact.size());
    const auto end = endOfValue(compact, 0);
    if (!end) return std::unexpected(end.error());
    // A complete value followed by more text is refused before anything is projected.
    if (*end != compact.size()) return fail("malformed output text at byte " + std::to_string(*end));
    ZEM_TRY(projectValue(m_root, compact, 0, *end, out));
    return out;
}

Result<void> forEachElement(std::string_view compact, const std::function<void(std::string_view)>& onElement) {
    if (compact == "null") return {};
    if (compact.empty() || compact[0] != '[') return fail("malformed output text: not a list");
    // The callback returns nothing and so cannot stop the walk. Elements ahead of a malformed spot
    // have already been handed over when the error is returned.
    const auto end = forEachListElement(compact, 0, [&](std::size_t from, std::size_t to) {
        onElement(compact.substr(from, to - from));
        return Result<void>{};
    });
    if (!end) return std::unexpected(end.error());
    if (*end != compact.size()) return fail("malformed output text at byte " + std::to_string(*end));
    return {};
}

Result<std::unique_ptr<OptionShaper>> OptionShaper::make(const ShapeOptions& options, const cli::Prints& prints,
                                                         std::string_view command, Sink sink) {
    const auto refuse = [&](std::string_view flag, std::string_view why) {
        return fail("Flag " + std::string(flag) + " does not apply to \"" + std::string(command) + "\": " +
                        std::string(why),
                    ErrorKind::usage);
    };
    // Raw output counts as JSON, so `--jq` may read it, but it has no declared record to check
    // `--fields` against.
    const bool printsJSON = prints.kind == cli::PrintsKind::record || prints.kind == cli::PrintsKind::list ||
                            prints.kind == cli::PrintsKind::raw;
    const bool printsRecords = prints.kind == cli::PrintsKind::record || prints.kind == cli::PrintsKind::list;
    if (options.raw && !options.jq) return fail("Flag --raw needs --jq: it prints the filter's string results bare", ErrorKind::usage);
    if (options.fields && !printsRecords) return refuse("--fields", "it prints no record");
    if (options.jq && !printsJSON) return refuse("--jq", "it prints no JSON");
    if (options.ndjson && prints.kind != cli::PrintsKind::list) return refuse("--ndjson", "it prints no list");
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<OptionShaper> shaper(new OptionShaper(std::move(sink)));
    if (options.fields) {
        auto selection = FieldSelection::parse(*options.fields, prints.record);
        if (!selection) return std::unexpected(selection.error());
        shaper->m_fields = std::move(*selection);
    }
    if (options.jq) {
        // Compiling here reports a bad filter as an error of make, before any result is handled.
        auto filter = JqFilter::compile(*options.jq, options.jqLimits);
        if (!filter) return std::unexpected(filter.error());
        shaper->m_filter = std::move(*filter);
    }
    shaper->m_raw = options.raw ? JqRaw::yes : JqRaw::no;
    shaper->m_ndjson = options.ndjson;
    return shaper;
}

Result<void> OptionShaper::value(std::string_view compact) {
    if (m_ndjson) {
        // Holds the first failure: once a line fails, the remaining elements are still visited but
        // no longer printed. An error of the split itself takes precedence over it.
        Result<void> printed;
        const auto split = forEachElement(compact, [&](std::string_view record) {
            if (printed) printed = printLine(record);
        });
        if (!split) return split;
        return printed;
    }
    if (!m_fields) return printWhole(compact);
    auto projected = m_fields->project(compact);
    if (!projected) return std::unexpected(projected.error());
    return printWhole(*projected);
}

Result<void> OptionShaper::element(std::string_view compact) {
    if (m_ndjson) return printLine(compact);
    // The comma goes before every element but the first, so {"id":1} and {"id":2} are held as
    // {"id":1},{"id":2} and endList has just the brackets to add.
    if (m_anyPending) m_pending += ',';
    m_anyPending = true;
    if (!m_fields) {
        m_pending.append(compact);
        return {};
    }
    auto projected = m_fields->project(compact);
    if (!projected) return std::unexpected(projected.error());
    m_pending += *projected;
    return {};
}

Result<void> OptionShaper::endList() {
    if (m_ndjson) return {};
    // Elements were projected as they arrived, so the list goes to printWhole, which does not
    // apply the selection again. With no elements held this prints an empty list.
    std::string list = "[" + std::move(m_pending) + "]";
    // A moved-from string has unspecified content, so it is cleared before another list can be
    // collected.
    m_pending.clear();
    m_anyPending = false;
    return printWhole(list);
}

Result<void> OptionShaper::printWhole(std::string_view compact) {
    if (!m_filter) {
        m_sink(indentJSON(compact, "", "  ") + "\n");
        return {};
    }
    // A filter failing while it runs ends the command with jq's own message, not the caller's.
    auto results = m_filter->run(compact, JqLayout::indented, m_raw);
    if (!results) fatal(results.error().message);
    std::string text;
    // Each result ends in a newline; a filter without results hands the sink an empty text.
    for (const std::string& result : *results) text += result + "\n";
    m_sink(text);
    return {};
}

Result<void> OptionShaper::printLine(std::string_view record) {
    // Declared outside the block because `record` is pointed at its text and read until the end of
    // the function.
    std::string projected;
    if (m_fields) {
        auto shaped = m_fields->project(record);
        if (!shaped) return std::unexpected(shaped.error());
        projected = std::move(*shaped);
        record = projected;
    }
    if (!m_filter) {
        std::string line(record);
        line += '\n';
        m_sink(line);
        return {};
    }
    // The filter sees one record at a time and not the list, so `.id` works here where the same
    // list printed whole needs `.[].id`.
    auto results = m_filter->run(record, JqLayout::compact, m_raw);
    if (!results) fatal(results.error().message);
    std::string text;
    for (const std::string& result : *results) text += result + "\n";
    m_sink(text);
    return {};
}

std::string fieldListing(const cli::PrintedRecord& record) {
    std::string text;
    // Uses the same names that parse lists in its error for an unknown field, so the two cannot
    // disagree.
    for (const FieldName& name : fieldNames(record)) text += name.name + "\n";
    return text;
}

}  // namespace zem::json
