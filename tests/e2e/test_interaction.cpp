// The interaction, interaction-tag and interaction-value commands: the creation checks that run
// before the configuration is read, the body keys that depend on the flags, the reply decoded by
// the kind of interaction, and the reading commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// Each test feeds a table of command lines, stubbed HTTP replies and expected results to runCase.
// The creation cases share one set of fixtures: create() builds the command line and
// createRequest() the request it should cause, so row 5, key k1 and language en must stay the same
// in both. One reply body serves both printed forms. It says "confirm" throughout, yet creation
// with a number type prints it with the nominal value, so there the form follows the --type flag
// and not the reply. The "extra" field inside the choice appears in neither printed form, which
// shows that unknown fields are dropped.
const std::string kInteractionReply =
    R"({"id": 31, "versionPersistentId": 400, "type": "confirm", "key": "k1", "mandatory": true,)"
    R"( "allowAdditionalFeedback": false, "canBeNotApplicable": true, "position": 1, "localeCode": "en",)"
    R"( "rowId": 5, "nominalValue": "12.5", "showNominalValue": true, "interactionTags": [],)"
    R"( "interactionChoices": [{"id": 2, "key": null, "versionPersistentId": 77, "extra": 0}]})";
// The confirm form leaves the nominal value out.
const std::string kConfirmPrinted = R"({
  "id": 31,
  "versionPersistentId": 400,
  "type": "confirm",
  "key": "k1",
  "mandatory": true,
  "allowAdditionalFeedback": false,
  "canBeNotApplicable": true,
  "position": 1,
  "localeCode": "en",
  "rowId": 5,
  "interactionTags": [],
  "interactionChoices": [
    {
      "id": 2,
      "key": null,
      "versionPersistentId": 77
    }
  ]
}
)";
// The number form carries it between rowId and interactionTags.
const std::string kNumberPrinted = R"({
  "id": 31,
  "versionPersistentId": 400,
  "type": "confirm",
  "key": "k1",
  "mandatory": true,
  "allowAdditionalFeedback": false,
  "canBeNotApplicable": true,
  "position": 1,
  "localeCode": "en",
  "rowId": 5,
  "nominalValue": "12.5",
  "showNominalValue": true,
  "interactionTags": [],
  "interactionChoices": [
    {
      "id": 2,
      "key": null,
      "versionPersistentId": 77
    }
  ]
}
)";
// Creation answers with the interaction nested under an "interaction" key, while the get command
// receives the bare object. The same reply text therefore serves both, wrapped here for the create
// stubs and unwrapped in the Reading cases.
const std::string kCreated = R"({"interaction": )" + kInteractionReply + "}";

