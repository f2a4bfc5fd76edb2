// The step and row commands: fetching, creating with the reply unwrapped, the step-type check,
// the row group's language flag and attaching a local PDF, with the exact requests they send.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// A row as the server sends it: an extra key, a missing key, one interaction with a tag.
const std::string kRowReply =
    R"({"id": 21, "stepId": 11, "header": "Check <valve> & pump", "inCustomReport": true, "localeCode": "de",)"
    R"( "versionPersistentId": 300, "extra": 1, "interactions": [{"id": 31, "versionPersistentId": 400,)"
    R"( "type": "confirm", "key": null, "mandatory": true, "position": 2, "localeCode": "de", "rowId": 21,)"
    R"( "interactionTags": [{"id": 5, "name": "safety", "interactionType": "confirm", "archived": false}]}]})";
// What kRowReply becomes after decoding and printing: "extra" is dropped, and the keys the reply
// leaves out appear with empty values, false for "allowAdditionalFeedback" and
// "canBeNotApplicable", null for "interactionChoices". A "key" sent as null stays null. The header
// keeps <, > and & as they are, unlike in request bodies, where they are escaped. Spacing, key
// order and the final newline all count, because stepWithRowPrinted builds on this text.
const std::string kRowPrinted = R"({
  "id": 21,
  "stepId": 11,
  "header": "Check <valve> & pump",
  "inCustomReport": true,
  "localeCode": "de",
  "versionPersistentId": 300,
  "interactions": [
    {
      "id": 31,
      "versionPersistentId": 400,
      "type": "confirm",
      "key": null,
      "mandatory": true,
      "allowAdditionalFeedback": false,
      "canBeNotApplicable": false,
      "position": 2,
      "localeCode": "de",
      "rowId": 21,
      "interactionTags": [
        {
          "id": 5,
          "name": "safety",
          "interactionType": "confirm",
          "archived": false
        }
      ],
      "interactionChoices": null
    }
  ]
}
)";

// Served bare to step get and wrapped as {"step": ...} to step create, so both commands can expect
// kStepPrinted. The key "unknown" holds an object, which shows that a nested unknown value is
// skipped as well.
const std::string kStepReply = R"({"id": 11, "instructionId": 3, "name": "S", "type": "Tutorial", "localeCode": "en",)"
                               R"( "versionPersistentId": 90, "rows": [], "unknown": {"a": 1}})";
// An empty list that the server did send prints as [], while a step absent from the reply prints
// "rows": null in the create cases below. stepWithRowPrinted searches for the exact text "rows":
// [] in here, so a change to its spacing must be made there too.
const std::string kStepPrinted = R"({
  "id": 11,
  "instructionId": 3,
  "name": "S",
  "type": "Tutorial",
  "localeCode": "en",
  "versionPersistentId": 90,
  "rows": []
}
)";

// How the step of `kStepReply` prints with the rows of `kRowReply`.
std::string stepWithRowPrinted() {
    // kRowPrinted already ends in a newline, and the list built from it is printed as if it stood
    // at the top level, so it still has to be shifted to fit inside the step.
    std::string rows = printedList({kRowPrinted});
    std::string indented;
    // Inside the step the list sits one level deeper, so two spaces go in after each newline: "[\n
    // {" turns into "[\n    {". The first line gets none because it follows "rows": on the same
    // line. The last character is cut off first; a final newline left in place would also be
    // indented and would put an extra line before the step's closing brace.
    for (char ch : rows.substr(0, rows.size() - 1)) indented += ch == '\n' ? std::string("\n  ") : std::string(1, ch);
    std::string out = kStepPrinted;
    // 10 is the length of "rows": [] with its quotes: 6 for the quoted key, 2 for the colon and
    // space, 2 for the brackets. If the text were not found, find would give npos and replace
    // would throw std::out_of_range, so a mismatch with kStepPrinted cannot go unnoticed.
    out.replace(out.find("\"rows\": []"), 10, "\"rows\": " + indented);
    return out;
}

