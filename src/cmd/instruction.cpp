#include "cmd/instruction.hpp"

#include <limits>
#include <optional>
#include <vector>

#include "api/classifier_entries.hpp"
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

constexpr std::string_view kDefaultPublishNote = "Instruction published with the zem tool.";
constexpr std::string_view kDefaultChangeNote = "Changes applied with the zem tool.";

std::string instructionPath(std::int32_t id) { return "api/instruction/" + std::to_string(id); }

// Returns `value` as an unsigned 32-bit body field; a value the field cannot hold stops the
// command instead of wrapping around to another number.
std::uint32_t unsignedField(std::int64_t value, std::string_view what) {
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        fatal(std::string(what) + " out of range: " + std::to_string(value));
    return static_cast<std::uint32_t>(value);
}

// Sends the versioning request of instruction version `id`: {"action": `action`}.
Result<http::Response> versioning(std::int32_t id, std::string_view action,
                                  const http::Values& query = {}) {
    json::Value body = json::Value::Object{{"action", std::string(action)}};
    return api::send(api::call("POST", instructionPath(id) + "/versioning", api::encodeBody(body), query));
}

void runInstructionLs(cli::Command& cmd, const cli::Args&) {
    http::Values query;
    if (auto ids = cmd.getIntList("classifier-entry-ids"); !ids.empty())
        query["selectedClassifierEntryIds"] = {api::bracketedList(ids)};
    if (auto lang = cmd.getString("lang"); !lang.empty()) query["lang"] = {lang};
    if (cmd.getBool("all")) query["states"] = {"all"};
    else if (auto states = cmd.getStringList("states"); !states.empty()) query["states"] = states;
    else query["states"] = {"latest"};
    if (auto search = cmd.getString("search"); !search.empty()) query["search"] = {search};
    api::runPaginatedList<records::paginatedInstruction>(cmd, "api/instruction", query, api::Paging::optional);
}

void runInstructionGet(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "instruction-id");
    const http::Values query = api::langQuery(cmd);
    const std::string path = instructionPath(id);
    records::instruction instruction;
    if (!cmd.getBool("include-steps")) {
        api::getAndPrint(path, query, instruction);
        return;
    }
    api::getInto(path, query, instruction);
    json::List<records::steps> stepList;
    api::getInto(path + "/step-list", query, stepList);

    records::instructionWithSteps withSteps;
    static_cast<records::instruction&>(withSteps) = instruction;
    withSteps.Steps.emplace();
    for (const auto& ref : stepList.value_or(std::vector<records::steps>{})) {
        records::step step;
        api::getInto("api/step/" + std::to_string(ref.ID), query, step);
        withSteps.Steps->push_back(std::move(step));
    }
    api::printModel(withSteps, "Error parsing model: ");
}

void runInstructionGetExternalClassifier(cli::Command& cmd, const cli::Args& args) {
    api::runGetClassifierEntries(cmd, args, "api/instruction", "instruction-id");
}

void runInstructionAddClassifierEntry(cli::Command& cmd, const cli::Args&) {
    api::runClassifierEntryAssignment(cmd, "instruction", "instruction-id", api::Assign::attach,
                                      api::SingleEntryFlag::yes);
}

void runInstructionRemoveClassifierEntry(cli::Command& cmd, const cli::Args&) {
    api::runClassifierEntryAssignment(cmd, "instruction", "instruction-id", api::Assign::detach,
                                      api::SingleEntryFlag::yes);
}

void runInstructionCreate(cli::Command& cmd, const cli::Args&) {
    api::requireConfig();
    const http::Values query = {{"lang", {cmd.getString("lang")}}};
    std::string type = cmd.getString("type");
    json::Value body = json::Value::Object{
        {"hasVariables", cmd.getBool("has-variables")},
        {"name", cmd.getString("name")},
        {"progressHidden", cmd.getBool("progress-hidden")},
        {"type", type.empty() ? std::string("work-instruction") : type},
    };
    auto resp = api::sendOrFail(api::call("POST", "api/instruction/", api::encodeBody(body), query), "Error creating instruction: ");
    records::instruction instruction;
    api::printReply(resp, instruction);
}

