#include "api/input.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/admin.hpp"

namespace zem::cmd {
namespace {

struct UnitGetOptions {
    std::int64_t unitID = 0;
};

struct UnitCreateOptions {
    std::string name;
    std::optional<std::string> bodyFile;  // --body-file
};

void runUnitLs(cli::Command&, const cli::Args&) {
    json::List<records::unit> units;
    api::getAndPrint("api/unit", {}, units);
}

void runUnitGet(const UnitGetOptions& options, const cli::Args& args) {
    auto id = api::getID(options.unitID, args, "unit-id");
    records::unit unit;
    api::getAndPrint("api/unit/" + std::to_string(id), {}, unit);
}

void runUnitCreate(const UnitCreateOptions& options, const cli::Args& args) {
    std::string body;
    if (auto given = api::givenBody(options.bodyFile, args)) {
        body = std::move(*given);
    } else {
        json::Value::Object values;
        if (auto name = api::getName(options.name, args, "name"); !name.empty()) values["name"] = name;
        body = api::encodeBody(json::Value(values));
    }
    api::requireConfig();
    auto resp = api::sendOrFail(api::call("POST", "api/unit", body), "Error creating unit: ");
    records::unit unit;
    api::printReply(resp, unit);
}

void runUnitDelete(const UnitGetOptions& options, const cli::Args& args) {
    auto id = api::getID(options.unitID, args, "unit-id");
    api::sendOrFailRunning(api::call("DELETE", "/api/unit/" + std::to_string(id)));
}

}  // namespace

void registerUnitCommands(cli::Command& root) {
    cli::Command& unit = root.at("unit");

    auto& ls = unit.add("ls", "Lists all units", runUnitLs);
    ls.prints = json::prints<json::List<records::unit>>();
    ls.aliases = {"list"};

    auto& get = unit.add("get", "Retrieve a single unit by ID", {}, cli::maximumNArgs(1));
    get.prints = json::prints<records::unit>();
    get.flags().addInt("unit-id", "", 0, "The ID of the unit");
    get.bind("unit-id", get.handle(runUnitGet).unitID);

    auto& create = unit.add("create", "Create unit with a unique name (mandatory)", {}, cli::maximumNArgs(1));
    create.writes = true;
    create.prints = json::prints<records::unit>();
    create.aliases = {"new"};
    create.flags().addText("name", "", "", "The name of the unit");
    api::describeStdinBody(create);
    auto& createOptions = create.handle(runUnitCreate);
    create.bind("name", createOptions.name);
    create.bind(api::kBodyFileFlag, createOptions.bodyFile);
    api::markBodyFlags(create, {"name"});

    auto& del = unit.add("delete", "Delete unit", {}, cli::maximumNArgs(1));
    del.writes = true;
    del.prints = json::printsNothing();
    del.aliases = {"del", "rm"};
    del.longHelp =
        "Delete a single unit by ID. Only possible, if the unit is unused (no interactions refer to it) and a custom unit.";
    del.flags().addInt("unit-id", "", 0, "The ID of the unit");
    del.bind("unit-id", del.handle(runUnitDelete).unitID);
}

}  // namespace zem::cmd
