#include <string>

#include "api/input.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/instruction.hpp"

namespace zem::cmd {
namespace {

void runRowGet(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "row-id");
    records::row row;
    api::getAndPrint("api/row/" + std::to_string(id), api::langQuery(cmd), row);
}

void runRowCreate(cli::Command& cmd, const cli::Args& args) {
    api::requireConfig();
    http::Values query{{"lang", {cmd.getString("lang")}}};
    json::Value::Object body{{"header", cmd.getString("header")}, {"inCustomReport", false}};
    auto stepID = api::getID(cmd, args, "step-id");
    const std::string path = "api/step/" + std::to_string(stepID) + "/row";
    auto resp = api::sendOrFail(api::call("POST", path, api::encodeBody(json::Value(body)), query), "Error creating row: ");
    records::createdRow created;
    valueOrFatal(json::parseJSONResponse(resp.body, created));
    api::printModel(created.Row);
}

void runRowAddLpdf(cli::Command& cmd, const cli::Args& args) {
    api::requireConfig();
    auto query = api::langQuery(cmd);
    json::Value::Object body{{"position", cmd.getInt("position")}};
    auto rowID = api::getID(cmd, args, "row-id");
    const std::int64_t lpdfID = cmd.getInt("lpdf-id");
    const std::string path = "api/row/" + std::to_string(rowID) + "/media/pdf/" + std::to_string(lpdfID);
    api::sendOrFail(api::call("PUT", path, api::encodeBody(json::Value(body)), query), "Error attaching local PDF to row: ");
    logLine("Attached local PDF " + std::to_string(lpdfID) + " to row " + std::to_string(rowID));
}

}  // namespace

void registerRowCommands(cli::Command& root) {
    cli::Command& row = root.at("row");
    row.persistentFlags().addText("lang", "l", "",
                                  "Language to use. If not set the servers default is used. Does not always have an effect.");

    auto& get = row.add("get", "Retrieve a single row by ID", runRowGet, cli::maximumNArgs(1));
    get.prints = json::prints<records::row>();
    get.flags().addInt("row-id", "", 0, "The ID of the row");

    // Its own required --lang hides the group's optional one.
    auto& create = row.add("create", "Creates a row for a step with a header and optional language.", runRowCreate,
                           cli::maximumNArgs(3));
    create.prints = json::prints<records::row>();
    create.flags().addInt("step-id", "", 0, "The ID of the related step");
    create.flags().addText("header", "", "", "The header of the row (required)");
    create.flags().addText("lang", "", "", "The language of the row (required)");
    create.markRequired("header");
    create.markRequired("lang");

    auto& add = row.add("add", "Add other objects to row");
    add.longHelp = "The add commands allows to attach different objects to a row. (Only local PDF supported for now).";

    auto& lpdf = add.add("lpdf", "Add a local PDF entry to a row; create the local PDF first with 'zem lpdf create'",
                         runRowAddLpdf, cli::maximumNArgs(3));
    lpdf.prints = json::printsNothing();
    lpdf.flags().addInt("row-id", "", 0, "The ID of the row (required)");
    lpdf.flags().addInt("lpdf-id", "", 0, "The ID of the local PDF (required)");
    lpdf.flags().addInt("position", "", 0, "The position of the local PDF (required)");
    lpdf.markRequired("row-id");
    lpdf.markRequired("lpdf-id");
    lpdf.markRequired("position");
}

}  // namespace zem::cmd