void runInstructionDuplicate(cli::Command& cmd, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(cmd, args, "instruction-id");
    auto resp = api::sendOrFail(api::call("POST", instructionPath(id) + "/copy", std::nullopt), "Error duplicating instruction: ");
    records::instruction instruction;
    api::printReply(resp, instruction);
}

// Builds the update body from the flags. The two switches are sent only when given on the
// command line: sending their default false would silently reset an instruction that has
// variables or hides its progress whenever only its name or notes change.
json::Value updateBody(const cli::Command& cmd) {
    json::Value::Object body;
    if (auto name = cmd.getString("name"); !name.empty()) body["name"] = name;
    if (auto notes = cmd.getString("notes"); !notes.empty()) body["notes"] = notes;
    auto changeNotes = cmd.getString("change-notes");
    body["changenotes"] = changeNotes.empty() ? std::string(kDefaultChangeNote) : changeNotes;
    // "null" removes the value on the server.
    const std::pair<const char*, const char*> nullable[] = {{"confidentiality", "confidentiality"},
                                                            {"validityDate", "validity-date"}};
    for (const auto& [key, flag] : nullable) {
        auto value = cmd.getString(flag);
        if (value.empty()) continue;
        body[key] = value == "null" ? json::Value(nullptr) : json::Value(value);
    }
    if (cmd.changed("progress-hidden")) body["progressHidden"] = cmd.getBool("progress-hidden");
    if (cmd.changed("has-variables")) body["hasVariables"] = cmd.getBool("has-variables");
    return body;
}

// Returns the version an update lands on: the last "in-edit" or "new" version of the history,
// else a new editable version opened from the last "active" one.
std::int32_t editableVersion(std::int32_t id, const http::Values& query) {
    auto history = api::sendOrFail(api::get(instructionPath(id) + "/history", query), "Error updating instruction: ");
    json::List<records::instruction> versions;
    valueOrFatal(json::parseJSONResponse(history.body, versions));
    if (!versions) versions.emplace();

    const records::instruction* editable = nullptr;
    const records::instruction* active = nullptr;
    for (const auto& version : *versions) {
        if (version.State == "in-edit" || version.State == "new") editable = &version;
        else if (version.State == "active") active = &version;
    }
    if (editable) return editable->ID;
    if (!active) fatal("Cannot find an active or editable instruction.");

    auto opened = valueOrFatal(versioning(active->ID, "edit", query), "Error updating instruction: ");
    records::instruction created;
    valueOrFatal(json::parseJSONResponse(opened.body, created));
    return created.ID;
}

void runInstructionUpdate(cli::Command& cmd, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(cmd, args, "instruction-id");
    std::string body;
    http::Values query;
    if (api::isDataPipedIn()) {
        body = api::getDataFromStdin();
    } else {
        query = api::langQuery(cmd);
        body = api::encodeBody(updateBody(cmd));
    }
    auto target = editableVersion(id, query);
    auto updated = api::sendOrFail(api::call("PATCH", instructionPath(target), body, query), "Error updating instruction: ");

    std::string result = std::move(updated.body);
    if (cmd.getBool("publish")) {
        if (auto published = tryPublish(result)) result = std::move(*published);
        else logLine("Error while publishing instruction: " + published.error().message);
    }
    records::instruction instruction;
    valueOrFatal(json::parseAndPrintJSON(result, instruction));
}

