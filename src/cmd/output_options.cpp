// The output options every printing command takes (--fields, --jq, --raw, --ndjson), the
// `zem help formatting` topic that explains them, and `zem schema`, which prints what each
// command prints.

#include <algorithm>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "api/dry_run.hpp"
#include "api/run_options.hpp"
#include "cli/command.hpp"
#include "cmd/families.hpp"
#include "json/describe.hpp"
#include "json/output.hpp"
#include "json/schema.hpp"
#include "json/shape.hpp"
#include "util/error.hpp"
#include "util/stdout.hpp"

namespace zem::cmd {
namespace {

// Shapes what commands print and describes it. registerOutputOptions puts four persistent flags on
// the root and adds a preflight, which checks them against what the chosen command declares in its
// prints field and then installs a shaper for its results. registerSchemaCommand adds a command
// that reads the same declarations, either to list the commands that print JSON or to print the
// schema of one. Both therefore depend on each leaf declaring its prints correctly; a leaf without
// a declaration gets a default cli::Prints.
constexpr const char* kHeading = "Output";

constexpr const char* kFormattingTopic = R"(Output for scripts

Every command prints its result as indented JSON with the keys in a fixed order. Four options
shape that output for scripts; they work on the printed record itself, so the shaped output
keeps the same key order, number text and escaping, and a mistake in them is reported before
any request is sent.

--fields NAME[,NAME...]
  Prints only these keys of each record, in the record's own order. Names are the keys as
  printed, matched exactly; a dotted name selects inside a nested record or a list of records.
  Without a value (at the end of the line, or as --fields=) it lists the names the command's
  record has, one per line, and sends nothing.

