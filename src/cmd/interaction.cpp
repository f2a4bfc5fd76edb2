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

struct InteractionGetOptions {
    std::int64_t interactionID = 0;
    std::string lang;
};

struct InteractionCreateOptions {
    std::int64_t rowID = 0;
    std::string type, key, lang, nominalValue;
    bool mandatory = false;
    bool canBeNotApplicable = false;
    bool allowAdditionalFeedback = false;
    bool showNominalValue = true;
    // Bound to the same flag as showNominalValue, but only to learn whether the flag was given:
    // with a default of true, the bool alone cannot tell --show-nominal-value=true from no flag at
    // all.
    std::optional<bool> showNominalValueGiven;
};

// The leaves that name one object by an identifier flag.
struct IDOptions {
    std::int64_t id = 0;
};

// The bound flag value and the positional arguments both go to getID, so the ID may come as
// --interaction-id=5 or as the one argument the command accepts. With 5 the path becomes
// api/interaction/5.
void runInteractionGet(const InteractionGetOptions& options, const cli::Args& args) {
    auto id = api::getID(options.interactionID, args, "interaction-id");
    http::Values query = api::langQuery(options.lang);
    records::interaction interaction;
    api::getAndPrint("api/interaction/" + std::to_string(id), query, interaction);
}

// Decodes the creation reply as `Created` and prints the interaction inside it.
template <class Created>
void printCreatedInteraction(const http::Response& resp) {
    // Created must have a member called Interaction, the only part that is printed. By the time a
    // reply fails to decode here, the creating request has already been sent and accepted.
    Created created;
    valueOrFatal(json::parseJSONResponse(resp.body, created));
    api::printModel(created.Interaction);
}

// Checks the type and the flag combination before anything is sent, so a usage error creates
// nothing on the server. The checks rely on fatal not returning.
void runInteractionCreate(const InteractionCreateOptions& options, const cli::Args&) {
    const std::int64_t rowID = options.rowID;
    const std::string& type = options.type;
    const std::string& nominalValue = options.nominalValue;
    const bool showNominalValue = options.showNominalValue;
    const bool showNominalValueGiven = options.showNominalValueGiven.has_value();

    // The language travels in the query, not in the body. It is a required flag of create, so the
    // key is put in without a test for an empty text.
    http::Values query{{"lang", {options.lang}}};
    json::Value::Object body{{"type", type}, {"key", options.key}};

    // The check is on the lowered type; the type itself is sent as typed.
    const std::string lowered = toLower(type);
    // Past this check lowered is one of two words, which is why the choice of the reply record at
    // the end needs no third case. Typing Number passes and puts Number in the body.
    if (lowered != "confirm" && lowered != "number")
        fatal("Only 'confirm' and 'number' interaction can be created at the moment", ErrorKind::usage);

    // The options are sent only when switched on; the server's default is off.
    if (options.mandatory) body["mandatory"] = true;
    if (options.canBeNotApplicable) body["canBeNotApplicable"] = true;
    if (options.allowAdditionalFeedback) body["allowAdditionalFeedback"] = true;

    // Both flags are refused for confirm rather than silently dropped. Giving --show-nominal-value
    // with its default value is refused too, while an empty nominal value counts as not given.
    if (lowered == "confirm" && (!nominalValue.empty() || showNominalValueGiven))
        fatal("Cannot use --nominal-value or --show-nominal-value flag with confirm type", ErrorKind::usage);
    // The nominal value is a text on the server too; it is not read as a number here.
    if (!nominalValue.empty()) body["nominalValue"] = nominalValue;
    // Unlike the switches above, this one is sent with either value: its default is on, so a false
    // has to be stated. For confirm it can only be the default here, because the flag was refused
    // above.
    body["showNominalValue"] = showNominalValue;

    api::requireConfig();
    const std::string path = "api/row/" + std::to_string(rowID) + "/interaction";
    auto resp = api::sendOrFail(api::call("POST", path, api::encodeBody(json::Value(body)), query), "Error creating interaction: ");
    // The two types are answered with differently shaped replies, hence two records. The prints
    // predicate in registerInteractionCommands makes the same choice from the type flag and must
    // change together with this one.
    if (lowered == "confirm") printCreatedInteraction<records::createConfirmInteraction>(resp);
    else printCreatedInteraction<records::createNumberInteraction>(resp);
}