void runInstructionPublish(cli::Command& cmd, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(cmd, args, "instruction-id");
    records::instruction version;
    valueOrFatal(fetchInstruction(id, version));

    auto changeNotes = cmd.getString("change-notes");
    json::Value notesBody = json::Value::Object{
        {"changenotes", version.Changenotes + "\n" + (changeNotes.empty() ? std::string(kDefaultPublishNote) : changeNotes)}};
    const std::string path = instructionPath(id);

    std::string_view action;
    if (version.State == "new") {
        api::sendOrFail(api::call("PATCH", path, api::encodeBody(notesBody)), "Error updating changelog of new instruction: ");
        valueOrFatal(versioning(id, "propose-new"), "Error publishing new instruction: ");
        action = "accept-new";
    } else if (version.State == "review-new") {
        action = "accept-new";
    } else if (version.State == "in-edit") {
        api::sendOrFail(api::call("PATCH", path, api::encodeBody(notesBody)), "Error updating changelog of in-edit instruction: ");
        action = "minor-change";
    } else {
        fatal("Cannot publish instruction " + std::to_string(version.ID) + " in state " + version.State);
    }
    auto published = valueOrFatal(versioning(id, action), "Error publishing instruction: ");
    records::instruction instruction;
    api::printReply(published, instruction);
}

void runInstructionVisible(cli::Command& cmd, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(cmd, args, "instruction-id");
    json::Value body = json::Value::Object{{"visible", cmd.getBool("visible")}};
    auto resp = api::sendOrFail(api::call("PATCH", instructionPath(id), api::encodeBody(body)), "Error changing visibility of instruction: ");
    records::instruction instruction;
    api::printReply(resp, instruction);
}

void runInstructionArchive(cli::Command& cmd, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(cmd, args, "instruction-id");
    records::instruction version;
    valueOrFatal(fetchInstruction(id, version));

    std::string_view action;
    if (version.State == "active") action = "archive-active";
    else if (version.State == "trash") action = "archive-trash";
    else if (version.State == "archived") return;
    else fatal("Instruction not in the state active or trash");
    valueOrFatal(versioning(id, action), "Error archiving active instruction: ");
}

void runInstructionAddNested(cli::Command& cmd, const cli::Args&) {
    auto id = cmd.getInt("instruction-id");
    auto position = cmd.getInt("position");
    auto childIDs = cmd.getIntList("child-instruction-ids");
    auto baseIDs = cmd.getIntList("child-base-instruction-ids");
    api::requireConfig();
    const std::string path = "api/instruction/" + std::to_string(id) + "/instructions";
    if (childIDs.empty() == baseIDs.empty()) fatal("Use either --child-instruction-ids or --child-base-instruction-ids");

    std::string body;
    if (!childIDs.empty()) {
        records::addChildInstructionPayload payload;
        payload.Position = unsignedField(position, "Position");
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
    api::sendOrFail(api::call("POST", path, body), "Error attaching nested instructions to instructions: ");
    logLine("Successfully attached nested documents to instruction ID " + std::to_string(id) + ".");
}

// Returns the path of one language of an instruction. The locale code fills exactly one
// path segment; a code that would climb out of it or add segments names no language and
// would send the request to another resource of the instruction, so it is refused.
std::string languagePath(const cli::Command& cmd) {
    auto code = cmd.getString("locale-code");
    if (code == "." || code == ".." || code.find('/') != std::string::npos)
        fatal("Invalid locale code: " + quote(code));
    return "api/instruction/" + std::to_string(cmd.getInt("instruction-id")) + "/lang/" + code;
}

void runInstructionAddLanguage(cli::Command& cmd, const cli::Args&) {
    api::requireConfig();
    api::sendOrFail(api::call("POST", languagePath(cmd), std::nullopt), "Error adding new locale to the instruction: ");
    logLine("Successfully added locale to the instruction ID " + std::to_string(cmd.getInt("instruction-id")) + ".");
}

void runInstructionRemoveLanguage(cli::Command& cmd, const cli::Args&) {
    api::requireConfig();
    api::sendOrFail(api::call("DELETE", languagePath(cmd), std::nullopt), "Error occurred while removing locale from the instruction: ");
    logLine("Successfully remove locale from the instruction ID " + std::to_string(cmd.getInt("instruction-id")) + ".");
}

void addClassifierEntryLeaf(cli::Command& parent, std::string shortHelp, std::string longHelp, cli::Handler run) {
    auto& leaf = parent.add("classifier-entry", std::move(shortHelp), std::move(run), cli::noArgs());
    leaf.prints = json::printsNothing();
    leaf.aliases = {"class-e"};
    leaf.longHelp = std::move(longHelp);
    leaf.flags().addInt("instruction-id", "", 0, "The ID of the instruction (required)");
    leaf.markRequired("instruction-id");
    api::addClassifierEntryAssignFlags(leaf, "The IDs of the classifier entry (required)", api::SingleEntryFlag::yes);
}

void addLanguageFlags(cli::Command& leaf) {
    leaf.flags().addInt("instruction-id", "", 0, "The ID of the instruction (required)");
    leaf.flags().addText("locale-code", "", "", "The locale of the instruction (required)");
    leaf.markRequired("instruction-id");
    leaf.markRequired("locale-code");
}

}  // namespace