// The flag beats the argument: with --step-id=11 and a trailing 12 the request goes to
// /api/step/11. The language is optional here and travels as the query lang=fr; without it the
// query stays empty. The usage errors and the missing id list no stub and no request, since the
// command ends before it contacts the server.
TEST(Step, Get) {
    // Designated initialisers must follow the order in which Case declares its fields, or the
    // table does not compile; fields left out keep their defaults. The entries of .requests are
    // positional: method, path, query, body.
    const std::vector<Case> cases = {
        {.name = "by argument, rows and interactions printed in full",
         .args = {"step", "get", "11"},
         .stubs = {reply("GET", "/api/step/11", 200,
                         R"({"id": 11, "instructionId": 3, "name": "S", "type": "Tutorial", "localeCode": "en",)"
                         R"( "versionPersistentId": 90, "rows": [)" + kRowReply + "]}")},
         .out = stepWithRowPrinted(),
         .requests = {{"GET", "/api/step/11"}}},
        {.name = "by flag, with its own --lang",
         .args = {"step", "get", "--step-id=11", "--lang=fr", "12"},
         .stubs = {reply("GET", "/api/step/11", 200, kStepReply)},
         .out = kStepPrinted,
         .requests = {{"GET", "/api/step/11", "lang=fr"}}},
        {.name = "step get has no -l",
         .args = {"step", "get", "7", "-l", "fr"},
         .err = usageError("unknown shorthand flag: 'l' in -l"),
         .status = 1},
        {.name = "without an id",
         .args = {"step", "get"},
         .err = "No step-id specified\n",
         .status = 1},
        {.name = "two arguments",
         .args = {"step", "get", "1", "2"},
         .err = usageError("accepts at most 1 arg(s), received 2"),
         .status = 1},
        {.name = "not found",
         .args = {"step", "get", "8"},
         .stubs = {reply("GET", "/api/step/8", 404, "no step")},
         .err = "Error running GET api/step/8: Requested resource not found. Original error: no step\n"
                "Request url: {url}/api/step/8\n",
         .status = 1,
         .requests = {{"GET", "/api/step/8"}}},
    };
    // The whole table is one gtest test, so a filter cannot pick a single case. A fatal assertion
    // inside runCase returns from that call only, and the loop goes on with the next case.
    for (const auto& c : cases) runCase(c);
}

