#include "api/input.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/admin.hpp"

namespace zem::cmd {
namespace {

void runUnitLs(cli::Command&, const cli::Args&) {
    json::List<records::unit> units;
    api::getAndPrint("api/unit", {}, units);
}

void runUnitGet(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "unit-id");
    records::unit unit;
    api::getAndPrint("api/unit/" + std::to_string(id), {}, unit);
}

void runUnitCreate(cli::Command& cmd, const cli::Args& args) {
    std::string body;
    if (api::isDataPipedIn()) {
        body = api::getDataFromStdin();
    } else {
        json::Value::Object values;
        if (auto name = api::getName(cmd, args, "name"); !name.empty()) values["name"] = name;
        body = api::encodeBody(json::Value(values));
    }
    api::requireConfig();
    auto resp = api::sendOrFail(api::call("POST", "api/unit", body), "Error creating unit: ");
    records::unit unit;
    api::printReply(resp, unit);
}

void runUnitDelete(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "unit-id");
    api::requireConfig();
    const std::string path = "/api/unit/" + std::to_string(id);
    api::sendOrFail(api::call("DELETE", path, std::nullopt), "Error running DELETE " + path + ": ");
}

}  // namespace

void registerUnitCommands(cli::Command& root) {
    cli::Command& unit = root.at("unit");

    auto& ls = unit.add("ls", "Lists all units", runUnitLs);
    ls.prints = json::prints<json::List<records::unit>>();
    ls.aliases = {"list"};

    auto& get = unit.add("get", "Retrieve a single unit by ID", runUnitGet, cli::maximumNArgs(1));
    get.prints = json::prints<records::unit>();
    get.flags().addInt("unit-id", "", 0, "The ID of the unit");

    auto& create = unit.add("create", "Create unit with a unique name (mandatory)", runUnitCreate, cli::maximumNArgs(1));
    create.prints = json::prints<records::unit>();
    create.aliases = {"new"};
    create.flags().addText("name", "", "", "The name of the unit");
    api::describeStdinBody(create);

    auto& del = unit.add("delete", "Delete unit", runUnitDelete, cli::maximumNArgs(1));
    del.prints = json::printsNothing();
    del.aliases = {"del", "rm"};
    del.longHelp =
        "Delete a single unit by ID. Only possible, if the unit is unused (no interactions refer to it) and a custom unit.";
    del.flags().addInt("unit-id", "", 0, "The ID of the unit");
}

}  // namespace zem::cmd
