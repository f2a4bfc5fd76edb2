/*
 * Builds the "instruction" branch of the command tree and runs its leaves, each of which turns its
 * flags into requests, mostly under api/instruction. registerInstructionCommands declares the
 * flags and binds them to option structs, and the run functions receive those structs once the
 * command line is parsed. Changes of a version's state go through versioning(), with the action
 * chosen from the State the server reported. Handlers stop the command on a failed request,
 * whereas tryPublish hands its error back, so that an update that already went through is still
 * printed.
 */
#include "cmd/instruction.hpp"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "api/classifier_entries.hpp"
#include "api/dry_run.hpp"
#include "api/failure.hpp"
#include "api/input.hpp"
#include "api/pagination.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/instruction.hpp"
#include "records/paging.hpp"
#include "util/strings.hpp"

namespace zem::cmd {
namespace {

// Publishing appends this note to the version's existing change notes. The note below is used by
// updates instead, where it is sent as the whole value of "changenotes".
constexpr std::string_view kDefaultPublishNote = "Instruction published with the zem tool.";
constexpr std::string_view kDefaultChangeNote = "Changes applied with the zem tool.";

// Has no trailing slash, so callers can append "/versioning", "/copy" or "/history": 12 gives
// "api/instruction/12". It takes a 32-bit ID; the nested and language leaves build their paths
// themselves because they keep the 64-bit flag value, which would be narrowed here.
std::string instructionPath(std::int32_t id) { return "api/instruction/" + std::to_string(id); }

// Returns `value` as an unsigned 32-bit body field; a value the field cannot hold stops the
// command instead of wrapping around to another number.
std::uint32_t unsignedField(std::int64_t value, std::string_view what) {
    // The limit is widened to 64 bits for the comparison, so it is exact: 4294967295 passes and
    // 4294967296 stops the command. The test for negative values is needed on its own, since -1 is
    // below the limit and the cast would turn it into 4294967295.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        fatal(std::string(what) + " out of range: " + std::to_string(value), ErrorKind::usage);
    return static_cast<std::uint32_t>(value);
}

// Sends the versioning request of instruction version `id`: {"action": `action`}.
Result<http::Response> versioning(std::int32_t id, std::string_view action,
                                  const http::Values& query = {}) {
    json::Value body = json::Value::Object{{"action", std::string(action)}};
    // The Result is returned unexamined, which leaves the choice to the caller: the handlers wrap
    // it in valueOrFatal, while tryPublish passes the error up.
    return api::send(api::call("POST", instructionPath(id) + "/versioning", api::encodeBody(body), query));
}

// The values of the instruction leaves' flags; each leaf binds the flags it has.
struct InstructionOptions {
    // Zero is also the default of the flag. Leaves that accept the ID as an argument too resolve
    // it with api::getID; those where the flag is required read this field directly.
    std::int64_t instructionID = 0;
    std::string lang;
    bool includeSteps = false;
    std::string type;
    std::string name;
    std::string notes;
    std::string changeNotes;
    // For an update, empty means "leave unchanged" and the word "null" means "clear"; the same
    // holds for validityDate. updateBody makes that distinction.
    std::string confidentiality;
    std::string validityDate;
    bool publish = false;
    // Has to stay in step with the default of the --visible flag, which is true as well.
    bool visible = true;
    std::int64_t position = 0;
    // Exactly one of these two lists may be filled; runInstructionAddNested checks this before it
    // builds a body.
    std::vector<std::int64_t> childInstructionIDs;
    std::vector<std::int64_t> childBaseInstructionIDs;
    std::string localeCode;
    // The plain switches serve create, which sends them whether given or not. The optional twins
    // below serve update, and handleInstruction binds each of the two flags to both of its fields.
    bool progressHidden = false;
    bool hasVariables = false;
    std::optional<bool> progressHiddenGiven;  // update: sent only when given
    std::optional<bool> hasVariablesGiven;
    // When api::givenBody yields a body from this, the update sends that body in place of one
    // built from the flags.
    std::optional<std::string> bodyFile;  // --body-file
};

// Makes `run` the handler of `leaf` and binds its flags `names` (all declared) to their fields.
void handleInstruction(cli::Command& leaf, void (*run)(const InstructionOptions&, const cli::Args&),
                       std::initializer_list<std::string_view> names) {
    // The returned object is the one `run` is later called with, so binding to its fields is what
    // carries the flag values to the handler.
    auto& o = leaf.handle(run);
    // A new flag needs three things to arrive: a field in InstructionOptions, a branch in this
    // chain and its name in the leaf's list. A name without a branch ends the program while the
    // tree is being built, so the mistake shows on the first start and not only when the leaf is
    // used.
    for (std::string_view name : names) {
        // clang-format off
        if (name == "instruction-id")                  leaf.bind(name, o.instructionID);
        else if (name == "lang")                       leaf.bind(name, o.lang);
        else if (name == "include-steps")              leaf.bind(name, o.includeSteps);
        else if (name == "type")                       leaf.bind(name, o.type);
        else if (name == "name")                       leaf.bind(name, o.name);
        else if (name == "notes")                      leaf.bind(name, o.notes);
        else if (name == "change-notes")               leaf.bind(name, o.changeNotes);
        else if (name == "confidentiality")            leaf.bind(name, o.confidentiality);
        else if (name == "validity-date")              leaf.bind(name, o.validityDate);
        else if (name == "publish")                    leaf.bind(name, o.publish);
        else if (name == "visible")                    leaf.bind(name, o.visible);
        else if (name == "position")                   leaf.bind(name, o.position);
        else if (name == "child-instruction-ids")      leaf.bind(name, o.childInstructionIDs);
        else if (name == "child-base-instruction-ids") leaf.bind(name, o.childBaseInstructionIDs);
        else if (name == "locale-code")                leaf.bind(name, o.localeCode);
        else if (name == api::kBodyFileFlag)           leaf.bind(name, o.bodyFile);
        else if (name == "progress-hidden")          { leaf.bind(name, o.progressHidden); leaf.bind(name, o.progressHiddenGiven); }
        else if (name == "has-variables")            { leaf.bind(name, o.hasVariables); leaf.bind(name, o.hasVariablesGiven); }
        else {
            // A flag this family does not know: caught when the tree is built.
            std::fprintf(stderr, "zem: programming error: no field for flag %.*s\n", static_cast<int>(name.size()),
                         name.data());
            std::abort();
        }
        // clang-format on
    }
}

// The filters here, apart from the language, have no counterpart in InstructionOptions, so ls has
// its own struct and is bound field by field in registerInstructionCommands.
struct InstructionLsOptions {
    std::vector<std::int64_t> classifierEntryIDs;
    std::string lang;
    bool all = false;
    std::vector<std::string> states;
    std::string search;
    api::PagingOptions paging;
};

void runInstructionLs(const InstructionLsOptions& options, const cli::Args&) {
    http::Values query;
    // All IDs travel as one query value holding the whole list. The states below are handled
    // differently: the vector is assigned as it is, so --states=in-edit,active gives the key two
    // values.
    if (!options.classifierEntryIDs.empty())
        query["selectedClassifierEntryIds"] = {api::bracketedList(options.classifierEntryIDs)};
    if (!options.lang.empty()) query["lang"] = {options.lang};
    // The key "states" is sent in every case, and --all wins over --states: with --all
    // --states=trash the query says "all" and "trash" is dropped. With neither flag it asks for
    // "latest".
    if (options.all) query["states"] = {"all"};
    else if (!options.states.empty()) query["states"] = options.states;
    else query["states"] = {"latest"};
    if (!options.search.empty()) query["search"] = {options.search};
    api::runPaginatedList<records::paginatedInstruction>(options.paging, "api/instruction", query,
                                                         api::Paging::optional);
}

// Prints either the bare instruction or, with --include-steps, the instruction merged with its
// steps. The second form takes one request for the instruction, one for the step list and one for
// each step, so an instruction with 3 steps costs 5 requests.
void runInstructionGet(const InstructionOptions& options, const cli::Args& args) {
    auto id = api::getID(options.instructionID, args, "instruction-id");
    const http::Values query = api::langQuery(options.lang);
    const std::string path = instructionPath(id);
    records::instruction instruction;
    if (!options.includeSteps) {
        api::getAndPrint(path, query, instruction);
        return;
    }
    api::getInto(path, query, instruction);
    json::List<records::steps> stepList;
    // The entries of this list are used only for their IDs; the content of each step is fetched
    // separately in the loop below. The same query goes with all of these requests, so the
    // language choice applies to the steps too.
    api::getInto(path + "/step-list", query, stepList);

    records::instructionWithSteps withSteps;
    // Assigns just the base part of the derived record, which copies the instruction's fields and
    // leaves Steps for the lines below to fill.
    static_cast<records::instruction&>(withSteps) = instruction;
    // Must come before the loop, which appends through Steps. It also means that an instruction
    // without steps ends up with an empty list and not with an absent one.
    withSteps.Steps.emplace();
    // An absent step list counts as empty. The steps are appended in the order of the list, so
    // that order is kept in the output.
    for (const auto& ref : stepList.value_or(std::vector<records::steps>{})) {
        records::step step;
        api::getInto("api/step/" + std::to_string(ref.ID), query, step);
        withSteps.Steps->push_back(std::move(step));
    }
    api::printModel(withSteps, "Error parsing model: ");
}

void runInstructionCreate(const InstructionOptions& options, const cli::Args&) {
    api::requireConfig();
    const http::Values query = {{"lang", {options.lang}}};
    std::string type = options.type;
    // Both switches are sent even when false, unlike in updateBody: a new instruction has no
    // earlier value that a default could overwrite. An empty type becomes "work-instruction".
    json::Value body = json::Value::Object{
        {"hasVariables", options.hasVariables},
        {"name", options.name},
        {"progressHidden", options.progressHidden},
        {"type", type.empty() ? std::string("work-instruction") : type},
    };
    auto resp = api::sendOrFail(api::call("POST", "api/instruction/", api::encodeBody(body), query), "Error creating instruction: ");
    records::instruction instruction;
    api::printReply(resp, instruction);
}

void runInstructionDuplicate(const InstructionOptions& options, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(options.instructionID, args, "instruction-id");
    // The copy is described by the path alone, so the request carries no body. The reply holds the
    // new instruction, which is what gets printed.
    auto resp = api::sendOrFail(api::call("POST", instructionPath(id) + "/copy", std::nullopt), "Error duplicating instruction: ");
    records::instruction instruction;
    api::printReply(resp, instruction);
}

// Builds the update body from the flags. The two switches are sent only when given on the
// command line: sending their default false would silently reset an instruction that has
// variables or hides its progress whenever only its name or notes change.
json::Value updateBody(const InstructionOptions& options) {
    // Fields whose flag is empty are left out, so an empty --name or --notes cannot clear a value.
    // With only --name X the body holds "name" and "changenotes" and nothing else.
    json::Value::Object body;
    if (auto name = options.name; !name.empty()) body["name"] = name;
    if (auto notes = options.notes; !notes.empty()) body["notes"] = notes;
    auto changeNotes = options.changeNotes;
    // The one key that is sent on every flag-built update, with the default note filling in for an
    // empty flag.
    body["changenotes"] = changeNotes.empty() ? std::string(kDefaultChangeNote) : changeNotes;
    // "null" removes the value on the server.
    const std::pair<const char*, const std::string*> nullable[] = {{"confidentiality", &options.confidentiality},
                                                                   {"validityDate", &options.validityDate}};
    for (const auto& [key, text] : nullable) {
        const std::string& value = *text;
        if (value.empty()) continue;
        // Compares the flag's text with the word null: --validity-date null sends a JSON null,
        // while other text goes out unchanged as a string with no check of its format here.
        body[key] = value == "null" ? json::Value(nullptr) : json::Value(value);
    }
    // Tests whether the flag was given, not its value, so --progress-hidden=false does send false.
    // The next line works the same way.
    if (options.progressHiddenGiven) body["progressHidden"] = *options.progressHiddenGiven;
    if (options.hasVariablesGiven) body["hasVariables"] = *options.hasVariablesGiven;
    return body;
}

// Returns the version an update lands on: the last "in-edit" or "new" version of the history,
// else a new editable version opened from the last "active" one.
std::int32_t editableVersion(std::int32_t id, const http::Values& query) {
    // The history is asked for by the ID the user named, but the version returned by this method
    // may have another ID. Callers have to go on with the returned one.
    auto history = api::sendOrFail(api::get(instructionPath(id) + "/history", query), "Error updating instruction: ");
    json::List<records::instruction> versions;
    valueOrFatal(json::parseJSONResponse(history.body, versions));
    // An absent history is treated as an empty one, so the loop can run and the command ends in
    // the message below about a missing active or editable instruction.
    if (!versions) versions.emplace();

    const records::instruction* editable = nullptr;
    const records::instruction* active = nullptr;
    // Each match overwrites the one before, so the last in the list wins. The pointers refer to
    // elements of `versions`, which must not be changed while they are in use.
    for (const auto& version : *versions) {
        if (version.State == "in-edit" || version.State == "new") editable = &version;
        else if (version.State == "active") active = &version;
    }
    // An editable version takes precedence wherever it stands in the history. With version 7
    // "active" and version 9 "in-edit", 9 is returned and no new version is opened.
    if (editable) return editable->ID;
    if (!active) fatal("Cannot find an active or editable instruction.");

    // The action is posted to the active version's own ID, which need not be `id`. This changes
    // the server: a version is opened for editing even if the update that follows fails.
    auto opened = valueOrFatal(versioning(active->ID, "edit", query), "Error updating instruction: ");
    // The next request cannot be formed without the answer, since the ID in it becomes the target
    // of the update.
    api::answerNeeded("id of the version opened for editing");
    records::instruction created;
    valueOrFatal(json::parseJSONResponse(opened.body, created));
    return created.ID;
}

void runInstructionUpdate(const InstructionOptions& options, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(options.instructionID, args, "instruction-id");
    std::string body;
    http::Values query;
    // A given body is sent as it stands, and the query stays empty in that case. The language and
    // the other content flags matter only in the branch that builds the body.
    if (auto given = api::givenBody(options.bodyFile)) {
        body = std::move(*given);
    } else {
        query = api::langQuery(options.lang);
        body = api::encodeBody(updateBody(options));
    }
    // Runs after the body is complete, because it may already open a new version on the server; an
    // error while preparing the body then leaves no freshly opened version behind.
    auto target = editableVersion(id, query);
    auto updated = api::sendOrFail(api::call("PATCH", instructionPath(target), body, query), "Error updating instruction: ");

    // Holds the reply to print: the update's reply at first, replaced by the reply of the
    // publishing step if that succeeds.
    std::string result = std::move(updated.body);
    if (options.publish) {
        api::answerNeeded("id and state of the updated instruction");
        // A failed publish does not undo the update, so the error is noted as a partial success
        // and `result` keeps the update's reply, which is still printed below.
        if (auto published = tryPublish(result)) result = std::move(*published);
        else
            api::notePartialSuccess("Error while publishing instruction: " + published.error().message, published.error(),
                                    api::PartialLine::shown);
    }
    records::instruction instruction;
    valueOrFatal(json::parseAndPrintJSON(result, instruction));
}

void runInstructionPublish(const InstructionOptions& options, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(options.instructionID, args, "instruction-id");
    records::instruction version;
    // Fetched first because both parts of the job depend on it: State selects the actions, and
    // Changenotes is the text the new note is added to.
    valueOrFatal(api::fetchInto(instructionPath(id), "Error receiving instruction: ", version));

    auto changeNotes = options.changeNotes;
    // The field is sent as a whole with the old text first, so nothing already noted is dropped:
    // old notes "Fix" and --change-notes Typo give "Fix" and "Typo" on two lines.
    json::Value notesBody = json::Value::Object{
        {"changenotes", version.Changenotes + "\n" + (changeNotes.empty() ? std::string(kDefaultPublishNote) : changeNotes)}};
    const std::string path = instructionPath(id);

    std::string_view action;
    // A new version passes through two actions, "propose-new" here and "accept-new" at the end.
    // The notes are written before the proposal, while the version is still "new"; the help of
    // --change-notes says that they do not work in "review-new".
    if (version.State == "new") {
        api::sendOrFail(api::call("PATCH", path, api::encodeBody(notesBody)), "Error updating changelog of new instruction: ");
        valueOrFatal(versioning(id, "propose-new"), "Error publishing new instruction: ");
        action = "accept-new";
    } else if (version.State == "review-new") {
        // The proposal has already been made, so only the acceptance is left. The prepared notes
        // are not sent in this state.
        action = "accept-new";
    } else if (version.State == "in-edit") {
        // Here too the notes are written first, as "minor-change" then publishes the version in a
        // single action.
        api::sendOrFail(api::call("PATCH", path, api::encodeBody(notesBody)), "Error updating changelog of in-edit instruction: ");
        action = "minor-change";
    } else {
        fatal("Cannot publish instruction " + std::to_string(version.ID) + " in state " + version.State);
    }
    // The closing action shared by the three accepted states. Its reply, not those of the earlier
    // requests, is what the command prints.
    auto published = valueOrFatal(versioning(id, action), "Error publishing instruction: ");
    records::instruction instruction;
    api::printReply(published, instruction);
}

void runInstructionVisible(const InstructionOptions& options, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(options.instructionID, args, "instruction-id");
    json::Value body = json::Value::Object{{"visible", options.visible}};
    auto resp = api::sendOrFail(api::call("PATCH", instructionPath(id), api::encodeBody(body)), "Error changing visibility of instruction: ");
    records::instruction instruction;
    api::printReply(resp, instruction);
}

void runInstructionArchive(const InstructionOptions& options, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(options.instructionID, args, "instruction-id");
    records::instruction version;
    valueOrFatal(api::fetchInto(instructionPath(id), "Error receiving instruction: ", version));

    // The action name depends on the current state. An instruction that is already archived
    // returns at once without a request, so repeating the command succeeds; other states stop it.
    std::string_view action;
    if (version.State == "active") action = "archive-active";
    else if (version.State == "trash") action = "archive-trash";
    else if (version.State == "archived") return;
    else fatal("Instruction not in the state active or trash");
    // Only success matters here. The reply is dropped, in line with the leaf being registered as
    // printing nothing.
    valueOrFatal(versioning(id, action), "Error archiving active instruction: ");
}

void runInstructionAddNested(const InstructionOptions& options, const cli::Args&) {
    auto id = options.instructionID;
    auto position = options.position;
    auto childIDs = options.childInstructionIDs;
    auto baseIDs = options.childBaseInstructionIDs;
    api::requireConfig();
    const std::string path = "api/instruction/" + std::to_string(id) + "/instructions";
    // The two tests are equal when both lists are empty and also when both are filled, so this one
    // comparison refuses "neither" as well as "both".
    if (childIDs.empty() == baseIDs.empty())
        fatal("Use either --child-instruction-ids or --child-base-instruction-ids", ErrorKind::usage);

    std::string body;
    if (!childIDs.empty()) {
        // The two kinds of ID need different payload types. Entries made from child IDs also carry
        // UseLatestInstruction, set to false; entries made from base IDs have only the ID filled
        // in here.
        records::addChildInstructionPayload payload;
        payload.Position = unsignedField(position, "Position");
        // The range checks run while the body is built, before the request is sent. One ID out of
        // range anywhere in the list therefore stops the command with none of the instructions
        // attached.
        payload.Instructions.emplace();
        for (auto child : childIDs)
            payload.Instructions->push_back({.ChildInstructionID = unsignedField(child, "Child instruction ID"),
                                             .UseLatestInstruction = false});
        body = api::encodeBody(payload);
    } else {
        records::addChildBaseInstructionPayload payload;
        payload.Position = unsignedField(position, "Position");
        payload.Instructions.emplace();
        for (auto base : baseIDs)
            payload.Instructions->push_back({.BaseInstructionID = unsignedField(base, "Child base instruction ID")});
        body = api::encodeBody(payload);
    }
    // The whole list goes out in one request. The reply is not printed; the message below reports
    // success.
    api::sendOrFail(api::call("POST", path, body), "Error attaching nested instructions to instructions: ");
    logLine("Successfully attached nested documents to instruction ID " + std::to_string(id) + ".");
}

// Returns the path of one language of an instruction. The locale code fills exactly one
// path segment; a code that would climb out of it or add segments names no language and
// would send the request to another resource of the instruction, so it is refused.
std::string languagePath(const InstructionOptions& options) {
    auto code = options.localeCode;
    // The dot tests compare the whole code, so "de.1" passes while ".." is refused. A slash is
    // refused at any position: "de/x" would otherwise become two segments after "/lang/".
    if (code == "." || code == ".." || code.find('/') != std::string::npos)
        fatal("Invalid locale code: " + quote(code), ErrorKind::usage);
    return "api/instruction/" + std::to_string(options.instructionID) + "/lang/" + code;
}

void runInstructionAddLanguage(const InstructionOptions& options, const cli::Args&) {
    api::requireConfig();
    // The locale is named by the path alone, so no body is sent. Removing a language uses the same
    // path and differs in the method, DELETE.
    api::sendOrFail(api::call("POST", languagePath(options), std::nullopt), "Error adding new locale to the instruction: ");
    logLine("Successfully added locale to the instruction ID " + std::to_string(options.instructionID) + ".");
}

void runInstructionRemoveLanguage(const InstructionOptions& options, const cli::Args&) {
    api::requireConfig();
    api::sendOrFail(api::call("DELETE", languagePath(options), std::nullopt), "Error occurred while removing locale from the instruction: ");
    logLine("Successfully remove locale from the instruction ID " + std::to_string(options.instructionID) + ".");
}

// Shared by "add classifier-entry" and "remove classifier-entry"; apart from the help texts,
// `assign` is the only thing that tells the two apart.
void addClassifierEntryLeaf(cli::Command& parent, std::string shortHelp, std::string longHelp, api::Assign assign) {
    auto& leaf = parent.add("classifier-entry", std::move(shortHelp), {}, cli::noArgs());
    leaf.aliases = {"class-e"};
    leaf.longHelp = std::move(longHelp);
    leaf.flags().addInt("instruction-id", "", 0, "The ID of the instruction (required)");
    leaf.markRequired("instruction-id");
    // This call and the next get the same SingleEntryFlag value, which keeps the flags that are
    // declared in line with those the handler expects. Change both together.
    api::addClassifierEntryAssignFlags(leaf, "The IDs of the classifier entry (required)", api::SingleEntryFlag::yes);
    api::handleClassifierEntryAssignment(leaf, "instruction", "instruction-id", assign, api::SingleEntryFlag::yes);
}

// Only declares the flags. The callers bind them afterwards with handleInstruction, which expects
// names that are already declared.
void addLanguageFlags(cli::Command& leaf) {
    leaf.flags().addInt("instruction-id", "", 0, "The ID of the instruction (required)");
    leaf.flags().addText("locale-code", "", "", "The locale of the instruction (required)");
    leaf.markRequired("instruction-id");
    leaf.markRequired("locale-code");
}

}  // namespace

// Publishes the version described by an update's reply and returns the body of the last versioning
// reply, or the first error met. Unlike runInstructionPublish it neither fetches the version again
// nor writes change notes.
Result<std::string> tryPublish(std::string_view updateReply) {
    records::instruction updated;
    ZEM_TRY(json::parseJSONResponse(updateReply, updated));
    // Loads the configuration in a form whose failure can be returned, since this method must not
    // end the command by itself.
    ZEM_TRY(api::loadConfig());
    if (updated.State == "new") {
        // Only the success of the proposal is checked. Both actions are posted to the same ID, and
        // the acceptance is tried only after the proposal went through.
        ZEM_TRY(versioning(updated.ID, "propose-new"));
        auto accepted = versioning(updated.ID, "accept-new");
        if (!accepted) return std::unexpected(accepted.error());
        return std::move(accepted->body);
    }
    // Taken for every state other than "new". No state is refused here, so if the server rejects
    // the action, its error is what the caller gets.
    auto published = versioning(updated.ID, "minor-change");
    if (!published) return std::unexpected(published.error());
    return std::move(published->body);
}

// Expects `root` to hold an "instruction" command already. For each leaf the flags are declared
// first and bound afterwards; swapping the two would bind names that do not exist yet.
void registerInstructionCommands(cli::Command& root) {
    cli::Command& instruction = root.at("instruction");
    // Being persistent, this flag also reaches the leaves below: ls, get and update bind "lang"
    // without declaring it themselves.
    instruction.persistentFlags().addText(
        "lang", "l", "", "Language to use. If not set the servers\ndefault is used. Does not always have an effect.");
    // This command and "remove" get no handler of their own; they are the parents of the
    // classifier-entry, instruction and language leaves added further down.
    auto& add = instruction.add("add", "Add other objects to instruction");
    auto& remove = instruction.add("remove", "Remove other object from instructions");

    auto& ls = instruction.add("ls", "List instructions", {}, cli::noArgs());
    ls.prints = json::prints<json::List<records::instruction>>();
    ls.aliases = {"list"};
    ls.longHelp =
        "List the latest version of each instruction. It can be in the states \"new\", \"review-new\", \"active\",\n"
        "\"in-edit\" and \"review-edit\". With --all all versions of all instructions are shown, including older\n"
        "ones, which can also be in the states \"archived\" and \"trash\".";
    ls.flags().addBool("all", "a", false, "Show all instructions");
    ls.flags().addIntList("classifier-entry-ids", "",
                          "Filter list by classifier entry id. Usage: --classifier-entry-ids=1,2,3");
    ls.flags().addText("search", "", "", "Filter instructions by search term in instructions titel");
    ls.flags().addTextList("states", "",
                           "Filter instructions by states. Is overwritten by --all flag. Usage: --states=in-edit,active");
    ls.markChoices("states", {"new", "review-new", "active", "in-edit", "review-edit", "archived", "trash"});
    // The handler is set before the paging flags are added, because those are tied to the `paging`
    // field of the options returned here.
    auto& lsOptions = ls.handle(runInstructionLs);
    api::addPaginationFlags(ls, lsOptions.paging);
    ls.bind("classifier-entry-ids", lsOptions.classifierEntryIDs);
    ls.bind("lang", lsOptions.lang);
    ls.bind("all", lsOptions.all);
    ls.bind("states", lsOptions.states);
    ls.bind("search", lsOptions.search);

    auto& get = instruction.add("get [instruction-id]", "Get instruction", {}, cli::maximumNArgs(1));
    get.flags().addInt("instruction-id", "", 0, "The ID of the instruction");
    // The flag's address is kept, not its value, as nothing is parsed yet at this point. The
    // lambda below reads the value when it is called, and so picks the record type that matches
    // what runInstructionGet prints.
    const cli::Flag* includeSteps =
        &get.flags().addBool("include-steps", "", false, "Include steps, rows and interactions relevant information");
    // Without --include-steps the instruction alone, without the key "steps".
    get.prints = json::printsEither<records::instruction, records::instructionWithSteps>(
        [includeSteps](const cli::Command&) { return includeSteps->boolValue; });
    handleInstruction(get, runInstructionGet, {"instruction-id", "lang", "include-steps"});

    auto& getEntries = get.add("classifier-entry [instruction-id]",
                               "Retrieve the list of external classifier entries attached to an instruction.",
                               {}, cli::maximumNArgs(1));
    getEntries.aliases = {"class-e"};
    getEntries.flags().addInt("instruction-id", "", 0, "The ID of the instruction");
    api::handleGetClassifierEntries(getEntries, "api/instruction", "instruction-id");

    addClassifierEntryLeaf(add, "Add classifier entry to instruction",
                           "Attach an external classifier entry to an instruction. The instruction must be in the\n"
                           "state \"in-edit\" or \"new\". IDs of instructions or classifier entries that do not exist\n"
                           "are ignored by the server without an error.",
                           api::Assign::attach);
    addClassifierEntryLeaf(remove, "Remove classifier entry from instruction",
                           "Remove an external classifier entry from an instruction. The instruction must be in the\n"
                           "state \"in-edit\" or \"new\". IDs of instructions or classifier entries that do not exist\n"
                           "are ignored by the server without an error.",
                           api::Assign::detach);

    auto& create = instruction.add("create", "Creates an instruction. Name and language are required.",
                                   {}, cli::maximumNArgs(3));
    create.writes = true;
    create.prints = json::prints<records::instruction>();
    create.flags().addText("type", "", "", "The type of the instruction");
    // Still bound and sent when given. Without it, runInstructionCreate fills in
    // "work-instruction".
    create.markDeprecated("type", "will be removed in a future version");
    create.flags().addText("name", "", "", "The name of the instruction (required)");
    // Declared again on this leaf so that it can be marked as required here, while it stays
    // optional for the leaves that use the persistent flag.
    create.flags().addText("lang", "", "", "The language of the instruction (required)");
    create.flags().addBool("progress-hidden", "", false,
                           "Specify if progress for this instruction should be hidden by default");
    create.flags().addBool("has-variables", "", false,
                           "Specify if you want to have an instruction that contain variables");
    create.markRequired("name");
    create.markRequired("lang");
    handleInstruction(create, runInstructionCreate, {"lang", "type", "name", "progress-hidden", "has-variables"});

    auto& update = instruction.add("update [instruction-id]", "Update instruction", {},
                                   cli::maximumNArgs(1));
    update.writes = true;
    update.prints = json::prints<records::instruction>();
    update.longHelp =
        "Update the name and notes of an instruction and return the updated instruction. If the\n"
        "instruction is not in an editable state, its version is bumped.";
    api::describeStdinBody(update);
    update.flags().addInt("instruction-id", "", 0, "The ID of the instruction");
    update.flags().addText("name", "", "", "New name of the instruction");
    update.flags().addText("notes", "", "", "New notes of the instruction");
    update.flags().addBool("publish", "p", false, "Try to publish instruction after change");
    update.flags().addText("change-notes", "", "",
                           "Customized change notes, if non provided automatic change notes will be set");
    update.flags().addText("confidentiality", "", "",
                           "Possible confidentialities are \"public\", \"internal\", \"confidential\" or "
                           "\"strictly-confidential\", to remove confidentiality submit \"null\"");
    update.flags().addText("validity-date", "", "",
                           "Set a validity date for the instruction. It must be an ISO 8601 formated string (e.g: "
                           "2018-10-04T10:35:52.984Z) or \"null\"");
    update.flags().addBool("progress-hidden", "", false,
                           "Specify if progress for this instruction should be hidden by default");
    update.flags().addBool("has-variables", "", false,
                           "Specify if you want to have an instruction that contain variables");
    handleInstruction(update, runInstructionUpdate,
                      {"instruction-id", "lang", "name", "notes", "publish", "change-notes", "confidentiality",
                       "validity-date", "progress-hidden", "has-variables", api::kBodyFileFlag});
    // These are the flags that updateBody turns into body fields. The ID, --lang and --publish are
    // left out because they act outside the body. A new body field has to be added both there and
    // to this list.
    api::markBodyFlags(update, {"name", "notes", "change-notes", "confidentiality", "validity-date", "progress-hidden",
                                "has-variables"});

    auto& duplicate = instruction.add("duplicate [instruction-id]", "Duplicate instruction", {},
                                      cli::maximumNArgs(1));
    duplicate.writes = true;
    duplicate.prints = json::prints<records::instruction>();
    duplicate.aliases = {"copy"};
    duplicate.longHelp = "Create an exact duplicate of an instruction. Returns the new instruction.";
    duplicate.flags().addInt("instruction-id", "", 0, "The ID of the instruction");
    handleInstruction(duplicate, runInstructionDuplicate, {"instruction-id"});

    auto& publish = instruction.add("publish [instruction-id]", "Publish an instruction", {},
                                    cli::maximumNArgs(1));
    publish.writes = true;
    publish.prints = json::prints<records::instruction>();
    publish.longHelp =
        "Publish an instruction. An instruction in the state \"new\" or \"review-new\" skips the review and is\n"
        "published in version 1.0; one in the state \"in-edit\" is published with a minor version bump\n"
        "(e.g. X.3 to X.4). The published instruction is written to stdout. In any other state the\n"
        "command fails.";
    publish.flags().addInt("instruction-id", "", 0, "The ID of the instruction");
    publish.flags().addText("change-notes", "", "",
                            "Customized change notes, if non provided automatic change notes will be set, does not "
                            "work for state = \"review-new\"");
    handleInstruction(publish, runInstructionPublish, {"instruction-id", "change-notes"});

    auto& visible = instruction.add("visible [instruction-id]", "Set visibility of an instruction",
                                    {}, cli::maximumNArgs(1));
    visible.writes = true;
    visible.prints = json::prints<records::instruction>();
    visible.longHelp =
        "Set the visibility of an instruction. Without --visible the visibility is set to true.\n"
        "The first argument is used as the instruction ID.";
    visible.flags().addInt("instruction-id", "", 0, "The ID of the instruction");
    // On by default, so hiding an instruction takes an explicit --visible=false.
    visible.flags().addBool("visible", "v", true, "The visibility of the instruction");
    handleInstruction(visible, runInstructionVisible, {"instruction-id", "visible"});

    auto& archive = instruction.add("archive [instruction-id]", "Archive and instruction", {},
                                    cli::exactArgs(1));
    archive.writes = true;
    archive.prints = json::printsNothing();
    archive.longHelp =
        "Archive an instruction and its history. This operation can not be reversed.\n"
        "The instruction must be in the state \"active\" or \"trash\".";
    archive.flags().addInt("instruction-id", "", 0, "The ID of the instruction");
    handleInstruction(archive, runInstructionArchive, {"instruction-id"});

    auto& nested = add.add("instruction", "Add nested instructions either with child instructions IDs or base instructions IDs",
                           {});
    nested.writes = true;
    nested.prints = json::printsNothing();
    nested.flags().addInt("instruction-id", "", 0, "The ID of the instruction (required)");
    nested.flags().addInt("position", "", 0,
                          "Position of the nested instruction (required). Position 0 means the nested instruction is "
                          "added at the start of the instruction");
    // Neither list is marked as required, since only one of them may be given; the handler
    // enforces the choice.
    nested.flags().addIntList("child-instruction-ids", "",
                              "The IDs of the nested instruction Usage: --child-instruction-ids=1,2,3");
    nested.flags().addIntList("child-base-instruction-ids", "",
                              "Base IDs of the nested instruction Usage: --child-base-instruction-ids=1,2,3");
    nested.markRequired("instruction-id");
    // Position 0 is a valid value and also the flag's default, so without this mark a forgotten
    // --position would silently mean the start of the instruction.
    nested.markRequired("position");
    handleInstruction(nested, runInstructionAddNested,
                      {"instruction-id", "position", "child-instruction-ids", "child-base-instruction-ids"});

    auto& addLanguage = add.add("language", "Add language to instruction");
    addLanguage.writes = true;
    addLanguage.prints = json::printsNothing();
    addLanguageFlags(addLanguage);
    handleInstruction(addLanguage, runInstructionAddLanguage, {"instruction-id", "locale-code"});
    auto& removeLanguage = remove.add("language", "Remove language from instruction");
    removeLanguage.writes = true;
    removeLanguage.prints = json::printsNothing();
    // Uses the same declarations as the "add" leaf, so both accept the same two required flags and
    // differ only in their handler.
    addLanguageFlags(removeLanguage);
    handleInstruction(removeLanguage, runInstructionRemoveLanguage, {"instruction-id", "locale-code"});
}

}  // namespace zem::cmd
