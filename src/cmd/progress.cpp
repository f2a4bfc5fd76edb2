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

constexpr const char* kTimeRangeUsage =
    "Time range filters apply for the {} attribute, and timestamps must be according to ISO 8601 (UTC), "
    "e.g. 2019-07-23T13:10:11+02:00..2019-08-23T13:10:11+02:00";

std::string timeRangeUsage(const std::string& attribute) {
    std::string usage = kTimeRangeUsage;
    return usage.replace(usage.find("{}"), 2, attribute);
}

std::string progressPath(std::int32_t id) { return "api/progress/" + std::to_string(id); }

// Returns the `states` values of a --state word; "in-progress" covers every unfinished state.
std::vector<std::string> statesOf(const std::string& state) {
    if (state == "all") return {};
    if (state == "done" || state == "completed") return {"done"};
    if (state == "paused" || state == "problem") return {state};
    if (state == "in-progress") return {"in-progress", "problem", "paused"};
    fatal("State flag could not be parsed: " + state);
}

void runProgressLs(cli::Command& cmd, const cli::Args&) {
    http::Values values;
    if (auto states = statesOf(cmd.getString("state")); !states.empty()) values["states"] = states;
    api::applyPaginationParameters(values, cmd);
    if (auto updatedAt = cmd.getString("updated-at"); !updatedAt.empty()) values["updatedAt"] = {updatedAt};
    if (auto createdAt = cmd.getString("created-at"); !createdAt.empty()) values["createdAt"] = {createdAt};
    values["classifierCombination"] = {cmd.getString("classifier-combination")};
    if (cmd.getBool("include-classifier-children")) values["includeClassifierChildren"] = {"true"};
    if (cmd.getBool("include-classifier-parents")) values["includeClassifierParents"] = {"true"};
    if (auto ids = cmd.getIntList("classifier-entry-ids"); !ids.empty())
        values["selectedClassifierEntryIds"] = {api::bracketedList(ids)};
    if (auto ids = cmd.getIntList("classifier-ids"); !ids.empty()) values["selectedClassifierIds"] = {api::bracketedList(ids)};
    if (auto lang = cmd.getString("lang"); !lang.empty()) values["lang"] = {lang};
    if (auto createdBy = cmd.getInt("created-by"); createdBy != 0) values["createdBy"] = {std::to_string(createdBy)};
    if (auto updatedBy = cmd.getInt("updated-by"); updatedBy != 0) values["updatedBy"] = {std::to_string(updatedBy)};
    // The server searches entered values only from three bytes on.
    if (auto search = cmd.getString("value-search"); !search.empty()) {
        if (search.size() < 3)
            fatal("Submitted flag \"--value-search=" + search +
                  "\" is to short, search string must be at least three characters long.");
        values["valueSearch"] = {search};
    }
    if (cmd.changed("offline")) values["offline"] = {cmd.getBool("offline") ? "true" : "false"};
    if (auto ids = cmd.getIntList("order-ids"); !ids.empty()) values["orderIds"] = {api::bracketedList(ids)};
    api::runPaginatedList<records::paginatedProgress>(cmd, "api/progress", std::move(values), api::Paging::optional);
}

void runProgressGet(cli::Command& cmd, const cli::Args& args) {
    http::Values values = api::langQuery(cmd);
    auto id = api::getID(cmd, args, "progress-id");
    records::progress progress;
    api::getAndPrint(progressPath(id), values, progress);
}

void runProgressGetHistory(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "progress-id");
    json::List<records::progressHistory> history;
    api::getAndPrint("api/progress-history/progress/" + std::to_string(id), {}, history);
}

void runProgressGetStepLog(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "progress-id");
    json::List<records::stepLog> stepLogs;
    api::getAndPrint(progressPath(id) + "/step-log-timestamp", {}, stepLogs);
}

void runProgressGetInteractionValues(cli::Command& cmd, const cli::Args& args) {
    http::Values values;
    if (auto updatedAt = cmd.getString("updated-at"); !updatedAt.empty()) values["updatedAt"] = {updatedAt};
    // Always sent, "[]" when no tag is given.
    values["interactionTagIds"] = {api::bracketedList(cmd.getIntList("interaction-tag-ids"))};
    auto id = api::getID(cmd, args, "progress-id");
    json::List<records::interactionValue> interactionValues;
    api::getAndPrint(progressPath(id) + "/interaction-value", values, interactionValues);
}

