// The progress commands: listing, inspection, renaming, locking, reopening and classifier
// entries. The CSV export and report PDFs are in progress_report.cpp.

#include "cmd/progress.hpp"

#include <string>
#include <vector>

#include "api/classifier_entries.hpp"
#include "api/input.hpp"
#include "api/pagination.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/instruction.hpp"
#include "records/paging.hpp"
#include "records/progress.hpp"

namespace zem::cmd {
namespace {

// The "{}" mark is filled in by timeRangeUsage, so the text must keep at least one; the lookup
// there has no branch for a missing mark.
constexpr const char* kTimeRangeUsage =
    "Time range filters apply for the {} attribute, and timestamps must be according to ISO 8601 (UTC), "
    "e.g. 2019-07-23T13:10:11+02:00..2019-08-23T13:10:11+02:00";

// Builds the help text for one time filter, so --updated-at and --created-at share their wording.
// With "updated-at" the result begins "Time range filters apply for the updated-at attribute".
std::string timeRangeUsage(const std::string& attribute) {
    std::string usage = kTimeRangeUsage;
    // The 2 is the length of "{}". The replacement is made in the local copy, which leaves the
    // shared constant as it was for the next flag.
    return usage.replace(usage.find("{}"), 2, attribute);
}

// Base path for requests about one progress: id 42 gives "api/progress/42", and callers append
// parts such as "/lock" or "/reopen". There is no trailing slash, so what they append starts with
// one.
std::string progressPath(std::int32_t id) { return "api/progress/" + std::to_string(id); }

// Returns the `states` values of a --state word; "in-progress" covers every unfinished state.
std::vector<std::string> statesOf(const std::string& state) {
    // An empty list means no filter: runProgressLs then leaves "states" out of the query instead
    // of sending an empty value.
    if (state == "all") return {};
    // "completed" is a second spelling of "done"; the query carries "done" for both.
    if (state == "done" || state == "completed") return {"done"};
    if (state == "paused" || state == "problem") return {state};
    // The one word that becomes several values. Plain "in-progress" is also a state of its own, so
    // asking for it brings in problem and paused progresses as well; --state=problem or
    // --state=paused narrows the list to one of them.
    if (state == "in-progress") return {"in-progress", "problem", "paused"};
    // Words outside the ones above, an empty one included, end the command as a usage error. fatal
    // does not come back, which is why no return follows.
    fatal("State flag could not be parsed: " + state, ErrorKind::usage);
}

// Filled from the flags of `progress ls` through the bindings in registerProgressCommands. For
// most fields the empty or zero value stands for "filter not given", and runProgressLs then leaves
// the parameter out of the query.
struct ProgressLsOptions {
    std::string lang;
    std::string state;
    std::string updatedAt, createdAt;
    std::string classifierCombination;
    bool includeClassifierChildren = false;
    bool includeClassifierParents = false;
    std::vector<std::int64_t> classifierIDs, classifierEntryIDs, orderIDs;
    // User ids; 0 means no filter, so a user with id 0 could not be asked for.
    std::int64_t createdBy = 0, updatedBy = 0;
    std::string valueSearch;
    // Three cases are needed here: unset lists both kinds, while true and false each select one. A
    // plain bool could not tell --offline=false from a flag that was left out.
    std::optional<bool> offline;
    api::PagingOptions paging;
};

// The values of the leaves that name one progress.
struct ProgressOptions {
    // Value of --progress-id, with 0 as the flag's default. The handlers pass it to api::getID
    // together with the positional arguments, since most leaves name the progress in either way.
    std::int64_t progressID = 0;
    std::string lang;
    std::string updatedAt;                       // interaction-value
    std::vector<std::int64_t> interactionTagIDs;  // interaction-value
    std::string archived;                        // media-feedback
    std::string name;                            // update
    bool locked = true;                          // lock
    std::string note;                            // reopen
};

// Turns the options into query parameters and hands them to the paginated list call. The checks on
// --state and --value-search come before that call, so a bad value ends the command without a list
// request.
void runProgressLs(const ProgressLsOptions& options, const cli::Args&) {
    http::Values values;
    // The flag's default is "done", so a plain `progress ls` sends states=done. With
    // --state=in-progress the key gets three values, and with --state=all it is not set.
    if (auto states = statesOf(options.state); !states.empty()) values["states"] = states;
    api::applyPaginationParameters(values, options.paging);
    if (!options.updatedAt.empty()) values["updatedAt"] = {options.updatedAt};
    if (!options.createdAt.empty()) values["createdAt"] = {options.createdAt};
    // Sent without an emptiness test, unlike its neighbours: the flag has a default,
    // "intersection", so there is normally a value even when no classifier filter is used.
    values["classifierCombination"] = {options.classifierCombination};
    if (options.includeClassifierChildren) values["includeClassifierChildren"] = {"true"};
    if (options.includeClassifierParents) values["includeClassifierParents"] = {"true"};
    // The ids travel as one bracketed text value under a single key, not as one value per id. The
    // key is left out for an empty list, so an unused filter does not reach the server as "[]".
    if (!options.classifierEntryIDs.empty())
        values["selectedClassifierEntryIds"] = {api::bracketedList(options.classifierEntryIDs)};
    if (!options.classifierIDs.empty()) values["selectedClassifierIds"] = {api::bracketedList(options.classifierIDs)};
    if (!options.lang.empty()) values["lang"] = {options.lang};
    if (options.createdBy != 0) values["createdBy"] = {std::to_string(options.createdBy)};
    if (options.updatedBy != 0) values["updatedBy"] = {std::to_string(options.updatedBy)};
    // The server searches entered values only from three bytes on.
    if (const auto& search = options.valueSearch; !search.empty()) {
        // Two bytes such as "ab" are refused here and "abc" passes. An empty search never gets
        // this far; it counts as no filter.
        if (search.size() < 3)
            fatal("Submitted flag \"--value-search=" + search +
                      "\" is to short, search string must be at least three characters long.",
                  ErrorKind::usage);
        values["valueSearch"] = {search};
    }
    // The condition asks whether the flag was given, not whether it is true; the dereference then
    // reads the value. So --offline=false sends "false", and leaving the flag out sends nothing.
    if (options.offline) values["offline"] = {*options.offline ? "true" : "false"};
    if (!options.orderIDs.empty()) values["orderIds"] = {api::bracketedList(options.orderIDs)};
    // `values` is moved into the call and must not be read afterwards, so add new filters above
    // this line. The paging options are used twice: earlier for the query parameters and here to
    // steer the listing.
    api::runPaginatedList<records::paginatedProgress>(options.paging, "api/progress", std::move(values),
                                                      api::Paging::optional);
}

// Reads one progress and prints it. The language goes in the query and the id in the path;
// `progress` supplies the record type for decoding the reply.
void runProgressGet(const ProgressOptions& options, const cli::Args& args) {
    http::Values values = api::langQuery(options.lang);
    auto id = api::getID(options.progressID, args, "progress-id");
    records::progress progress;
    api::getAndPrint(progressPath(id), values, progress);
}

void runProgressGetHistory(const ProgressOptions& options, const cli::Args& args) {
    // The id may come from --progress-id or from the positional argument; "progress-id" is the
    // name handed over for it.
    auto id = api::getID(options.progressID, args, "progress-id");
    json::List<records::progressHistory> history;
    // The history has its own root and does not hang below progressPath: id 42 reads
    // "api/progress-history/progress/42". No query is sent, so --lang has no effect on this leaf.
    api::getAndPrint("api/progress-history/progress/" + std::to_string(id), {}, history);
}

// Reads below the progress's own path, for id 42 "api/progress/42/step-log-timestamp". The query
// is empty, so the bound --lang value is not used.
void runProgressGetStepLog(const ProgressOptions& options, const cli::Args& args) {
    auto id = api::getID(options.progressID, args, "progress-id");
    json::List<records::stepLog> stepLogs;
    api::getAndPrint(progressPath(id) + "/step-log-timestamp", {}, stepLogs);
}

// Two filters shape the query and follow different rules: the time range is left out when empty,
// while the tag list is sent in either case.
void runProgressGetInteractionValues(const ProgressOptions& options, const cli::Args& args) {
    http::Values values;
    if (!options.updatedAt.empty()) values["updatedAt"] = {options.updatedAt};
    // Always sent, "[]" when no tag is given.
    values["interactionTagIds"] = {api::bracketedList(options.interactionTagIDs)};
    auto id = api::getID(options.progressID, args, "progress-id");
    json::List<records::interactionValue> interactionValues;
    api::getAndPrint(progressPath(id) + "/interaction-value", values, interactionValues);
}

void runProgressGetMediaFeedback(const ProgressOptions& options, const cli::Args& args) {
    http::Values values;
    // Passed on unchecked: the server knows which filters it takes.
    if (!options.archived.empty()) values["archived"] = {options.archived};
    auto id = api::getID(options.progressID, args, "progress-id");
    json::List<records::mediaFeedback> feedback;
    api::getAndPrint(progressPath(id) + "/media-feedback", values, feedback);
}

void runProgressUpdate(const ProgressOptions& options, const cli::Args& args) {
    auto id = api::getID(options.progressID, args, "progress-id");
    json::Value::Object body;
    // The body holds just what is to change. Without --name it stays an empty object, and the PUT
    // request is still sent.
    if (!options.name.empty()) body["name"] = options.name;
    api::requireConfig();
    // A failed request ends the command here with the given prefix, so the success line below is
    // reached only after the server accepted the update.
    api::sendOrFail(api::call("PUT", progressPath(id), api::encodeBody(json::Value(body))),
                    "Error occurred while updating progress title: ");
    logLine("Successfully update progress title");
}

// Reports the outcome of a lock or unlock request; the wording follows what was asked
// for, since the reply says nothing about it.
void lockProgressResponse(bool locked, const Result<http::Response>& outcome) {
    // The verb form goes into the error text; the success lines need another form and are written
    // out in full.
    const std::string action = locked ? "locking" : "unlocking";
    // fatal ends the command, so the success line cannot follow an error.
    if (!outcome) fatal("Error occurred while " + action + " the progress: " + outcome.error().message);
    logLine(locked ? "Successfully locked the progress" : "Successfully unlocked the progress");
}

// Handles both directions: --locked=true sends {"locked":true} and --locked=false sends
// {"locked":false}, to the same "/lock" path with the same method.
void runProgressLock(const ProgressOptions& options, const cli::Args& args) {
    auto id = api::getID(options.progressID, args, "progress-id");
    const bool locked = options.locked;
    const std::string body = api::encodeBody(json::Value(json::Value::Object{{"locked", locked}}));
    api::requireConfig();
    // Uses send and not sendOrFail, because the failure text depends on the direction. The result
    // goes unopened to lockProgressResponse, which picks the wording.
    lockProgressResponse(locked, api::send(api::call("PATCH", progressPath(id) + "/lock", body)));
}

// Sends the reason as the body and the language as the query, then prints the reopened progress
// from the reply.
void runProgressReopen(const ProgressOptions& options, const cli::Args& args) {
    auto id = api::getID(options.progressID, args, "progress-id");
    const http::Values values = api::langQuery(options.lang);
    // The framework only sees that --note was written; an empty reason is refused here.
    const auto& note = options.note;
    // Checked before the configuration is required and before anything is sent, so an empty reason
    // is reported as a usage error even where no server is configured.
    if (note.empty()) fatal("Note flag is empty. Provide reason to reopen progress", ErrorKind::usage);
    const std::string body = api::encodeBody(json::Value(json::Value::Object{{"note", note}}));
    api::requireConfig();
    // The reply is kept, unlike in the update and lock handlers, because this leaf prints the
    // progress it contains.
    auto resp = api::sendOrFail(api::call("PATCH", progressPath(id) + "/reopen", body, values),
                                "Error occurred while reopening progress: ");
    records::progress progress;
    api::printReply(resp, progress);
}

// Adds --progress-id and makes `run` the leaf's handler; returns its options, --lang bound.
ProgressOptions& addProgressIDFlag(cli::Command& cmd, void (*run)(const ProgressOptions&, const cli::Args&),
                                   std::string usage = "The ID of the progress") {
    // The flag is declared before it is bound below. Its default 0 matches the default of
    // ProgressOptions::progressID.
    cmd.flags().addInt("progress-id", "", 0, std::move(usage));
    // The options type follows from the handler's signature. The reference leads to the object the
    // handler will receive, so a caller that binds further flags through it adds to the same set
    // of values.
    auto& options = cmd.handle(run);
    cmd.bind("progress-id", options.progressID);
    // --lang is not declared in this helper: it is the persistent flag of the `progress` group.
    // Leaves whose handler ignores the language accept it too.
    cmd.bind("lang", options.lang);
    return options;
}

// Builds the `classifier-entry` leaf for both `add` and `remove`. The two differ in their help
// texts and in `assign`, which tells the shared handler whether to attach or detach.
void addClassifierEntryLeaf(cli::Command& parent, std::string shortHelp, std::string longHelp, api::Assign assign) {
    auto& leaf = parent.add("classifier-entry", std::move(shortHelp));
    leaf.longHelp = std::move(longHelp);
    // SingleEntryFlag::no is given here and again to the handler below. The two must agree, or the
    // handler would expect a different set of flags from the one declared.
    api::addClassifierEntryAssignFlags(leaf, "The IDs of the classifier entries (required)", api::SingleEntryFlag::no);
    leaf.flags().addInt("progress-id", "", 0, "The ID of the progress (required)");
    leaf.markRequired("classifier-entry-ids");
    // Here the id is a required flag, not a positional argument as in most other leaves, since the
    // command names two kinds of ids.
    leaf.markRequired("progress-id");
    // No handler of this file runs for this leaf. The shared one gets the entity name "progress"
    // and the name of the flag that holds its id.
    api::handleClassifierEntryAssignment(leaf, "progress", "progress-id", assign, api::SingleEntryFlag::no);
}

}  // namespace

// Builds the command tree of the group: for each leaf it declares flags, sets the handler and
// binds the flags to the options that handler returned. The help texts and defaults set here are
// part of what the handlers rely on.
void registerProgressCommands(cli::Command& root) {
    // Looked up, not added: the `progress` group has to exist in `root` before this function runs.
    cli::Command& progress = root.at("progress");
    // Persistent, so the leaves below share one declaration and just bind it. It is placed ahead
    // of them because their bindings refer to "lang" by name.
    progress.persistentFlags().addText(
        "lang", "l", "", "Language to use; if not set the servers default is used; does not always have an effect");

    auto& ls = progress.add("ls", "List all progresses", {}, cli::noArgs());
    ls.prints = json::prints<json::List<records::progressWithoutPDFProperty>>();
    ls.aliases = {"list"};
    ls.longHelp =
        "List all finished progresses, to retrieve all unfinished progresses set the --state=in-progress flag.";
    {
        auto& f = ls.flags();
        // The default "done" is what makes a plain `ls` show finished progresses; statesOf turns
        // the word into query values. A new choice needs a branch there, or it ends as a usage
        // error.
        f.addText("state", "", "done", "Filter progress by state, possible values are: all, in-progress, problem, paused, done");
        ls.markChoices("state", {"all", "in-progress", "problem", "paused", "done"});
        f.addText("updated-at", "", "", timeRangeUsage("updated-at"));
        f.addText("created-at", "", "", timeRangeUsage("created-at"));
        // The default must stay a valid choice, because runProgressLs sends this value even when
        // the flag is not used.
        f.addText("classifier-combination", "", "intersection",
                  "Set on \"union\" or \"intersection\" for applying that combination operation on the results from "
                  "the classifier entries");
        ls.markChoices("classifier-combination", {"union", "intersection"});
        f.addBool("include-classifier-children", "", false, "Set for including results from child classifier entries");
        f.addBool("include-classifier-parents", "", false, "Set for including results from parent classifier entries");
        f.addIntList("classifier-ids", "", "Filter list by classifier id. Usage: --classifier-ids=1,2,3");
        f.addIntList("classifier-entry-ids", "", "Filter list by classifier entry id. Usage: --classifier-entry-ids=1,2,3");
        f.addInt("created-by", "", 0, "Filter list by the creator of the progress given by the user-id");
        f.addInt("updated-by", "", 0, "Filter list by the last user that updated the progress given by the user-id");
        f.addText("value-search", "", "",
                  "Search for progress where submitted string was entered in an interaction; Search string must be at "
                  "least three characters");
        // The declared default is false, but the value is bound to a std::optional, which lets
        // runProgressLs treat "not given" as no filter at all.
        f.addBool("offline", "", false,
                  "Filter progress by offline property if not explicitly set the results will not be filtered");
        f.addIntList("order-ids", "", "Filter list by order ids. Usage: --order-ids=1,2,3");
    }
    // The bindings below write into the object returned here. A flag declared above but not bound
    // would be accepted without reaching runProgressLs.
    auto& lsOptions = ls.handle(runProgressLs);
    api::addPaginationFlags(ls, lsOptions.paging);
    ls.bind("lang", lsOptions.lang);
    ls.bind("state", lsOptions.state);
    ls.bind("updated-at", lsOptions.updatedAt);
    ls.bind("created-at", lsOptions.createdAt);
    ls.bind("classifier-combination", lsOptions.classifierCombination);
    ls.bind("include-classifier-children", lsOptions.includeClassifierChildren);
    ls.bind("include-classifier-parents", lsOptions.includeClassifierParents);
    ls.bind("classifier-ids", lsOptions.classifierIDs);
    ls.bind("classifier-entry-ids", lsOptions.classifierEntryIDs);
    ls.bind("created-by", lsOptions.createdBy);
    ls.bind("updated-by", lsOptions.updatedBy);
    ls.bind("value-search", lsOptions.valueSearch);
    ls.bind("offline", lsOptions.offline);
    ls.bind("order-ids", lsOptions.orderIDs);

    // `get` is a command with its own handler and also the parent of step-log, interaction-value,
    // classifier-entry and media-feedback, which are added to it below.
    auto& get = progress.add("get [progress-id]", "Retrieve a single progress by ID.", {},
                             cli::maximumNArgs(1));
    get.prints = json::prints<records::progress>();
    addProgressIDFlag(get, runProgressGet);

    auto& stepLog = get.add("step-log [progress-id]", "Get step logs", {}, cli::maximumNArgs(1));
    stepLog.prints = json::prints<json::List<records::stepLog>>();
    stepLog.longHelp = "Get step logs for progress which contains information when steps in progress where last opened";
    addProgressIDFlag(stepLog, runProgressGetStepLog);

    auto& interactionValue = get.add("interaction-value",
                                     "Retrieve the list of interaction values attached to a progress.",
                                     {}, cli::maximumNArgs(1));
    interactionValue.prints = json::prints<json::List<records::interactionValue>>();
    // The returned options already have the id and language bound; this leaf adds its two own
    // filters to them.
    auto& valueOptions = addProgressIDFlag(interactionValue, runProgressGetInteractionValues);
    interactionValue.flags().addText("updated-at", "", "", timeRangeUsage("updated-at"));
    interactionValue.flags().addIntList("interaction-tag-ids", "",
                                        "Interaction tag ids to filter down values to only values of interactions "
                                        "with those tags attached. Multiple values can be separated by comma");
    interactionValue.bind("updated-at", valueOptions.updatedAt);
    interactionValue.bind("interaction-tag-ids", valueOptions.interactionTagIDs);

    auto& classifierEntry = get.add("classifier-entry [progress-id]",
                                    "Retrieve the list of external classifier entries attached to the progress.",
                                    {}, cli::maximumNArgs(1));
    // Declared directly instead of through addProgressIDFlag, because this leaf has no handler
    // taking ProgressOptions. The shared classifier call below is given the flag's name instead.
    classifierEntry.flags().addInt("progress-id", "", 0, "The ID of the progress");
    api::handleGetClassifierEntries(classifierEntry, "api/progress", "progress-id");

    auto& mediaFeedback = get.add("media-feedback [progress-id]",
                                  "Retrieve the list of media feedback attached to the progress.",
                                  {});
    mediaFeedback.prints = json::prints<json::List<records::mediaFeedback>>();
    auto& feedbackOptions = addProgressIDFlag(mediaFeedback, runProgressGetMediaFeedback);
    mediaFeedback.flags().addText("archived", "", "exclude",
                                  "Filters the media feedback by 'archived' property. Allowed values are: (include | "
                                  "exclude | only)");
    // These are the same three words the help text lists; keep both in step when changing them.
    mediaFeedback.markChoices("archived", {"include", "exclude", "only"});
    mediaFeedback.bind("archived", feedbackOptions.archived);

    auto& history = progress.add("history [progress-id]", "Get progress history", {},
                                 cli::maximumNArgs(1));
    history.prints = json::prints<json::List<records::progressHistory>>();
    history.longHelp = "Get history of progress state changes and changes in the passed property";
    addProgressIDFlag(history, runProgressGetHistory);

    auto& update = progress.add("update [progress-id]", "Update the metadata of a progress by ID.");
    // Marks a command that changes data on the server; lock and reopen set it too, while the
    // reading leaves do not.
    update.writes = true;
    update.prints = json::printsNothing();
    auto& updateOptions = addProgressIDFlag(update, runProgressUpdate);
    update.flags().addText("name", "", "", "New name of the progress");
    update.bind("name", updateOptions.name);

    auto& lock = progress.add("lock [progress-id]", "Lock and Unlock progress by ID");
    lock.writes = true;
    lock.prints = json::printsNothing();
    auto& lockOptions = addProgressIDFlag(lock, runProgressLock);
    // The default true agrees with ProgressOptions::locked.
    lock.flags().addBool("locked", "", true, "The progress should be lock or unlock");
    lock.bind("locked", lockOptions.locked);
    lock.markRequired("progress-id");
    // Required despite its default, so the direction has to be written out: `--locked=false`
    // unlocks, and a bare `lock` without the flag is not taken as a request to lock.
    lock.markRequired("locked");

    auto& reopen = progress.add("reopen [progress-id]", "Reopen progress by ID");
    reopen.writes = true;
    reopen.prints = json::prints<records::progress>();
    auto& reopenOptions = addProgressIDFlag(reopen, runProgressReopen);
    reopen.flags().addText("note", "", "", "Reason of reopening progress");
    reopen.bind("note", reopenOptions.note);
    reopen.markRequired("progress-id");
    // This makes sure the flag is present; that its text is not empty is checked in
    // runProgressReopen.
    reopen.markRequired("note");

    // `add` and `remove` are plain groups without a handler; the work is done by the
    // classifier-entry leaf under each.
    auto& add = progress.add("add", "Attach entities to progress");
    addClassifierEntryLeaf(add, "Add classifier entry",
                           "Add classifier entry in progress. In case any of the progress or external classifier "
                           "entry ids \ndoesn't exist, the command will automatically ignore it not resulting in an error",
                           api::Assign::attach);
    auto& remove = progress.add("remove", "Remove entities from progress");
    addClassifierEntryLeaf(remove, "Remove classifier entry",
                           "Remove classifier entry from progress. In case any of the progress or external classifier "
                           "entry ids \ndoesn't exist, the command will automatically ignore it not resulting in an "
                           "error",
                           api::Assign::detach);

    // Adds the CSV and PDF leaves to the same group object, so the whole family is complete when
    // this function returns.
    registerProgressReportCommands(progress);
}

}  // namespace zem::cmd