void runInteractionTagLs(cli::Command&, const cli::Args&) {
    json::List<records::interactionTag> tags;
    api::getAndPrint("api/interaction-tag", {}, tags);
}

void runInteractionValueGetHistory(const IDOptions& options, const cli::Args& args) {
    auto id = api::getID(options.id, args, "interaction-value-id");
    json::List<records::interactionValueHistory> history;
    api::getAndPrint("api/interaction-value/" + std::to_string(id) + "/history", {}, history);
}

void runInteractionValueGetByPersistentInteraction(const IDOptions& options, const cli::Args& args) {
    auto id = api::getID(options.id, args, "persistent-interaction-id");
    json::List<records::interactionValue> values;
    api::getAndPrint("api/persistent-interaction/" + std::to_string(id) + "/interaction-value", {}, values);
}

}  // namespace

// The groups are reached with at, the commands are made with add. For a command with options,
// handle returns the object its handler will read, and bind ties a flag to one field of it, so
// handle has to come before bind.
void registerInteractionCommands(cli::Command& root) {
    cli::Command& interaction = root.at("interaction");

    auto& get = interaction.add("get", "Get interaction", {}, cli::maximumNArgs(1));
    get.prints = json::prints<records::interaction>();
    get.flags().addInt("interaction-id", "", 0, "The ID of the interaction");
    get.flags().addText("lang", "l", "", "Language of the interaction");
    auto& getOptions = get.handle(runInteractionGet);
    get.bind("interaction-id", getOptions.interactionID);
    get.bind("lang", getOptions.lang);

    auto& create = interaction.add("create", "Creates an interaction");
    create.writes = true;
    create.flags().addInt("row-id", "", 0, "The ID of the row");
    // The lambda below keeps this pointer, so the flag must stay at its address while more flags
    // are added to create. It reads the text when it is called, not now, when it is still the
    // empty default.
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
    auto& createOptions = create.handle(runInteractionCreate);
    create.bind("row-id", createOptions.rowID);
    create.bind("type", createOptions.type);
    create.bind("key", createOptions.key);
    create.bind("lang", createOptions.lang);
    create.bind("mandatory", createOptions.mandatory);
    create.bind("can-be-not-applicable", createOptions.canBeNotApplicable);
    create.bind("allow-additional-feedback", createOptions.allowAdditionalFeedback);
    create.bind("nominal-value", createOptions.nominalValue);
    create.bind("show-nominal-value", createOptions.showNominalValue);
    // The second binding of one flag, this time to an optional. Without it runInteractionCreate
    // could not refuse the flag for a confirm interaction.
    create.bind("show-nominal-value", createOptions.showNominalValueGiven);

    cli::Command& tag = root.at("interaction-tag");
    // There are no options to bind, so the handler goes straight to add and takes the command
    // itself, not an options object, as its first parameter.
    auto& ls = tag.add("ls", "List interaction tags", runInteractionTagLs);
    ls.prints = json::prints<json::List<records::interactionTag>>();
    ls.aliases = {"list"};

    cli::Command& value = root.at("interaction-value");
    auto& valueGet = value.add("get", "Fetch related objects");
    auto& history = valueGet.add("history [interaction-value-id]", "Get history", {},
                                 cli::maximumNArgs(1));
    history.prints = json::prints<json::List<records::interactionValueHistory>>();
    history.flags().addInt("interaction-value-id", "", 0, "The ID of the interaction value");
    // The inner handle call is evaluated first and returns the IDOptions that the handler will
    // read; bind then ties the flag to its id.
    history.bind("interaction-value-id", history.handle(runInteractionValueGetHistory).id);
    auto& byPersistent = valueGet.add("by-persistent-interaction",
                                      "Retrieve the interaction values marked by the persistent interaction ID.",
                                      {}, cli::maximumNArgs(1));
    byPersistent.prints = json::prints<json::List<records::interactionValue>>();
    byPersistent.flags().addInt("persistent-interaction-id", "", 0, "The ID of the persistent interaction");
    byPersistent.bind("persistent-interaction-id", byPersistent.handle(runInteractionValueGetByPersistentInteraction).id);
}

}  // namespace zem::cmd