// Puts the case's own flags after the three that creation needs besides the type. The type is left
// out of the base list on purpose, so each caller must pass --type itself. A case that has to omit
// one of the base flags cannot use this helper and spells out its arguments, as the row id case
// does.
std::vector<std::string> create(std::vector<std::string> extra) {
    std::vector<std::string> args = {"interaction", "create", "--row-id=5", "--key=k1", "--lang=en"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The row id ends up in the path and the language in the query, so only the type, the key and the
// options are left for the body. Expected bodies are written compactly with their keys in
// alphabetical order, for example "key", then "mandatory", then "showNominalValue", then "type".
Want createRequest(std::string body) { return {"POST", "/api/row/5/interaction", "lang=en", std::move(body)}; }

// The cases fall into three groups: accepted commands with the exact body they send, commands
// refused locally, which list no request, and commands that reach the server but fail on its
// answer. Both 200 and 201 count as success. The printed text comes from the reply and not from
// the flags: --nominal-value=12.50 is sent as "12.50", but the output shows the reply's "12.5".
TEST(Interaction, Create) {
    const std::vector<Case> cases = {
        {.name = "confirm without options sends showNominalValue true and prints the plain interaction",
         .args = create({"--type=confirm"}),
         .stubs = {reply("POST", "/api/row/5/interaction", 201, kCreated)},
         .out = kConfirmPrinted,
         .requests = {createRequest(R"({"key":"k1","showNominalValue":true,"type":"confirm"})")}},
        {.name = "Number is sent as typed and decoded as a number interaction",
         .args = create({"--type=Number"}),
         .stubs = {reply("POST", "/api/row/5/interaction", 201, kCreated)},
         .out = kNumberPrinted,
         .requests = {createRequest(R"({"key":"k1","showNominalValue":true,"type":"Number"})")}},
        {.name = "mandatory alone: the other options are not sent at all",
         .args = create({"--type=number", "--mandatory"}),
         .stubs = {reply("POST", "/api/row/5/interaction", 200, kCreated)},
         .out = kNumberPrinted,
         .requests = {createRequest(R"({"key":"k1","mandatory":true,"showNominalValue":true,"type":"number"})")}},
        {.name = "every option, a nominal value kept as text, the visibility switched off",
         .args = create({"--type=NUMBER", "--mandatory", "--can-be-not-applicable", "--allow-additional-feedback",
                         "--nominal-value=12.50", "--show-nominal-value=false"}),
         .stubs = {reply("POST", "/api/row/5/interaction", 200, kCreated)},
         .out = kNumberPrinted,
         .requests = {createRequest(R"({"allowAdditionalFeedback":true,"canBeNotApplicable":true,"key":"k1",)"
                                    R"("mandatory":true,"nominalValue":"12.50","showNominalValue":false,"type":"NUMBER"})")}},
        {.name = "options given as false are left out",
         .args = create({"--type=confirm", "--mandatory=false", "--can-be-not-applicable=false"}),
         .stubs = {reply("POST", "/api/row/5/interaction", 200, kCreated)},
         .out = kConfirmPrinted,
         .requests = {createRequest(R"({"key":"k1","showNominalValue":true,"type":"confirm"})")}},
        {.name = "confirm with --show-nominal-value=true is refused although true is the default",
         .args = create({"--type=confirm", "--show-nominal-value=true"}),
         .err = "Cannot use --nominal-value or --show-nominal-value flag with confirm type\n",
         .status = 1,
         .configured = false},
        {.name = "Confirm with a nominal value is refused",
         .args = create({"--type=Confirm", "--nominal-value=3"}),
         .err = "Cannot use --nominal-value or --show-nominal-value flag with confirm type\n",
         .status = 1,
         .configured = false},
        {.name = "other types are refused even without a configuration",
         .args = create({"--type=text"}),
         .err = "Only 'confirm' and 'number' interaction can be created at the moment\n",
         .status = 1,
         .configured = false},
        {.name = "the type check comes before the nominal-value check",
         .args = create({"--type=photo", "--nominal-value=3"}),
         .err = "Only 'confirm' and 'number' interaction can be created at the moment\n",
         .status = 1},
        {.name = "a valid interaction still needs the configuration",
         .args = create({"--type=number"}),
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "refused by the server",
         .args = create({"--type=number", "--nominal-value=a<b"}),
         .stubs = {reply("POST", "/api/row/5/interaction", 400, "bad key")},
         .err = "Error creating interaction: The server returned the following error: bad key\n"
                "Request url: {url}/api/row/5/interaction?lang=en\n",
         .status = 1,
         .requests = {createRequest(R"({"key":"k1","nominalValue":"a\u003cb","showNominalValue":true,"type":"number"})")}},
        {.name = "a number reply whose nominal value is no text",
         .args = create({"--type=number"}),
         .stubs = {reply("POST", "/api/row/5/interaction", 200, R"({"interaction":{"nominalValue":12}})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"interaction\":{\"nominalValue\":12}}\n",
         .status = 1,
         .requests = {createRequest(R"({"key":"k1","showNominalValue":true,"type":"number"})")}},
        {.name = "the row id comes from its flag only",
         .args = {"interaction", "create", "--key=k", "--lang=en", "--type=confirm", "5"},
         .err = usageError(R"(required flag(s) "row-id" not set)"),
         .status = 1},
    };
    // Each case brings its own stubs and expected requests, so none depends on what an earlier one
    // did and the table can be reordered or extended freely.
    for (const auto& c : cases) runCase(c);
}

// These commands take their id either as an argument or as a flag. When both are given the flag
// wins: 401 from the flag and 400 as the argument lead to a request for 401. With neither, the
// command ends with status 1 and no request is expected.
TEST(Interaction, Reading) {
    const std::vector<Case> cases = {
        {.name = "get with -l",
         .args = {"interaction", "get", "31", "-l", "de"},
         .stubs = {reply("GET", "/api/interaction/31", 200, kInteractionReply)},
         .out = kConfirmPrinted,
         .requests = {{"GET", "/api/interaction/31", "lang=de"}}},
        {.name = "get by flag without a language",
         .args = {"interaction", "get", "--interaction-id=31"},
         .stubs = {reply("GET", "/api/interaction/31", 200, kInteractionReply)},
         .out = kConfirmPrinted,
         .requests = {{"GET", "/api/interaction/31"}}},
        {.name = "get without an id",
         .args = {"interaction", "get"},
         .err = "No interaction-id specified\n",
         .status = 1},
        {.name = "tags, by the list alias, any argument ignored",
         .args = {"interaction-tag", "list", "x"},
         .stubs = {reply("GET", "/api/interaction-tag", 200,
                         R"([{"id": 1, "name": "Q & A", "interactionType": "number", "archived": true}, {"id": 2}])")},
         .out = printedList({"{\n  \"id\": 1,\n  \"name\": \"Q & A\",\n  \"interactionType\": \"number\",\n"
                             "  \"archived\": true\n}\n",
                             "{\n  \"id\": 2,\n  \"name\": \"\",\n  \"interactionType\": \"\",\n  \"archived\": false\n}\n"}),
         .requests = {{"GET", "/api/interaction-tag"}}},
        {.name = "tags refused",
         .args = {"interaction-tag", "ls"},
         .stubs = {reply("GET", "/api/interaction-tag", 401, "")},
         .err = "Error running GET api/interaction-tag: Not authenticated. Maybe token expired or got revoked?\n"
                "Request url: {url}/api/interaction-tag\n",
         .status = 1,
         .requests = {{"GET", "/api/interaction-tag"}}},
        {.name = "history of a value",
         .args = {"interaction-value", "get", "history", "31"},
         .stubs = {reply("GET", "/api/interaction-value/31/history", 200,
                         R"([{"id": 4, "interactionValueId": 31, "updatedAt": "2024-01-02T03:04:05.678Z",)"
                         R"( "updatedBy": 9, "updatedByUserName": "Ann", "value": {"b": [1, 2], "a": "x<y"},)"
                         R"( "comment": null, "notApplicable": false}])")},
         .out = "[\n  {\n    \"id\": 4,\n    \"interactionValueId\": 31,\n"
                "    \"updatedAt\": \"2024-01-02T03:04:05.678Z\",\n    \"updatedBy\": 9,\n"
                "    \"updatedByUserName\": \"Ann\",\n    \"value\": {\n      \"b\": [\n        1,\n        2\n"
                "      ],\n      \"a\": \"x\\u003cy\"\n    },\n    \"comment\": null,\n    \"notApplicable\": false\n"
                "  }\n]\n",
         .requests = {{"GET", "/api/interaction-value/31/history"}}},
        {.name = "history by flag, empty",
         .args = {"interaction-value", "get", "history", "--interaction-value-id=32"},
         .stubs = {reply("GET", "/api/interaction-value/32/history", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/interaction-value/32/history"}}},
        {.name = "history without an id",
         .args = {"interaction-value", "get", "history"},
         .err = "No interaction-value-id specified\n",
         .status = 1},
        {.name = "values of a persistent interaction",
         .args = {"interaction-value", "get", "by-persistent-interaction", "400"},
         .stubs = {reply("GET", "/api/persistent-interaction/400/interaction-value", 200,
                         R"([{"id": 6, "updatedAt": null, "numberOfChanges": 2,)"
                         R"( "changesBy": [{"id": 9, "displayName": "Ann"}], "interactionId": 31, "stepPosition": 1,)"
                         R"( "value": 12.5, "comment": "ok", "notApplicable": false, "passed": "yes"}])")},
         .out = "[\n  {\n    \"id\": 6,\n    \"updatedAt\": null,\n    \"updatedBy\": null,\n"
                "    \"updatedByUserName\": null,\n    \"numberOfChanges\": 2,\n    \"changesBy\": [\n      {\n"
                "        \"id\": 9,\n        \"displayName\": \"Ann\"\n      }\n    ],\n    \"interactionId\": 31,\n"
                "    \"stepPosition\": 1,\n    \"value\": 12.5,\n    \"comment\": \"ok\",\n    \"notApplicable\": false,\n"
                "    \"passed\": \"yes\"\n  }\n]\n",
         .requests = {{"GET", "/api/persistent-interaction/400/interaction-value"}}},
        {.name = "values by flag, the flag wins",
         .args = {"interaction-value", "get", "by-persistent-interaction", "--persistent-interaction-id=401", "400"},
         .stubs = {reply("GET", "/api/persistent-interaction/401/interaction-value", 404, "gone")},
         .err = "Error running GET api/persistent-interaction/401/interaction-value: Requested resource not found. "
                "Original error: gone\nRequest url: {url}/api/persistent-interaction/401/interaction-value\n",
         .status = 1,
         .requests = {{"GET", "/api/persistent-interaction/401/interaction-value"}}},
    };
    // Successes and failures share this one loop, because a failing command is described by the
    // same fields, with err and a nonzero status in place of out.
    for (const auto& c : cases) runCase(c);
}

// Help text is checked by selected fragments for each command path, so a change of wording in one
// of these fragments has to be made here as well.
TEST(Interaction, Help) {
    // The default shown for --show-nominal-value agrees with the creation cases, where leaving the
    // flag out sends showNominalValue as true. The two types named here are also the only ones
    // those cases see accepted.
    expectHelp({"interaction", "create"},
               {"--type string The type of the interaction (required).The type currently supported are \"confirm\" and "
                "\"number\"",
                "--show-nominal-value Visibility of the nominal value for the number interaction (default true)"});
    // Here "get" is a parent command: the reading cases always follow it with "history" or
    // "by-persistent-interaction".
    expectHelp({"interaction-value", "get"}, {"Fetch related objects"});
    // The id stands in square brackets because --interaction-value-id can supply it instead.
    // Leaving out both is caught when the command runs, with "No interaction-value-id specified".
    expectHelp({"interaction-value", "get", "history"}, {"zem interaction-value get history [interaction-value-id] [flags]"});
}

}  // namespace
}  // namespace zem::e2e