Result<void> fetchInstruction(std::int32_t id, records::instruction& out) {
    if (auto conn = api::loadConfig(); !conn) return std::unexpected(conn.error());
    auto resp = api::send(api::get(instructionPath(id)));
    if (!resp) return fail("Error receiving instruction: " + resp.error().message);
    return json::parseJSONResponse(resp->body, out);
}

Result<std::string> tryPublish(std::string_view updateReply) {
    records::instruction updated;
    if (auto decoded = json::parseJSONResponse(updateReply, updated); !decoded) return std::unexpected(decoded.error());
    if (auto conn = api::loadConfig(); !conn) return std::unexpected(conn.error());
    if (updated.State == "new") {
        if (auto proposed = versioning(updated.ID, "propose-new"); !proposed)
            return std::unexpected(proposed.error());
        auto accepted = versioning(updated.ID, "accept-new");
        if (!accepted) return std::unexpected(accepted.error());
        return std::move(accepted->body);
    }
    auto published = versioning(updated.ID, "minor-change");
    if (!published) return std::unexpected(published.error());
    return std::move(published->body);
}

void registerInstructionCommands(cli::Command& root) {
    cli::Command& instruction = root.at("instruction");
    instruction.persistentFlags().addText(
        "lang", "l", "", "Language to use. If not set the servers\ndefault is used. Does not always have an effect.");
    auto& add = instruction.add("add", "Add other objects to instruction");
    auto& remove = instruction.add("remove", "Remove other object from instructions");

    auto& ls = instruction.add("ls", "List instructions", runInstructionLs, cli::noArgs());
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
    api::addPaginationFlags(ls);

    auto& get = instruction.add("get [instruction-id]", "Get instruction", runInstructionGet, cli::maximumNArgs(1));
    get.flags().addInt("instruction-id", "", 0, "The ID of the instruction");
    const cli::Flag* includeSteps =
        &get.flags().addBool("include-steps", "", false, "Include steps, rows and interactions relevant information");
    // Without --include-steps the instruction alone, without the key "steps".
    get.prints = json::printsEither<records::instruction, records::instructionWithSteps>(
        [includeSteps](const cli::Command&) { return includeSteps->boolValue; });

    auto& getEntries = get.add("classifier-entry [instruction-id]",
                               "Retrieve the list of external classifier entries attached to an instruction.",
                               runInstructionGetExternalClassifier, cli::maximumNArgs(1));
    getEntries.prints = json::prints<json::List<records::classifierEntry>>();
    getEntries.aliases = {"class-e"};
    getEntries.flags().addInt("instruction-id", "", 0, "The ID of the instruction");

    addClassifierEntryLeaf(add, "Add classifier entry to instruction",
                           "Attach an external classifier entry to an instruction. The instruction must be in the\n"
                           "state \"in-edit\" or \"new\". IDs of instructions or classifier entries that do not exist\n"
                           "are ignored by the server without an error.",
                           runInstructionAddClassifierEntry);
    addClassifierEntryLeaf(remove, "Remove classifier entry from instruction",
                           "Remove an external classifier entry from an instruction. The instruction must be in the\n"
                           "state \"in-edit\" or \"new\". IDs of instructions or classifier entries that do not exist\n"
                           "are ignored by the server without an error.",
                           runInstructionRemoveClassifierEntry);

    auto& create = instruction.add("create", "Creates an instruction. Name and language are required.",
                                   runInstructionCreate, cli::maximumNArgs(3));
    create.prints = json::prints<records::instruction>();
    create.flags().addText("type", "", "", "The type of the instruction");
    create.markDeprecated("type", "will be removed in a future version");
    create.flags().addText("name", "", "", "The name of the instruction (required)");
    create.flags().addText("lang", "", "", "The language of the instruction (required)");
    create.flags().addBool("progress-hidden", "", false,
                           "Specify if progress for this instruction should be hidden by default");
    create.flags().addBool("has-variables", "", false,
                           "Specify if you want to have an instruction that contain variables");
    create.markRequired("name");
    create.markRequired("lang");

    auto& update = instruction.add("update [instruction-id]", "Update instruction", runInstructionUpdate,
                                   cli::maximumNArgs(1));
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

    auto& duplicate = instruction.add("duplicate [instruction-id]", "Duplicate instruction", runInstructionDuplicate,
                                      cli::maximumNArgs(1));
    duplicate.prints = json::prints<records::instruction>();
    duplicate.aliases = {"copy"};
    duplicate.longHelp = "Create an exact duplicate of an instruction. Returns the new instruction.";
    duplicate.flags().addInt("instruction-id", "", 0, "The ID of the instruction");

    auto& publish = instruction.add("publish [instruction-id]", "Publish an instruction", runInstructionPublish,
                                    cli::maximumNArgs(1));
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

    auto& visible = instruction.add("visible [instruction-id]", "Set visibility of an instruction",
                                    runInstructionVisible, cli::maximumNArgs(1));
    visible.prints = json::prints<records::instruction>();
    visible.longHelp =
        "Set the visibility of an instruction. Without --visible the visibility is set to true.\n"
        "The first argument is used as the instruction ID.";
    visible.flags().addInt("instruction-id", "", 0, "The ID of the instruction");
    visible.flags().addBool("visible", "v", true, "The visibility of the instruction");

    auto& archive = instruction.add("archive [instruction-id]", "Archive and instruction", runInstructionArchive,
                                    cli::exactArgs(1));
    archive.prints = json::printsNothing();
    archive.longHelp =
        "Archive an instruction and its history. This operation can not be reversed.\n"
        "The instruction must be in the state \"active\" or \"trash\".";
    archive.flags().addInt("instruction-id", "", 0, "The ID of the instruction");

    auto& nested = add.add("instruction", "Add nested instructions either with child instructions IDs or base instructions IDs",
                           runInstructionAddNested);
    nested.prints = json::printsNothing();
    nested.flags().addInt("instruction-id", "", 0, "The ID of the instruction (required)");
    nested.flags().addInt("position", "", 0,
                          "Position of the nested instruction (required). Position 0 means the nested instruction is "
                          "added at the start of the instruction");
    nested.flags().addIntList("child-instruction-ids", "",
                              "The IDs of the nested instruction Usage: --child-instruction-ids=1,2,3");
    nested.flags().addIntList("child-base-instruction-ids", "",
                              "Base IDs of the nested instruction Usage: --child-base-instruction-ids=1,2,3");
    nested.markRequired("instruction-id");
    nested.markRequired("position");

    auto& addLanguage = add.add("language", "Add language to instruction", runInstructionAddLanguage);
    addLanguage.prints = json::printsNothing();
    addLanguageFlags(addLanguage);
    auto& removeLanguage = remove.add("language", "Remove language from instruction", runInstructionRemoveLanguage);
    removeLanguage.prints = json::printsNothing();
    addLanguageFlags(removeLanguage);
}

}  // namespace zem::cmd