// The type is compared as a whole word without regard to case: Tutorial and DEFAULT pass and reach
// the server as typed, tutorials does not. An instruction id of 0 counts as given for the
// required-flag check but not as an id, so the argument 8 decides the path. The reply is unwrapped
// from "step"; for {"id": 11} nothing is found there, and the printed id is 0, not 11.
TEST(Step, Create) {
    const std::vector<Case> cases = {
        {.name = "type checked in any case, sent as typed; the step printed without its wrapper",
         .args = {"step", "create", "--instruction-id=3", "--type=Tutorial", "--name=S", "--lang=en"},
         .stubs = {reply("POST", "/api/instruction/3/step-list", 201, R"({"step": )" + kStepReply + "}")},
         .out = kStepPrinted,
         .requests = {{"POST", "/api/instruction/3/step-list", "lang=en", R"({"name":"S","type":"Tutorial"})"}}},
        {.name = "DEFAULT passes; the name is sent with the standard escaping",
         .args = {"step", "create", "--instruction-id=3", "--type=DEFAULT", "--name=A & <B>", "--lang=de"},
         .stubs = {reply("POST", "/api/instruction/3/step-list", 200, R"({"step": )" + kStepReply + "}")},
         .out = kStepPrinted,
         .requests = {{"POST", "/api/instruction/3/step-list", "lang=de",
                       R"({"name":"A \u0026 \u003cB\u003e","type":"DEFAULT"})"}}},
        {.name = "a zero instruction flag falls back to the argument",
         .args = {"step", "create", "--instruction-id=0", "--type=default", "--name=S", "--lang=en", "8"},
         .stubs = {reply("POST", "/api/instruction/8/step-list", 200, R"({"step": )" + kStepReply + "}")},
         .out = kStepPrinted,
         .requests = {{"POST", "/api/instruction/8/step-list", "lang=en", R"({"name":"S","type":"default"})"}}},
        {.name = "a reply without the step prints an empty step",
         .args = {"step", "create", "--instruction-id=3", "--type=default", "--name=S", "--lang=en"},
         .stubs = {reply("POST", "/api/instruction/3/step-list", 200, R"({"id": 11})")},
         .out = "{\n  \"id\": 0,\n  \"instructionId\": 0,\n  \"name\": \"\",\n  \"type\": \"\",\n  \"localeCode\": \"\",\n"
                "  \"versionPersistentId\": 0,\n  \"rows\": null\n}\n",
         .requests = {{"POST", "/api/instruction/3/step-list", "lang=en", R"({"name":"S","type":"default"})"}}},
        {.name = "other types are refused before any request",
         .args = {"step", "create", "--instruction-id=3", "--type=video", "--name=S", "--lang=en"},
         .err = "Currently 'tutorial' and 'default' steps can be created\n",
         .status = 1},
        {.name = "a type that only contains a known one is refused",
         .args = {"step", "create", "--instruction-id=3", "--type=tutorials", "--name=S", "--lang=en"},
         .err = "Currently 'tutorial' and 'default' steps can be created\n",
         .status = 1},
        {.name = "refused by the server",
         .args = {"step", "create", "--instruction-id=3", "--type=tutorial", "--name=S", "--lang=en"},
         .stubs = {reply("POST", "/api/instruction/3/step-list", 400, "bad lang")},
         .err = "Error creating step: The server returned the following error: bad lang\n"
                "Request url: {url}/api/instruction/3/step-list?lang=en\n",
         .status = 1,
         .requests = {{"POST", "/api/instruction/3/step-list", "lang=en", R"({"name":"S","type":"tutorial"})"}}},
        {.name = "a reply that does not decode",
         .args = {"step", "create", "--instruction-id=3", "--type=tutorial", "--name=S", "--lang=en"},
         .stubs = {reply("POST", "/api/instruction/3/step-list", 200, R"({"step":{"id":-1}})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"step\":{\"id\":-1}}\n",
         .status = 1,
         .requests = {{"POST", "/api/instruction/3/step-list", "lang=en", R"({"name":"S","type":"tutorial"})"}}},
        {.name = "all four flags are required",
         .args = {"step", "create", "--type=tutorial"},
         .err = usageError(R"(required flag(s) "instruction-id", "lang", "name" not set)"),
         .status = 1},
        {.name = "unconfigured",
         .args = {"step", "create", "--instruction-id=3", "--type=tutorial", "--name=S", "--lang=en"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    for (const auto& c : cases) runCase(c);
}

// Get takes the optional language of the row group, with -l as its short form, while create
// demands a --lang of its own. The ids in kRowReply (row 21, step 11) differ from those requested
// (7, 44, 45) on purpose of no check: the reply is printed as received. Create sends
// "inCustomReport":false even when the flag is not given, and --step-id=45 wins over the argument
// 44.
TEST(Row, GetAndCreate) {
    const std::vector<Case> cases = {
        {.name = "get with the group's -l",
         .args = {"row", "get", "7", "-l", "fr"},
         .stubs = {reply("GET", "/api/row/7", 200, kRowReply)},
         .out = kRowPrinted,
         .requests = {{"GET", "/api/row/7", "lang=fr"}}},
        {.name = "get by flag without a language",
         .args = {"row", "get", "--row-id=7"},
         .stubs = {reply("GET", "/api/row/7", 200, kRowReply)},
         .out = kRowPrinted,
         .requests = {{"GET", "/api/row/7"}}},
        {.name = "get without an id",
         .args = {"row", "get", "--lang=de"},
         .err = "No row-id specified\n",
         .status = 1},
        {.name = "create in the step of the argument; the row printed without its wrapper",
         .args = {"row", "create", "44", "--header=H", "--lang=de"},
         .stubs = {reply("POST", "/api/step/44/row", 201, R"({"row": )" + kRowReply + "}")},
         .out = kRowPrinted,
         .requests = {{"POST", "/api/step/44/row", "lang=de", R"({"header":"H","inCustomReport":false})"}}},
        {.name = "create with the step flag, which wins",
         .args = {"row", "create", "--step-id=45", "--header=Check & go", "--lang=en", "44"},
         .stubs = {reply("POST", "/api/step/45/row", 200, R"({"row": )" + kRowReply + "}")},
         .out = kRowPrinted,
         .requests = {{"POST", "/api/step/45/row", "lang=en", R"({"header":"Check \u0026 go","inCustomReport":false})"}}},
        {.name = "create without a step",
         .args = {"row", "create", "--header=H", "--lang=de"},
         .err = "No step-id specified\n",
         .status = 1},
        {.name = "create needs its own --lang",
         .args = {"row", "create", "44", "--header=H"},
         .err = usageError(R"(required flag(s) "lang" not set)"),
         .status = 1},
        {.name = "create refused",
         .args = {"row", "create", "44", "--header=H", "--lang=de"},
         .stubs = {reply("POST", "/api/step/44/row", 403, "read only")},
         .err = "Error creating row: No permissions for this request. Original error: read only\n"
                "Request url: {url}/api/step/44/row?lang=de\n",
         .status = 1,
         .requests = {{"POST", "/api/step/44/row", "lang=de", R"({"header":"H","inCustomReport":false})"}}},
        {.name = "create with four arguments",
         .args = {"row", "create", "1", "2", "3", "4", "--header=H", "--lang=de"},
         .err = usageError("accepts at most 3 arg(s), received 4"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// The ids go into the path and the position alone into the body. Position 0 must count as set and
// still be sent, so the required-flag check cannot rest on the value being non-zero. The reply
// body is not decoded: both "not read", which is no JSON, and an empty 204 succeed. The note goes
// to stderr although the command succeeds, so .err is filled while .status is left out.
TEST(Row, AddLpdf) {
    // The empty third entry in .requests stands for no query; it has to be there so that the body
    // lands in fourth place.
    const std::vector<Case> cases = {
        {.name = "attach at position 0: the note on stderr names the PDF, then the row",
         .args = {"row", "add", "lpdf", "--row-id=5", "--lpdf-id=9", "--position=0"},
         .stubs = {reply("PUT", "/api/row/5/media/pdf/9", 200, "not read")},
         .err = "Attached local PDF 9 to row 5\n",
         .requests = {{"PUT", "/api/row/5/media/pdf/9", "", R"({"position":0})"}}},
        {.name = "with the group's language",
         .args = {"row", "add", "lpdf", "--row-id=5", "--lpdf-id=9", "--position=3", "-l", "de"},
         .stubs = {reply("PUT", "/api/row/5/media/pdf/9", 204, "")},
         .err = "Attached local PDF 9 to row 5\n",
         .requests = {{"PUT", "/api/row/5/media/pdf/9", "lang=de", R"({"position":3})"}}},
        {.name = "refused",
         .args = {"row", "add", "lpdf", "--row-id=5", "--lpdf-id=9", "--position=1"},
         .stubs = {reply("PUT", "/api/row/5/media/pdf/9", 404, "no pdf 9")},
         .err = "Error attaching local PDF to row: Requested resource not found. Original error: no pdf 9\n"
                "Request url: {url}/api/row/5/media/pdf/9\n",
         .status = 1,
         .requests = {{"PUT", "/api/row/5/media/pdf/9", "", R"({"position":1})"}}},
        {.name = "all three flags are required",
         .args = {"row", "add", "lpdf", "--row-id=5"},
         .err = usageError(R"(required flag(s) "lpdf-id", "position" not set)"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// The lists hold pieces of the help text, not all of it, so a new flag does not by itself call for
// a change here, but a reworded description does.
TEST(StepRow, Help) {
    expectHelp({"step", "create"},
               {"Creates a step for an instruction with a name, type and language. The supported types are \"tutorial\" "
                "and \"default\".",
                "--type string The type of the step (required, 'tutorial' and 'default' supported)"});
    expectHelp({"row", "get"},
               {"--row-id int The ID of the row",
                "-l, --lang string Language to use. If not set the servers default is used. Does not always have an "
                "effect."});
    // Create's --lang is expected without a short form and marked as required, in contrast to the
    // -l, --lang of row get above.
    expectHelp({"row", "create"}, {"Creates a row for a step with a header and optional language.",
                                   "--lang string The language of the row (required)"});
    expectHelp({"row", "add"},
               {"The add commands allows to attach different objects to a row. (Only local PDF supported for now)."});
}

}  // namespace
}  // namespace zem::e2e
