/*
 * Lists, reads, creates and deletes units. Registration hands each handler to api::leaf and ties
 * flags to option fields by member pointer, so a handler starts with its options filled. It then
 * builds one request, passes it to api::fetch and returns the outcome as a Result instead of
 * printing or ending the run itself.
 */
#include "api/fetch.hpp"
#include "api/leaf.hpp"
#include "cmd/families.hpp"
#include "records/admin.hpp"

namespace zem::cmd {
namespace {

using api::Env;

struct UnitGetOptions {
    std::int32_t unitID = 0;
};

struct UnitCreateOptions {
    api::TextOrArg name;
    std::optional<std::string> bodyFile;
};

struct UnitDeleteOptions {
    std::int32_t unitID = 0;
};

Result<json::List<records::unit>> runUnitLs(Env& env) {
    return api::fetch<json::List<records::unit>>(env, api::get("api/unit"));
}

Result<records::unit> runUnitGet(Env& env, const UnitGetOptions& options) {
    return api::fetch<records::unit>(env, api::get("api/unit/" + std::to_string(options.unitID)));
}

Result<records::unit> runUnitCreate(Env& env, const UnitCreateOptions& options) {
    std::string body;
    // A body supplied by the user takes precedence and is sent unchanged. Without one, the body is
    // built from the name.
    if (auto given = api::givenBody(options.bodyFile, options.name.args)) {
        body = std::move(*given);
    } else {
        json::Value::Object values;
        // An empty name is left out rather than sent as an empty string, so the request body is
        // then an object without keys.
        if (auto name = options.name.get(); !name.empty()) values["name"] = name;
        body = api::encodeBody(json::Value(values));
    }
    return api::fetch<records::unit>(env, api::call("POST", "api/unit", body), "Error creating unit: ");
}

Result<void> runUnitDelete(Env& env, const UnitDeleteOptions& options) {
    return api::fetch(env, api::call("DELETE", "/api/unit/" + std::to_string(options.unitID)));
}

}  // namespace

void registerUnitCommands(cli::Command& root) {
    cli::Command& unit = root.at("unit");
    const auto atMostOne = cli::maximumNArgs(1);

    api::leaf(unit, "ls", "Lists all units", runUnitLs, {.aliases = {"list"}});

    // orFirstArg together with at most one argument lets the ID be given either as --unit-id or as
    // the plain argument.
    api::leaf(unit, "get", "Retrieve a single unit by ID", runUnitGet, {.args = atMostOne})
        .flag(&UnitGetOptions::unitID, "unit-id", "The ID of the unit", {.orFirstArg = true});

    api::leaf(unit, "create", "Create unit with a unique name (mandatory)", runUnitCreate,
              {.aliases = {"new"}, .args = atMostOne, .writes = true})
        .flag(&UnitCreateOptions::name, "name", "The name of the unit", {.body = true})
        .stdinBody(&UnitCreateOptions::bodyFile);

    api::leaf(unit, "delete", "Delete unit", runUnitDelete,
              {.aliases = {"del", "rm"},
               .args = atMostOne,
               .writes = true,
               .longHelp = "Delete a single unit by ID. Only possible, if the unit is unused (no interactions refer "
                           "to it) and a custom unit."})
        .flag(&UnitDeleteOptions::unitID, "unit-id", "The ID of the unit", {.orFirstArg = true});
}

}  // namespace zem::cmd
