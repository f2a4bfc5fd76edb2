/*
 * Reads a single step and creates new ones under the step command. Each handler receives an
 * options struct filled through the bind calls made at registration. Getting a step is one request
 * whose decoded answer is printed; creating one checks the requested type before it posts name and
 * type under the parent instruction, then prints the step contained in the answer. The language
 * travels as a query parameter, not in the body.
 */
#include <string>

#include "api/input.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/instruction.hpp"
#include "util/strings.hpp"

namespace zem::cmd {
namespace {

// Tells whether Tarvello lets a client create steps of `type`; any letter case is accepted.
bool isCreatableStepType(const std::string& type) {
    const std::string lowered = toLower(type);
    return lowered == "tutorial" || lowered == "default";
}

struct StepGetOptions {
    std::int64_t stepID = 0;
    std::string lang;
};

struct StepCreateOptions {
    std::int64_t instructionID = 0;
    std::string type, name, lang;
};

void runStepGet(const StepGetOptions& options, const cli::Args& args) {
    auto id = api::getID(options.stepID, args, "step-id");
    http::Values query = api::langQuery(options.lang);
    records::step step;
    api::getAndPrint("api/step/" + std::to_string(id), query, step);
}

void runStepCreate(const StepCreateOptions& options, const cli::Args& args) {
    api::requireConfig();
    // Set without an emptiness test, since lang is marked required for this command; for get it is
    // optional and goes through langQuery.
    http::Values query{{"lang", {options.lang}}};
    // The server stores the type as sent, so it goes out exactly as typed.
    const std::string& type = options.type;
    json::Value::Object body{{"name", options.name}, {"type", type}};
    // Runs before the ID is resolved and before anything is sent, so an unsupported type ends in a
    // usage error with nothing created. For example "Tutorial" passes, because the check lowers a
    // copy, and still goes out as "Tutorial"; "video" is refused.
    if (!isCreatableStepType(type)) fatal("Currently 'tutorial' and 'default' steps can be created", ErrorKind::usage);
    auto instructionID = api::getID(options.instructionID, args, "instruction-id");
    const std::string path = "api/instruction/" + std::to_string(instructionID) + "/step-list";
    auto resp = api::sendOrFail(api::call("POST", path, api::encodeBody(json::Value(body)), query), "Error creating step: ");
    records::createdStep created;
    valueOrFatal(json::parseJSONResponse(resp.body, created));
    // The answer wraps the new step in a record; printing just its Step member matches the record
    // declared in create.prints.
    api::printModel(created.Step);
}

}  // namespace

void registerStepCommands(cli::Command& root) {
    cli::Command& step = root.at("step");

    auto& get = step.add("get", "Retrieve a single step by ID", {}, cli::maximumNArgs(1));
    get.prints = json::prints<records::step>();
    get.flags().addInt("step-id", "", 0, "The ID of the step");
    get.flags().addText("lang", "", "", "The language of the step");
    auto& getOptions = get.handle(runStepGet);
    get.bind("step-id", getOptions.stepID);
    get.bind("lang", getOptions.lang);

    auto& create = step.add("create", "Creates a step", {}, cli::maximumNArgs(4));
    create.writes = true;
    create.prints = json::prints<records::step>();
    create.longHelp =
        "Creates a step for an instruction with a name, type and language. The supported types are \"tutorial\" and "
        "\"default\".";
    create.flags().addInt("instruction-id", "", 0, "The ID of the related instruction");
    create.flags().addText("type", "", "", "The type of the step (required, 'tutorial' and 'default' supported)");
    create.flags().addText("name", "", "", "The name of the step (required)");
    create.flags().addText("lang", "", "", "The language of the step (required)");
    create.markRequired("instruction-id");
    create.markRequired("type");
    create.markRequired("name");
    create.markRequired("lang");
    auto& createOptions = create.handle(runStepCreate);
    create.bind("instruction-id", createOptions.instructionID);
    create.bind("type", createOptions.type);
    create.bind("name", createOptions.name);
    create.bind("lang", createOptions.lang);
}

}  // namespace zem::cmd
