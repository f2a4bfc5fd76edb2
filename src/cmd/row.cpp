/*
 * Reads a single row, creates one under a step, and attaches an existing local PDF to one.
 * Registration ties each leaf's flags to the options of its handler, which turns them into one API
 * request. The target ID is settled by `api::getID` from the flag's value and the positional
 * arguments together. The `row` group has to be under the root before registration starts, since
 * its leaves and its shared --lang flag are added to it.
 */
#include <string>

#include "api/input.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/instruction.hpp"

namespace zem::cmd {
namespace {

struct RowGetOptions {
    std::int64_t rowID = 0;
    std::string lang;
};

struct RowCreateOptions {
    std::int64_t stepID = 0;
    std::string header, lang;
};

struct RowAddLpdfOptions {
    std::int64_t rowID = 0;
    std::int64_t lpdfID = 0;
    std::int64_t position = 0;
    std::string lang;
};

void runRowGet(const RowGetOptions& options, const cli::Args& args) {
    auto id = api::getID(options.rowID, args, "row-id");
    records::row row;
    api::getAndPrint("api/row/" + std::to_string(id), api::langQuery(options.lang), row);
}

void runRowCreate(const RowCreateOptions& options, const cli::Args& args) {
    api::requireConfig();
    // Unlike the other two handlers, this one always puts `lang` in the query, as its --lang is a
    // required flag.
    http::Values query{{"lang", {options.lang}}};
    json::Value::Object body{{"header", options.header}, {"inCustomReport", false}};
    auto stepID = api::getID(options.stepID, args, "step-id");
    const std::string path = "api/step/" + std::to_string(stepID) + "/row";
    auto resp = api::sendOrFail(api::call("POST", path, api::encodeBody(json::Value(body)), query), "Error creating row: ");
    records::createdRow created;
    valueOrFatal(json::parseJSONResponse(resp.body, created));
    // The reply wraps the new row, so only the inner record is printed; that keeps the output to
    // the `records::row` the command declares.
    api::printModel(created.Row);
}

// The two IDs go into the path and only the position into the body: row 12, PDF 5 and position 3
// give a PUT of api/row/12/media/pdf/5 with {"position": 3}. The reply's body is not used; success
// shows only as a log line.
void runRowAddLpdf(const RowAddLpdfOptions& options, const cli::Args& args) {
    api::requireConfig();
    auto query = api::langQuery(options.lang);
    json::Value::Object body{{"position", options.position}};
    auto rowID = api::getID(options.rowID, args, "row-id");
    const std::int64_t lpdfID = options.lpdfID;
    const std::string path = "api/row/" + std::to_string(rowID) + "/media/pdf/" + std::to_string(lpdfID);
    api::sendOrFail(api::call("PUT", path, api::encodeBody(json::Value(body)), query), "Error attaching local PDF to row: ");
    logLine("Attached local PDF " + std::to_string(lpdfID) + " to row " + std::to_string(rowID));
}

}  // namespace

void registerRowCommands(cli::Command& root) {
    cli::Command& row = root.at("row");
    row.persistentFlags().addText("lang", "l", "",
                                  "Language to use. If not set the servers default is used. Does not always have an effect.");

    auto& get = row.add("get", "Retrieve a single row by ID", {}, cli::maximumNArgs(1));
    get.prints = json::prints<records::row>();
    get.flags().addInt("row-id", "", 0, "The ID of the row");
    auto& getOptions = get.handle(runRowGet);
    get.bind("row-id", getOptions.rowID);
    // `get` defines no --lang of its own, so this binds the group's persistent flag, as `lpdf`
    // does below.
    get.bind("lang", getOptions.lang);

    // Its own required --lang hides the group's optional one.
    auto& create = row.add("create", "Creates a row for a step with a header and optional language.", {},
                           cli::maximumNArgs(3));
    // `writes` decides how the run is set up: without it the command would get no --dry-run flag
    // and its POST would go through the read-only transport.
    create.writes = true;
    create.prints = json::prints<records::row>();
    create.flags().addInt("step-id", "", 0, "The ID of the related step");
    create.flags().addText("header", "", "", "The header of the row (required)");
    create.flags().addText("lang", "", "", "The language of the row (required)");
    create.markRequired("header");
    create.markRequired("lang");
    auto& createOptions = create.handle(runRowCreate);
    create.bind("step-id", createOptions.stepID);
    create.bind("header", createOptions.header);
    create.bind("lang", createOptions.lang);

    auto& add = row.add("add", "Add other objects to row");
    add.longHelp = "The add commands allows to attach different objects to a row. (Only local PDF supported for now).";

    auto& lpdf = add.add("lpdf", "Add a local PDF entry to a row; create the local PDF first with 'zem lpdf create'",
                         {}, cli::maximumNArgs(3));
    lpdf.writes = true;
    lpdf.prints = json::printsNothing();
    lpdf.flags().addInt("row-id", "", 0, "The ID of the row (required)");
    lpdf.flags().addInt("lpdf-id", "", 0, "The ID of the local PDF (required)");
    lpdf.flags().addInt("position", "", 0, "The position of the local PDF (required)");
    lpdf.markRequired("row-id");
    lpdf.markRequired("lpdf-id");
    // Being required keeps the default 0 from being sent unnoticed; a position of 0 has to be
    // typed.
    lpdf.markRequired("position");
    auto& lpdfOptions = lpdf.handle(runRowAddLpdf);
    lpdf.bind("row-id", lpdfOptions.rowID);
    lpdf.bind("lpdf-id", lpdfOptions.lpdfID);
    lpdf.bind("position", lpdfOptions.position);
    lpdf.bind("lang", lpdfOptions.lang);
}

}  // namespace zem::cmd