void runProgressGetExternalClassifier(cli::Command& cmd, const cli::Args& args) {
    api::runGetClassifierEntries(cmd, args, "api/progress", "progress-id");
}

void runProgressGetMediaFeedback(cli::Command& cmd, const cli::Args& args) {
    http::Values values;
    // Passed on unchecked: the server knows which filters it takes.
    if (auto archived = cmd.getString("archived"); !archived.empty()) values["archived"] = {archived};
    auto id = api::getID(cmd, args, "progress-id");
    json::List<records::mediaFeedback> feedback;
    api::getAndPrint(progressPath(id) + "/media-feedback", values, feedback);
}

void runProgressUpdate(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "progress-id");
    json::Value::Object body;
    if (auto name = cmd.getString("name"); !name.empty()) body["name"] = name;
    api::requireConfig();
    api::sendOrFail(api::call("PUT", progressPath(id), api::encodeBody(json::Value(body))), "Error occurred while updating progress title: ");
    logLine("Successfully update progress title");
}

// Reports the outcome of a lock or unlock request; the wording follows what was asked
// for, since the reply says nothing about it.
void lockProgressResponse(bool locked, const Result<http::Response>& outcome) {
    const std::string action = locked ? "locking" : "unlocking";
    if (!outcome) fatal("Error occurred while " + action + " the progress: " + outcome.error().message);
    logLine(locked ? "Successfully locked the progress" : "Successfully unlocked the progress");
}

void runProgressLock(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "progress-id");
    const bool locked = cmd.getBool("locked");
    const std::string body = api::encodeBody(json::Value(json::Value::Object{{"locked", locked}}));
    api::requireConfig();
    lockProgressResponse(locked, api::send(api::call("PATCH", progressPath(id) + "/lock", body)));
}

void runProgressReopen(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "progress-id");
    const http::Values values = api::langQuery(cmd);
    // The framework only sees that --note was written; an empty reason is refused here.
    auto note = cmd.getString("note");
    if (note.empty()) fatal("Note flag is empty. Provide reason to reopen progress");
    const std::string body = api::encodeBody(json::Value(json::Value::Object{{"note", note}}));
    api::requireConfig();
    auto resp = api::sendOrFail(api::call("PATCH", progressPath(id) + "/reopen", body, values), "Error occurred while reopening progress: ");
    records::progress progress;
    api::printReply(resp, progress);
}

void runProgressAddClassifierEntry(cli::Command& cmd, const cli::Args&) {
    api::runClassifierEntryAssignment(cmd, "progress", "progress-id", api::Assign::attach, api::SingleEntryFlag::no);
}

void runProgressRemoveClassifierEntry(cli::Command& cmd, const cli::Args&) {
    api::runClassifierEntryAssignment(cmd, "progress", "progress-id", api::Assign::detach, api::SingleEntryFlag::no);
}

void addProgressIDFlag(cli::Command& cmd, std::string usage = "The ID of the progress") {
    cmd.flags().addInt("progress-id", "", 0, std::move(usage));
}

void addClassifierEntryLeaf(cli::Command& parent, std::string shortHelp, std::string longHelp, cli::Handler run) {
    auto& leaf = parent.add("classifier-entry", std::move(shortHelp), std::move(run));
    leaf.prints = json::printsNothing();
    leaf.longHelp = std::move(longHelp);
    api::addClassifierEntryAssignFlags(leaf, "The IDs of the classifier entries (required)", api::SingleEntryFlag::no);
    addProgressIDFlag(leaf, "The ID of the progress (required)");
    leaf.markRequired("classifier-entry-ids");
    leaf.markRequired("progress-id");
}

}  // namespace

