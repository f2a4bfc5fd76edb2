// The classifier-entry commands: listing entries with filters, creating and updating an
// entry from its data, deleting, archiving and unarchiving it, and refreshing the graph.

#include <map>

#include "api/classifier_entries.hpp"
#include "api/input.hpp"
#include "api/pagination.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "json/codec.hpp"
#include "records/classifier.hpp"

namespace zem::cmd {
namespace {

// Base of every path in this part of the program: used as it stands for create, extended by
// entryPath for a single entry and by the refresh command for the graph.
constexpr std::string_view kEntryPath = "api/external-classifier-entry";

// The data of an entry is master data: it may hold numbers that no double can carry (long
// serial numbers, ids beyond 2^53, "1.50" where the decimals matter), so it is rewritten
// from its text, never from decoded numbers.
constexpr int kMaxDataDepth = 1000;

// Appends the value at `r` to `out` in canonical form: compact, the keys of every object in
// ascending byte order (the last of repeated keys wins), strings escaped as request bodies
// are, and numbers exactly as written.
Result<void> appendCanonical(json::Reader& r, std::string& out, int depth) {
    using Kind = json::Reader::Kind;
    // The kind is only peeked at, so the branch chosen below still reads the whole value from its
    // first character.
    const Kind kind = r.peek();
    // The limit bounds the recursion, so that deeply nested input ends in an error instead of
    // exhausting the stack. The outermost value has depth 0, so 1000 nested containers pass and
    // the 1001st fails. Scalars do not recurse and are not counted.
    if ((kind == Kind::object || kind == Kind::array) && depth >= kMaxDataDepth)
        return fail("cannot decode a value nested deeper than " + std::to_string(kMaxDataDepth) + " levels");
    // Every branch either consumes exactly one value and returns, or breaks out to the error path
    // after the switch. On an error `out` may hold a partial result, which the caller must
    // discard.
    switch (kind) {
        case Kind::object: {
            if (auto begun = r.beginObject(); !begun) return begun;
            // Members are collected before anything is written, since neither their order nor a
            // repeated key is known until the object ends. For example {"b": 1.50, "a": [1, 2],
            // "b": 2} becomes {"a":[1,2],"b":2}. std::map supplies the ascending byte order.
            std::map<std::string, std::string> members;
            std::string key;
            while (true) {
                // Three outcomes: an error, false at the end of the object, or true with the name
                // stored in `key`. The nested call below has its own `key`, so this one survives
                // the recursion.
                const auto more = r.nextMember(key);
                if (!more) return std::unexpected(more.error());
                if (!*more) break;
                // A fresh buffer for each member, because its final place in the output is decided
                // only by the sorting.
                std::string value;
                if (auto written = appendCanonical(r, value, depth + 1); !written) return written;
                // Assignment replaces an earlier value of the same key, which is what makes the
                // last one win; emplace would keep the first.
                members[key] = std::move(value);
            }
            out += '{';
            for (auto it = members.begin(); it != members.end(); ++it) {
                // The comma goes before every member but the first, so an empty object comes out
                // as {} with no special case.
                if (it != members.begin()) out += ',';
                json::appendString(out, it->first, json::EscapeHTML::yes);
                out += ':';
                out += it->second;
            }
            out += '}';
            return {};
        }
        case Kind::array: {
            if (auto begun = r.beginArray(); !begun) return begun;
            out += '[';
            // Order matters in an array, so elements are appended straight to `out` without the
            // buffering that objects need. `first` turns false after one element, and an empty
            // array gives [].
            for (bool first = true;; first = false) {
                const auto more = r.nextElement();
                if (!more) return std::unexpected(more.error());
                if (!*more) break;
                if (!first) out += ',';
                if (auto written = appendCanonical(r, out, depth + 1); !written) return written;
            }
            out += ']';
            return {};
        }
        case Kind::string: {
            // The string is decoded and then escaped again, so different spellings of the same
            // text in the input end up identical in the output.
            auto text = r.readString();
            if (!text) return std::unexpected(text.error());
            json::appendString(out, *text, json::EscapeHTML::yes);
            return {};
        }
        case Kind::number: {
            // The token is copied as text and never parsed: 1.50 stays 1.50 and 9007199254740993,
            // which a double would round, keeps its last digit.
            auto token = r.readNumber();
            if (!token) return std::unexpected(token.error());
            out += *token;
            return {};
        }
        case Kind::boolean: {
            auto value = r.readBool();
            if (!value) return std::unexpected(value.error());
            out += *value ? "true" : "false";
            return {};
        }
        case Kind::null: {
            if (auto read = r.readNull(); !read) return read;
            out += "null";
            return {};
        }
        case Kind::invalid: break;
    }
    // Reached only for a value whose kind could not be told. Skipping it lets the reader report
    // its own, more exact error; the general message is the fallback if the skip succeeds.
    auto skipped = r.skipValue();
    return skipped ? fail("invalid JSON value") : std::unexpected(skipped.error());
}

// Returns the --data text as the canonical JSON object of the entry's data; text that is
// not one JSON object ends the command with the decoder's message (a usage error).
std::string getDataFlagJSON(std::string_view data) {
    // Text that is not valid JSON is rejected here, before the check for an object, so the user
    // sees the parser's message for it.
    auto doc = json::Document::load(data);
    if (!doc) fatal(doc.error().message, ErrorKind::usage);
    json::Reader reader(doc->text());
    if (reader.peek() != json::Reader::Kind::object) {
        // The decoder names what the text holds instead of an object.
        std::map<std::string, json::Value> object;
        // Decoding into a map is done only for its error message; the result is thrown away. An
        // array such as [1] makes it fail with a message naming the mismatch, while null decodes
        // without error and therefore needs the fixed text below.
        auto decoded = json::decode(data, object);
        fatal(decoded ? "cannot decode null into value of type map" : decoded.error().message, ErrorKind::usage);
    }
    // Starts at depth 0 with the outer object. A failure ends the command, so a partly filled
    // `out` is never returned.
    std::string out;
    if (auto appended = appendCanonical(reader, out, 0); !appended) fatal(appended.error().message, ErrorKind::usage);
    return out;
}

// The data is spliced in unquoted because it is already JSON. With ID 3 and the data {"id":
// "1AC3"} the body is {"data":{"id":"1AC3"},"externalClassifierId":3}.
std::string createClassifierEntryCreateJSON(std::int64_t classifierID, std::string_view data) {
    return R"({"data":)" + getDataFlagJSON(data) + R"(,"externalClassifierId":)" + std::to_string(classifierID) + "}";
}

// Carries only the data; the entry being changed is named by the request path, not by the body.
std::string createClassifierEntryUpdateJSON(std::string_view data) {
    return R"({"data":)" + getDataFlagJSON(data) + "}";
}

// Filled by the flags of ls. Empty strings and a zero classifierID mean that the filter was not
// given and is left out of the query.
struct EntryLsOptions {
    bool all = false;
    std::optional<std::string> archived;  // whether --archived was given
    std::string archivedValue;
    // Both are sent as separate query parameters.
    std::string key, value;
    std::int64_t classifierID = 0;
    api::PagingOptions paging;
};

// Shared by create and update, each of which binds only the ID it needs; the other stays 0.
struct EntryEditOptions {
    std::int64_t classifierID = 0;  // create
    std::int64_t entryID = 0;       // update
    std::string data;
    // Handed to givenBody, whose result decides whether the body is taken as given or built from
    // the flags.
    std::optional<std::string> bodyFile;  // --body-file
};

// Shared by delete, archive and unarchive.
struct EntryIDOptions {
    std::int64_t entryID = 0;
};

// Used by update and delete, which accept the ID as a flag or as an argument. Zero means that no
// ID was found; stopping here keeps a request from going out to a path ending in "/0".
std::int32_t getClassifierEntryID(std::int64_t flagValue, const cli::Args& args) {
    auto id = api::getID(flagValue, args, "classifier-entry-id");
    if (id == 0) fatal("No classifier-entry-id for classifier entry specified", ErrorKind::usage);
    return id;
}

// The constant is a string_view, so it is turned into a string before the rest can be appended. ID
// 7 gives "api/external-classifier-entry/7".
std::string entryPath(std::int64_t id) { return std::string(kEntryPath) + "/" + std::to_string(id); }

// Unlike the classifier list, the entries are fetched through the pagination helper, which takes
// the paging flags next to the filters, and are printed in a separate step afterwards.
void runClassifierEntryLs(const EntryLsOptions& options, const cli::Args&) {
    if (options.all && options.archived) fatal("Use either --all or --archived flag", ErrorKind::usage);
    http::Values query;
    // Always sent, with the deprecated --all translated to "include", as in the classifier list.
    query["archived"] = {options.all ? std::string("include") : options.archivedValue};
    if (!options.key.empty()) query["key"] = {options.key};
    if (!options.value.empty()) query["value"] = {options.value};
    // Zero is the flag's default, so no filter is sent for it and entries are not restricted to
    // one classifier.
    if (options.classifierID != 0) query["externalClassifierId"] = {std::to_string(options.classifierID)};
    auto entries = api::paginationOnClassifierEntries(options.paging, query, {});
    api::printModel(entries, "Error parsing model: ");
}

// The body comes from one of two sources: a given JSON body, sent as it is, or the flags. The
// reply is decoded as an entry and printed.
void runClassifierEntryCreate(const EntryEditOptions& options, const cli::Args&) {
    api::requireConfig();
    std::string body;
    // A given body takes precedence and skips the checks in the other branch, so neither
    // --classifier-id nor --data is demanded with it. It also bypasses the canonical rewriting
    // done for --data.
    if (auto given = api::givenBody(options.bodyFile)) {
        body = std::move(*given);
    } else {
        // Both values are needed to build the body. They are checked before the JSON is parsed, so
        // a missing flag is reported as such and not as a decoding error.
        if (options.classifierID == 0) fatal("No classifier-id for classifier entry specified", ErrorKind::usage);
        if (options.data.empty()) fatal("No data for classifier entry specified", ErrorKind::usage);
        body = createClassifierEntryCreateJSON(options.classifierID, options.data);
    }
    auto resp = api::sendOrFail(api::call("POST", kEntryPath, body), "Error creating classifier entry: ");
    records::classifierEntry entry;
    api::printReply(resp, entry);
}

// Follows the same two body sources as create, but sends a PATCH to the path of an existing entry.
void runClassifierEntryUpdate(const EntryEditOptions& options, const cli::Args& args) {
    api::requireConfig();
    // Resolved before the body is looked at, because the path needs the ID even when a complete
    // body is given.
    const auto id = getClassifierEntryID(options.entryID, args);
    std::string body;
    if (auto given = api::givenBody(options.bodyFile)) {
        body = std::move(*given);
    } else {
        if (options.data.empty()) fatal("No data for classifier entry specified", ErrorKind::usage);
        body = createClassifierEntryUpdateJSON(options.data);
    }
    auto resp = api::sendOrFail(api::call("PATCH", entryPath(id), body), "Error updating classifier entry: ");
    records::classifierEntry entry;
    api::printReply(resp, entry);
}

// Only the outcome of the request matters here: no reply is decoded and no success line is logged.
void runClassifierEntryDelete(const EntryIDOptions& options, const cli::Args& args) {
    const auto id = getClassifierEntryID(options.entryID, args);
    api::sendOrFailRunning(api::call("DELETE", entryPath(id)));
}

// Changes the archived state with a PATCH, where classifiers use PUT. The ID comes from the
// required flag alone; positional arguments are not read.
void runClassifierEntryArchive(const EntryIDOptions& options, const cli::Args&) {
    const auto id = options.entryID;
    const std::string body = api::archivedBody(true);
    api::requireConfig();
    // Named because it serves both the request and the error prefix.
    const std::string path = entryPath(id);
    api::sendOrFail(api::call("PATCH", path, body), "Error while Archiving " + path + ": ");
    logLine("Successfully archive classifier entry with ID " + std::to_string(id) + ".");
}

// Same request as archiving, with the archived state in the body set to false.
void runClassifierEntryUnarchive(const EntryIDOptions& options, const cli::Args&) {
    const auto id = options.entryID;
    const std::string body = api::archivedBody(false);
    api::requireConfig();
    api::sendOrFail(api::call("PATCH", entryPath(id), body), "Error occur while un-archiving classifier entry: ");
    logLine("Successfully un-archive classifier entry with ID " + std::to_string(id) + ".");
}

// Has no options, so it takes the command itself and is passed directly to add instead of going
// through handle.
void runClassifierEntryRefresh(cli::Command&, const cli::Args&) {
    api::requireConfig();
    const std::string path = std::string(kEntryPath) + "/graph/refresh";
    // The POST carries no body, since the path alone says what to do. On success nothing is
    // printed here.
    api::sendOrFail(api::call("POST", path), "Error running GRAPH REFRESH " + path + ": ");
}

// Shared by the --data flags of create and update, so that their help texts stay the same.
constexpr const char* kDataUsage =
    "Data of the classifier entry. Flat JSON object where each property corresponds to a property of the classifier.";

// Appended to the examples of create and update, whose JSON arguments contain double quotes. The
// two leading spaces line it up with the example lines before it.
constexpr const char* kQuotingNote =
    "  # Some versions of PowerShell need the double quotes inside the JSON escaped with\n"
    "  # backslashes, see\n"
    "  # https://learn.microsoft.com/en-us/powershell/module/microsoft.powershell.core/about/about_quoting_rules";

}  // namespace

// Each subcommand follows the same pattern: declare the flags, attach the handler, then bind the
// flags to the options object that handle returns. Flag names are repeated as plain strings in
// these calls, so renaming one means changing every place that mentions it.
void registerClassifierEntryCommands(cli::Command& root) {
    cli::Command& entry = root.at("classifier-entry");

    auto& ls = entry.add("ls", "List external classifier entries");
    ls.prints = json::prints<json::List<records::classifierEntry>>();
    ls.aliases = {"list"};
    ls.longHelp =
        "List external classifier entries. Archived entries are left out unless they are asked for\n"
        "with --archived=include (or --archived=only for archived entries alone).\n"
        "The classifiers themselves are listed with \"zem classifier ls\".";
    ls.flags().addBool("all", "a", false, "Include archived external classifier entries");
    ls.markDeprecated("all", "please use --archived=include instead");
    ls.flags().addInt("classifier-id", "", 0,
                      "Only list classifier entries which belong to the classifier specified with this ID");
    ls.flags().addText("archived", "", "exclude",
                       "Filters the external classifier entries by 'archived' property. Allowed values are: "
                       "(include | exclude | only)");
    ls.markChoices("archived", {"include", "exclude", "only"});
    ls.flags().addText("key", "", "",
                       "Filters the external classifiers entries by key. Can only be used in combination with the "
                       "--value flag.");
    ls.flags().addText("value", "", "",
                       "Filters the external classifiers entries by value. Can only be used in combination with the "
                       "--key flag.");
    auto& lsOptions = ls.handle(runClassifierEntryLs);
    // The paging flags are added by a shared helper that gets the paging part of the options
    // directly, so they need no bind calls here.
    api::addPaginationFlags(ls, lsOptions.paging);
    ls.bind("all", lsOptions.all);
    // Two targets for one flag: the optional tells the handler whether it clashes with --all, the
    // string holds the value to send.
    ls.bind("archived", lsOptions.archived);
    ls.bind("archived", lsOptions.archivedValue);
    ls.bind("key", lsOptions.key);
    ls.bind("value", lsOptions.value);
    ls.bind("classifier-id", lsOptions.classifierID);

    auto& create = entry.add("create", "Create classifier entry", {}, cli::maximumNArgs(2));
    create.writes = true;
    create.prints = json::prints<records::classifierEntry>();
    create.aliases = {"new"};
    create.longHelp =
        "Create a classifier entry. Its data is given with the flags or as a JSON body on stdin.";
    api::describeStdinBody(create);
    // The literal is wrapped in std::string because two C strings cannot be joined with +.
    create.example = std::string(
                         "  # An entry of a classifier with one property\n"
                         "  zem classifier-entry create --classifier-id=1 --data='{\"Documenttype\": \"Special Document\"}'\n"
                         "\n"
                         "  # An entry of a classifier with an id and a name property\n"
                         "  zem classifier-entry create --classifier-id=3 --data='{\"id\": \"1AC3\", \"name\": \"Factory plant\"}'\n"
                         "\n") +
                     kQuotingNote;
    create.flags().addInt("classifier-id", "", 0,
                          "Create a classifier entry which belongs to the classifier specified with this ID");
    create.flags().addText("data", "", "", kDataUsage);
    auto& createOptions = create.handle(runClassifierEntryCreate);
    create.bind("classifier-id", createOptions.classifierID);
    create.bind("data", createOptions.data);
    // Bound to an optional, so an absent flag can be told apart from an empty one.
    create.bind(api::kBodyFileFlag, createOptions.bodyFile);
    // Names the flags from which the handler builds a body when none is given. For create that
    // includes the classifier ID, which is part of the JSON.
    api::markBodyFlags(create, {"classifier-id", "data"});

    auto& update = entry.add("update [classifier-entry-id]", "Update classifier entry", {},
                             cli::maximumNArgs(2));
    update.writes = true;
    update.prints = json::prints<records::classifierEntry>();
    update.longHelp =
        "Update a classifier entry. Its new data is given with the flags or as a JSON body on stdin.";
    api::describeStdinBody(update);
    update.example =
        std::string(
            "  # An entry of a classifier with one property\n"
            "  zem classifier-entry update --classifier-entry-id=1 --data='{\"Documenttype\": \"Special Document\"}'\n"
            "\n"
            "  # An entry of a classifier with an id and a name property\n"
            "  zem classifier-entry update --classifier-entry-id=3 --data='{\"id\": \"1AC3\", \"name\": \"Factory plant\"}'\n"
            "\n") +
        kQuotingNote;
    update.flags().addInt("classifier-entry-id", "", 0, "ID of the classifier entry to update");
    update.flags().addText("data", "", "", kDataUsage);
    auto& updateOptions = update.handle(runClassifierEntryUpdate);
    update.bind("classifier-entry-id", updateOptions.entryID);
    update.bind("data", updateOptions.data);
    update.bind(api::kBodyFileFlag, updateOptions.bodyFile);
    // Only --data is listed: the entry ID goes into the path and is needed with a given body too.
    api::markBodyFlags(update, {"data"});

    auto& del = entry.add("delete [classifier-entry-id]", "Delete classifier entry", {},
                          cli::maximumNArgs(1));
    del.writes = true;
    del.prints = json::printsNothing();
    del.aliases = {"del", "rm"};
    del.flags().addInt("classifier-entry-id", "", 0, "The ID of the classifier entry to delete");
    // The flag is not marked as required, unlike in archive and unarchive, because the ID may also
    // come as an argument; the handler reports a missing one itself.
    del.bind("classifier-entry-id", del.handle(runClassifierEntryDelete).entryID);

    auto& archive = entry.add("archive", "Archive classifier entry", {}, cli::maximumNArgs(1));
    archive.writes = true;
    archive.prints = json::printsNothing();
    archive.flags().addInt("classifier-entry-id", "", 0,
                           "Archive classifier entry which belong to the specified classifier entry ID");
    // The handler reads nothing but this flag and does not check for zero, so the requirement has
    // to be stated here.
    archive.markRequired("classifier-entry-id");
    archive.bind("classifier-entry-id", archive.handle(runClassifierEntryArchive).entryID);

    auto& unarchive =
        entry.add("unarchive", "Unarchive classifier entry", {}, cli::maximumNArgs(1));
    unarchive.writes = true;
    unarchive.prints = json::printsNothing();
    unarchive.flags().addInt("classifier-entry-id", "", 0,
                             "Unarchive classifier entry which belong to the specified classifier entry ID");
    unarchive.markRequired("classifier-entry-id");
    unarchive.bind("classifier-entry-id", unarchive.handle(runClassifierEntryUnarchive).entryID);

    // Uses the form of add that takes the handler directly, as there are no flags to bind.
    auto& refresh = entry.add("refresh", "Refresh classifier entry graph", runClassifierEntryRefresh);
    refresh.writes = true;
    refresh.prints = json::printsNothing();
}

}  // namespace zem::cmd
