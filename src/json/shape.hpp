#pragma once
// Shaping a printed result for scripts: keeping only some keys of each record (`--fields`)
// and splitting a list into one compact line per record (`--ndjson`). Both work on the
// compact text our own writer made of the result, copying keys, strings and numbers as
// written, so the shaped output keeps the bytes, number text and escaping of the unshaped one.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/prints.hpp"
#include "json/jq.hpp"
#include "json/output.hpp"
#include "util/error.hpp"

namespace zem::json {

// The keys `--fields` keeps, checked against the record a command prints.
class FieldSelection {
public:
    // Reads the comma-separated `names` (dotted names select inside nested records and lists
    // of records; empty names between commas are passed over) and checks each against
    // `record`. A name the record does not have fails with a line naming it and listing
    // the valid names.
    static Result<FieldSelection> parse(std::string_view names, const cli::PrintedRecord& record);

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

// The output options of one command line.
struct ShapeOptions {
    // `--fields` with its text, empty when given without names.
    std::optional<std::string> fields;
    // `--jq` with its filter, and what a run of it may take.
    std::optional<std::string> jq;
    JqLimits jqLimits;
    bool raw = false;
    bool ndjson = false;

    bool active() const { return fields.has_value() || jq.has_value() || raw || ndjson; }
};

// Receives printed text.
using Sink = std::function<void(std::string_view)>;

// Prints a command's results as its output options ask: the selected keys, the filter's
// results, one compact record per line. It is made, and every refusal happens, before the
// command sends anything. With `--ndjson` each record is printed as it arrives; otherwise a
// list that arrives in pieces is held (as compact text) and shaped once it is complete.
class OptionShaper final : public Shaper {
public:
    // Checks `options` against what the command prints; `command` names it in refusals. A filter
    // that fails while it runs ends the command (`fatal`) with jq's message.
    // Compiles the filter. `--fields` without names is not shaping: the caller lists the
    // names instead (fieldListing).
    static Result<std::unique_ptr<OptionShaper>> make(const ShapeOptions& options, const cli::Prints& prints,
                                                      std::string_view command, Sink sink);

    Result<void> value(std::string_view compact) override;
    Result<void> element(std::string_view compact) override;
    Result<void> endList() override;
    Result<void> file(std::string_view) override { return {}; }
    bool streams() const override { return m_ndjson; }

private:
    explicit OptionShaper(Sink sink) : m_sink(std::move(sink)) {}
    // Prints a whole value (a record, or a list already shaped by --fields).
    Result<void> printWhole(std::string_view compact);
    // Prints one record as its line(s).
    Result<void> printLine(std::string_view record);

    Sink m_sink;
    std::optional<FieldSelection> m_fields;
    std::optional<JqFilter> m_filter;
    JqRaw m_raw = JqRaw::no;
    bool m_ndjson = false;
    // The shaped elements of a list arriving in pieces, joined by commas.
    std::string m_pending;
    bool m_anyPending = false;
};

// Returns what `--fields` without names prints for `record`: each name it accepts on a line.
std::string fieldListing(const cli::PrintedRecord& record);

// Returns the end of the JSON value that starts at `pos` of the compact text `text`, or
// nothing when the text ends before it does.
Result<std::size_t> endOfValue(std::string_view text, std::size_t pos);

}  // namespace zem::json
