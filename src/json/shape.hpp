#pragma once
// Shaping a printed result for scripts: keeping only some keys of each record (`--fields`)
// and splitting a list into one compact line per record (`--ndjson`). Both work on the
// compact text our own writer made of the result, copying keys, strings and numbers as
// written, so the shaped output keeps the bytes, number text and escaping of the unshaped one.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/schema.hpp"
#include "util/error.hpp"

namespace zem::json {

// The keys `--fields` keeps, checked against the record a command prints.
class FieldSelection {
public:
    // Reads the comma-separated `names` (dotted names select inside nested records and lists
    // of records; empty names between commas are passed over) and checks each against
    // `record`. A name the record does not have fails with a line naming it and listing
    // the valid names.
    static Result<FieldSelection> parse(std::string_view names, const TypeInfo& record);

    // Returns `compact`, the compact text of one record or of a list of records (or null),
    // with only the selected keys of each record, in the record's own order.
    Result<std::string> project(std::string_view compact) const;

    // One key of the selection: kept whole, or only the selected keys inside it.
    struct Node {
        std::string key;
        bool whole = false;
        std::vector<Node> children;
    };

private:
    Node m_root;
};

// Hands each element of `compact`, the compact text of a list (or null, which has none), to
// `onElement` as its own compact text, in order.
Result<void> forEachElement(std::string_view compact, const std::function<void(std::string_view)>& onElement);

// Returns the end of the JSON value that starts at `pos` of the compact text `text`, or
// nothing when the text ends before it does.
Result<std::size_t> endOfValue(std::string_view text, std::size_t pos);

}  // namespace zem::json