    zem order ls --fields id,name,state
    zem instruction get 42 --fields id,steps.name
    zem order ls --fields

--jq FILTER
  Runs a jq filter on the result and prints each of its results, indented. The filter sees the
  output after --fields. jq holds every number as a double: integers beyond 2^53 (9007199254740992)
  lose digits. Integral results print without fraction or exponent. Strings are written with
  &, < and > as they are (the plain output writes them as \u0026, \u003c and \u003e in some
  keys, as the server's clients expect). A filter that does not
  compile, or that imports a module (import, include), is refused before any request; one that
  fails while it runs (error(null) too) prints nothing and ends with jq's message and exit
  status 1. A run of the filter may take the time of a request (--timeout, else 60s) and 1 GiB
  of memory (16 times the result's size when that is more), and no result may nest deeper than
  10,000 levels: past any of these it is stopped, and the run ends in one line.

--raw
  With --jq, prints a result that is a string without quotes and escapes, one per line.

    for id in $(zem order ls --jq '.[].id'); do zem order get "$id"; done
    zem user ls --jq '.[] | select(.archived | not) | .email' --raw

--ndjson
  For commands that print a list: one compact record per line, printed as each page arrives,
  so fetching everything holds one page in memory whatever the total. With --jq the filter runs
  on each record and each result takes one line. Unlike the default, where nothing is printed
  when any page fails, the lines of the pages fetched before a failing page stay printed (each
  a complete JSON line); the error line names the page index that failed, and the exit status
  is 1.

    zem progress ls --ndjson --fields id,state | while read -r line; do ...; done

zem schema COMMAND... prints the JSON Schema of what a command prints; zem schema alone lists
every command that prints JSON with the record it prints.
)";

// What `cmd` prints, as its leaf declared it.
cli::Prints printsOf(const cli::Command& cmd) { return cmd.prints.value_or(cli::Prints{}); }

// Tells whether `names` holds no name at all ("", ",").
bool noNames(std::string_view names) {
    // all_of is true for an empty range, which covers --fields without a value. "id," holds a name
    // and gives false.
    return std::all_of(names.begin(), names.end(), [](char c) { return c == ','; });
}

// other.keys is null when the command has a single record type. With two, A and B, a list gives
// "list of A or B"; kinds other than record and list are titled just "JSON".
std::string recordTitle(const cli::Prints& prints) {
    std::string name(prints.record.name);
    if (prints.other.keys != nullptr) name += " or " + std::string(prints.other.name);
    switch (prints.kind) {
        case cli::PrintsKind::record: return name;
        case cli::PrintsKind::list: return "list of " + name;
        default: return "JSON";
    }
}

bool printsJSON(const cli::Prints& prints) {
    return prints.kind == cli::PrintsKind::record || prints.kind == cli::PrintsKind::list ||
           prints.kind == cli::PrintsKind::raw;
}

// Every leaf below `cmd` that prints JSON, depth first in the order help lists them.
void collectPrinting(const cli::Command& cmd, std::vector<const cli::Command*>& out) {
    // Sorts a copy of the pointers, so the command tree keeps its own order.
    std::vector<const cli::Command*> children;
    for (const auto& child : cmd.children()) children.push_back(child.get());
    std::sort(children.begin(), children.end(), [](auto* a, auto* b) { return a->name() < b->name(); });
    for (const cli::Command* child : children) {
        // Skips the whole subtree, so a visible command below a hidden group is not listed either.
        if (child->hidden) continue;
        if (!child->isGroup() && printsJSON(printsOf(*child))) out.push_back(child);
        collectPrinting(*child, out);
    }
}

void runSchema(cli::Command& self, const cli::Args& args) {
    cli::Command& root = self.root();
    if (args.empty()) {
        std::vector<const cli::Command*> printing;
        collectPrinting(root, printing);
        std::size_t width = 0;
        // The 4 is the length of "zem ", which substr(4) cuts off below. "zem order get" has 13
        // characters and counts as 9. The widest path is needed before the first line can be
        // padded, hence two passes.
        for (const cli::Command* cmd : printing) width = std::max(width, cmd->commandPath().size() - 4);
        std::string text;
        for (const cli::Command* cmd : printing)
            text += fmt::format("{:<{}}   {}\n", cmd->commandPath().substr(4), width, recordTitle(printsOf(*cmd)));
        writeStdout(text);
        return;
    }
    cli::Command* cmd = &root;
    // Walks down one word at a time: order, then get. A hidden command is answered like an unknown
    // one, and a word too many after a leaf fails here as well, since the leaf has no such child.
    for (const std::string& word : args) {
        cli::Command* next = cmd->child(word);
        if (next == nullptr || next->hidden)
            fatal(fmt::format("Unknown command \"{}\" for \"{}\"", word, cmd->commandPath()), ErrorKind::usage);
        cmd = next;
    }
    if (cmd->isGroup())
        fatal(fmt::format("\"{}\" is a group of commands; name one of its commands", cmd->commandPath()),
              ErrorKind::usage);
    const auto schema = json::schemaText(printsOf(*cmd), recordTitle(printsOf(*cmd)));
    // schemaText gives no value when there is no schema to show, which is reported as a usage
    // error instead of printing nothing.
    if (!schema) fatal(fmt::format("\"{}\" prints no JSON", cmd->commandPath()), ErrorKind::usage);
    writeStdout(*schema + "\n");
}

}  // namespace

void registerOutputOptions(cli::Command& root) {
    auto& flags = root.persistentFlags();
    cli::Flag* fields = &flags.addText(
        "fields", "", "",
        "Print only these keys of each record, in its order (id,name; dotted for nested records: steps.name); "
        "without a value, list the keys and send nothing");
    cli::Flag* jq = &flags.addText("jq", "", "",
                                   "Print the results of this jq filter on the result (jq's numbers are doubles: "
                                   "integers beyond 2^53 lose digits)");
    cli::Flag* raw = &flags.addBool("raw", "", false, "With --jq, print string results bare, one per line");
    cli::Flag* ndjson = &flags.addBool(
        "ndjson", "", false,
        "Print a list as one compact record per line as each page arrives; when a later page fails, the lines "
        "printed stay, the error names the page index, exit status 1");
    fields->optionalValue = true;
    // Offers names for records and lists; other kinds have no record keys to choose from and get
    // an empty list. forRun is applied as in the preflight, so both look at the same record.
    fields->valueCandidates = [](const cli::Command& cmd) {
        std::vector<cli::ValueCandidate> names;
        const cli::Prints prints = printsOf(cmd).forRun(cmd);
        if (prints.kind != cli::PrintsKind::record && prints.kind != cli::PrintsKind::list) return names;
        for (const json::FieldName& name : json::fieldNames(prints.record)) names.push_back({name.name, name.typeWords});
        return names;
    };
    for (cli::Flag* flag : {fields, jq, raw, ndjson}) flag->heading = kHeading;

    // Captures the flag pointers by value, since the locals are gone when the preflight runs.
    // Returning true means the run is already answered; false lets the command go on.
    root.addPreflight([=](cli::Command& cmd) {
        json::ShapeOptions options;
        // changed tells an absent --fields from an empty one: the first leaves options.fields
        // unset, the second asks for the list of keys.
        if (fields->changed) options.fields = fields->textValue;
        if (jq->changed) options.jq = jq->textValue;
        // A filter's run has the time of a request (--timeout, else 60 s).
        options.jqLimits.time = api::runOptions().timeout.value_or(std::chrono::seconds(60));
        options.raw = raw->boolValue;
        options.ndjson = ndjson->boolValue;
        if (!options.active()) return false;
        // A dry run prints its plan, JSON of its own, in place of the command's result.
        const cli::Prints prints =
            api::dryRunPlan() ? cli::Prints{.kind = cli::PrintsKind::raw} : printsOf(cmd).forRun(cmd);
        // Made before the listing below, so a mistake in the options ends the run here, ahead of
        // any output or request.
        auto shaper = valueOrFatal(json::OptionShaper::make(options, prints, cmd.commandPath(), writeStdout));
        if (options.fields && noNames(*options.fields)) {
            writeStdout(json::fieldListing(prints.record));
            return true;
        }
        // The command's output hands every result to the shaper until the process ends.
        static std::unique_ptr<json::OptionShaper> installed;
        // json::output() is handed a bare pointer, so the shaper needs an owner that outlives this
        // lambda; the static keeps it. Ownership moves first, then the pointer is passed on.
        installed = std::move(shaper);
        json::output().setShaper(installed.get());
        return false;
    });
    root.addHelpTopic("formatting", "Shape the output for scripts: --fields, --jq, --raw, --ndjson", kFormattingTopic);
}

void registerSchemaCommand(cli::Command& root) {
    auto& schema = root.add("schema [command]", "Print the JSON Schema of what a command prints", runSchema);
    schema.longHelp =
        "Print the JSON Schema (draft 2020-12) of what a command prints, read from the same field tables\n"
        "the replies are decoded with: the keys of each record in printed order, integer ranges, values\n"
        "that may be null, time stamps. Without a command, list every command that prints JSON with the\n"
        "record it prints.";
    schema.example = "  zem schema order get\n  zem schema";
    // Declared as text, which printsJSON does not accept, so the command is absent from its own
    // list.
    schema.prints = cli::Prints{cli::PrintsKind::text, {}};
}

}  // namespace zem::cmd