void registerProgressCommands(cli::Command& root) {
    cli::Command& progress = root.at("progress");
    progress.persistentFlags().addText(
        "lang", "l", "", "Language to use; if not set the servers default is used; does not always have an effect");

    auto& ls = progress.add("ls", "List all progresses", runProgressLs, cli::noArgs());
    ls.prints = json::prints<json::List<records::progressWithoutPDFProperty>>();
    ls.aliases = {"list"};
    ls.longHelp =
        "List all finished progresses, to retrieve all unfinished progresses set the --state=in-progress flag.";
    {
        auto& f = ls.flags();
        f.addText("state", "", "done", "Filter progress by state, possible values are: all, in-progress, problem, paused, done");
        ls.markChoices("state", {"all", "in-progress", "problem", "paused", "done"});
        f.addText("updated-at", "", "", timeRangeUsage("updated-at"));
        f.addText("created-at", "", "", timeRangeUsage("created-at"));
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
        f.addBool("offline", "", false,
                  "Filter progress by offline property if not explicitly set the results will not be filtered");
        f.addIntList("order-ids", "", "Filter list by order ids. Usage: --order-ids=1,2,3");
    }
    api::addPaginationFlags(ls);

    auto& get = progress.add("get [progress-id]", "Retrieve a single progress by ID.", runProgressGet,
                             cli::maximumNArgs(1));
    get.prints = json::prints<records::progress>();
    addProgressIDFlag(get);

    auto& stepLog = get.add("step-log [progress-id]", "Get step logs", runProgressGetStepLog, cli::maximumNArgs(1));
    stepLog.prints = json::prints<json::List<records::stepLog>>();
    stepLog.longHelp = "Get step logs for progress which contains information when steps in progress where last opened";
    addProgressIDFlag(stepLog);

    auto& interactionValue = get.add("interaction-value",
                                     "Retrieve the list of interaction values attached to a progress.",
                                     runProgressGetInteractionValues, cli::maximumNArgs(1));
    interactionValue.prints = json::prints<json::List<records::interactionValue>>();
    addProgressIDFlag(interactionValue);
    interactionValue.flags().addText("updated-at", "", "", timeRangeUsage("updated-at"));
    interactionValue.flags().addIntList("interaction-tag-ids", "",
                                        "Interaction tag ids to filter down values to only values of interactions "
                                        "with those tags attached. Multiple values can be separated by comma");

    auto& classifierEntry = get.add("classifier-entry [progress-id]",
                                    "Retrieve the list of external classifier entries attached to the progress.",
                                    runProgressGetExternalClassifier, cli::maximumNArgs(1));
    classifierEntry.prints = json::prints<json::List<records::classifierEntry>>();
    addProgressIDFlag(classifierEntry);

    auto& mediaFeedback = get.add("media-feedback [progress-id]",
                                  "Retrieve the list of media feedback attached to the progress.",
                                  runProgressGetMediaFeedback);
    mediaFeedback.prints = json::prints<json::List<records::mediaFeedback>>();
    addProgressIDFlag(mediaFeedback);
    mediaFeedback.flags().addText("archived", "", "exclude",
                                  "Filters the media feedback by 'archived' property. Allowed values are: (include | "
                                  "exclude | only)");
    mediaFeedback.markChoices("archived", {"include", "exclude", "only"});

    auto& history = progress.add("history [progress-id]", "Get progress history", runProgressGetHistory,
                                 cli::maximumNArgs(1));
    history.prints = json::prints<json::List<records::progressHistory>>();
    history.longHelp = "Get history of progress state changes and changes in the passed property";
    addProgressIDFlag(history);

    auto& update = progress.add("update [progress-id]", "Update the metadata of a progress by ID.", runProgressUpdate);
    update.prints = json::printsNothing();
    addProgressIDFlag(update);
    update.flags().addText("name", "", "", "New name of the progress");

    auto& lock = progress.add("lock [progress-id]", "Lock and Unlock progress by ID", runProgressLock);
    lock.prints = json::printsNothing();
    addProgressIDFlag(lock);
    lock.flags().addBool("locked", "", true, "The progress should be lock or unlock");
    lock.markRequired("progress-id");
    lock.markRequired("locked");

    auto& reopen = progress.add("reopen [progress-id]", "Reopen progress by ID", runProgressReopen);
    reopen.prints = json::prints<records::progress>();
    addProgressIDFlag(reopen);
    reopen.flags().addText("note", "", "", "Reason of reopening progress");
    reopen.markRequired("progress-id");
    reopen.markRequired("note");

    auto& add = progress.add("add", "Attach entities to progress");
    addClassifierEntryLeaf(add, "Add classifier entry",
                           "Add classifier entry in progress. In case any of the progress or external classifier "
                           "entry ids \ndoesn't exist, the command will automatically ignore it not resulting in an error",
                           runProgressAddClassifierEntry);
    auto& remove = progress.add("remove", "Remove entities from progress");
    addClassifierEntryLeaf(remove, "Remove classifier entry",
                           "Remove classifier entry from progress. In case any of the progress or external classifier "
                           "entry ids \ndoesn't exist, the command will automatically ignore it not resulting in an "
                           "error",
                           runProgressRemoveClassifierEntry);

    registerProgressReportCommands(progress);
}

}  // namespace zem::cmd
