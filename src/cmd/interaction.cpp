// The interaction, interaction-tag and interaction-value groups: what a row asks of the worker,
// and what workers entered.

#include <string>

#include "api/input.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/instruction.hpp"
#include "util/strings.hpp"

namespace zem::cmd {
namespace {

void runInteractionGet(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "interaction-id");
    http::Values query = api::langQuery(cmd);
    records::interaction interaction;
    api::getAndPrint("api/interaction/" + std::to_string(id), query, interaction);
}

// Decodes the creation reply as `Created` and prints the interaction inside it.
template <class Created>
void printCreatedInteraction(const http::Response& resp) {
    Created created;
    valueOrFatal(json::parseJSONResponse(resp.body, created));
    api::printModel(created.Interaction);
}

void runInteractionCreate(cli::Command& cmd, const cli::Args&) {
    const std::int64_t rowID = cmd.getInt("row-id");
    const std::string type = cmd.getString("type");
    const std::string nominalValue = cmd.getString("nominal-value");
    const bool showNominalValue = cmd.getBool("show-nominal-value");
    const bool showNominalValueGiven = cmd.changed("show-nominal-value");

    http::Values query{{"lang", {cmd.getString("lang")}}};
    json::Value::Object body{{"type", type}, {"key", cmd.getString("key")}};

    // The check is on the lowered type; the type itself is sent as typed.
    const std::string lowered = toLower(type);
    if (lowered != "confirm" && lowered != "number")
        fatal("Only 'confirm' and 'number' interaction can be created at the moment");

    // The options are sent only when switched on; the server's default is off.
    if (cmd.getBool("mandatory")) body["mandatory"] = true;
    if (cmd.getBool("can-be-not-applicable")) body["canBeNotApplicable"] = true;
    if (cmd.getBool("allow-additional-feedback")) body["allowAdditionalFeedback"] = true;

    if (lowered == "confirm" && (!nominalValue.empty() || showNominalValueGiven))
        fatal("Cannot use --nominal-value or --show-nominal-value flag with confirm type");
    // The nominal value is a text on the server too; it is not read as a number here.
    if (!nominalValue.empty()) body["nominalValue"] = nominalValue;
    body["showNominalValue"] = showNominalValue;

    api::requireConfig();
    const std::string path = "api/row/" + std::to_string(rowID) + "/interaction";
    auto resp = api::sendOrFail(api::call("POST", path, api::encodeBody(json::Value(body)), query), "Error creating interaction: ");
    if (lowered == "confirm") printCreatedInteraction<records::createConfirmInteraction>(resp);
    else printCreatedInteraction<records::createNumberInteraction>(resp);
}

void runInteractionTagLs(cli::Command&, const cli::Args&) {
    json::List<records::interactionTag> tags;
    api::getAndPrint("api/interaction-tag", {}, tags);
}

void runInteractionValueGetHistory(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "interaction-value-id");
    json::List<records::interactionValueHistory> history;
    api::getAndPrint("api/interaction-value/" + std::to_string(id) + "/history", {}, history);
}

void runInteractionValueGetByPersistentInteraction(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "persistent-interaction-id");
    json::List<records::interactionValue> values;
    api::getAndPrint("api/persistent-interaction/" + std::to_string(id) + "/interaction-value", {}, values);
}

}  // namespace

void registerInteractionCommands(cli::Command& root) {
    cli::Command& interaction = root.at("interaction");

    auto& get = interaction.add("get", "Get interaction", runInteractionGet, cli::maximumNArgs(1));
    get.prints = json::prints<records::interaction>();
    get.flags().addInt("interaction-id", "", 0, "The ID of the interaction");
    get.flags().addText("lang", "l", "", "Language of the interaction");

    auto& create = interaction.add("create", "Creates an interaction", runInteractionCreate);
    create.flags().addInt("row-id", "", 0, "The ID of the row");
    const cli::Flag* type =
        &create.flags().addText("type", "", "",
                                "The type of the interaction (required).The type currently supported are \"confirm\" "
                                "and \"number\"");
    // A number interaction prints its nominal value too.
    create.prints = json::printsEither<records::interaction, records::numberInteraction>(
        [type](const cli::Command&) { return toLower(type->textValue) == "number"; });
    create.flags().addText("key", "", "", "The key of the interaction (required)");
    create.flags().addText("lang", "", "", "The language of the interaction (required)");
    create.flags().addBool("mandatory", "", false, "Mandatory option of the interaction");
    create.flags().addBool("can-be-not-applicable", "", false, "N/A option of the interaction");
    create.flags().addBool("allow-additional-feedback", "", false, "Explanation option of the interaction");
    create.flags().addText("nominal-value", "", "", "Nominal value of number feedback interaction");
    create.flags().addBool("show-nominal-value", "", true, "Visibility of the nominal value for the number interaction");
    create.markRequired("row-id");
    create.markRequired("type");
    create.markRequired("key");
    create.markRequired("lang");

    cli::Command& tag = root.at("interaction-tag");
    auto& ls = tag.add("ls", "List interaction tags", runInteractionTagLs);
    ls.prints = json::prints<json::List<records::interactionTag>>();
    ls.aliases = {"list"};

    cli::Command& value = root.at("interaction-value");
    auto& valueGet = value.add("get", "Fetch related objects");
    auto& history = valueGet.add("history [interaction-value-id]", "Get history", runInteractionValueGetHistory,
                                 cli::maximumNArgs(1));
    history.prints = json::prints<json::List<records::interactionValueHistory>>();
    history.flags().addInt("interaction-value-id", "", 0, "The ID of the interaction value");
    auto& byPersistent = valueGet.add("by-persistent-interaction",
                                      "Retrieve the interaction values marked by the persistent interaction ID.",
                                      runInteractionValueGetByPersistentInteraction, cli::maximumNArgs(1));
    byPersistent.prints = json::prints<json::List<records::interactionValue>>();
    byPersistent.flags().addInt("persistent-interaction-id", "", 0, "The ID of the persistent interaction");
}

}  // namespace zem::cmd
