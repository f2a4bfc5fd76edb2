// The instruction commands: listing with its filters and paging, reading with the step
// assembly, classifier entries, create, duplicate, the version choice of update, publishing,
// visibility, archiving, nesting and languages, with the exact requests they send.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// The smallest instruction reply, and how it prints.
std::string instr(int id, const std::string& state, const std::string& changenotes = "") {
    return R"({"id":)" + std::to_string(id) + R"(,"name":"I)" + std::to_string(id) + R"(","state":")" + state +
           R"(","changenotes":")" + changenotes + R"("})";
}
std::string instrPrinted(int id, const std::string& state, const std::string& changenotes = "") {
    return "{\n  \"id\": " + std::to_string(id) + ",\n  \"name\": \"I" + std::to_string(id) +
           "\",\n  \"version\": \"\",\n  \"visible\": false,\n  \"hasVariables\": false,\n"
           "  \"progressHidden\": false,\n  \"state\": \"" + state + "\",\n  \"changenotes\": \"" + changenotes +
           "\",\n  \"notes\": \"\",\n  \"createdAt\": \"0001-01-01T00:00:00.000Z\",\n  \"createdBy\": null,\n"
           "  \"createdByUserName\": null,\n  \"updatedAt\": \"0001-01-01T00:00:00.000Z\",\n  \"updatedBy\": null,\n"
           "  \"updatedByUserName\": null,\n  \"reviewedAt\": null,\n  \"reviewedBy\": null,\n"
           "  \"reviewedByUserName\": null,\n  \"validityDate\": null,\n  \"confidentiality\": null,\n"
           "  \"localeCode\": \"\",\n  \"availableLocales\": null,\n  \"baseInstructionId\": 0\n}\n";
}

// An instruction as the server sends it: every kind of field, an unknown key, HTML characters.
const std::string kFullReply =
    R"({"id": 12, "name": "Drill & <tap>", "version": "2.3", "visible": true, "hasVariables": true,)"
    R"( "progressHidden": false, "state": "in-edit", "changenotes": "a\nb", "notes": "n & m",)"
    R"( "createdAt": "2019-07-23T13:10:11+02:00", "createdBy": 4, "createdByUserName": "ann",)"
    R"( "updatedAt": "2018-10-04T10:35:52.98456Z", "updatedBy": null, "updatedByUserName": null,)"
    R"( "reviewedAt": "2018-10-04T10:35:52.984000Z", "reviewedBy": 5, "reviewedByUserName": "bob",)"
    R"( "validityDate": null, "confidentiality": "internal", "localeCode": "de",)"
    R"( "availableLocales": [{"instructionId": 12, "localeCode": "de"}, {"instructionId": 13, "localeCode": "fr"}],)"
    R"( "baseInstructionId": 3, "type": "work-instruction"})";
// The members of kFullReply as printed, without the closing brace.
const std::string kFullMembers = R"({
  "id": 12,
  "name": "Drill \u0026 \u003ctap\u003e",
  "version": "2.3",
  "visible": true,
  "hasVariables": true,
  "progressHidden": false,
  "state": "in-edit",
  "changenotes": "a\nb",
  "notes": "n & m",
  "createdAt": "2019-07-23T11:10:11.000Z",
  "createdBy": 4,
  "createdByUserName": "ann",
  "updatedAt": "2018-10-04T10:35:52.984Z",
  "updatedBy": null,
  "updatedByUserName": null,
  "reviewedAt": "2018-10-04T10:35:52.984Z",
  "reviewedBy": 5,
  "reviewedByUserName": "bob",
  "validityDate": null,
  "confidentiality": "internal",
  "localeCode": "de",
  "availableLocales": [
    {
      "instructionId": 12,
      "localeCode": "de"
    },
    {
      "instructionId": 13,
      "localeCode": "fr"
    }
  ],
  "baseInstructionId": 3)";
const std::string kFullPrinted = kFullMembers + "\n}\n";

// A GET stub; with `query` it answers only that exact query.
Stub get(std::string path, std::string body, std::optional<std::string> query = std::nullopt) {
    return Stub{.method = "GET", .path = std::move(path), .query = std::move(query), .body = std::move(body)};
}

std::string action(const std::string& name) { return R"({"action":")" + name + R"("})"; }

Want versioningRequest(int id, const std::string& name, std::string query = "") {
    return {"POST", "/api/instruction/" + std::to_string(id) + "/versioning", std::move(query), action(name)};
}

// ---- listing ------------------------------------------------------------------------------

std::string envelope(int first, int count) {
    std::string items;
    for (int id = first; id < first + count; ++id) items += (items.empty() ? "" : ",") + instr(id, "active");
    return R"({"pageIndex":0,"pageSize":200,"items":[)" + items + "]}";
}

std::string printedInstructions(int first, int count) {
    std::vector<std::string> printed;
    for (int id = first; id < first + count; ++id) printed.push_back(instrPrinted(id, "active"));
    return printedList(printed);
}

// Every fetch-all run pauses half a second after each page.
TEST(InstructionLs, QueryAndPaging) {
    const std::string all = "pageIndex=0&pageSize=200";
    const std::vector<Case> cases = {
        {.name = "no flags: the latest versions, every page of 200 from index 0",
         .args = {"instruction", "ls"},
         .stubs = {get("/api/instruction", envelope(1, 2))},
         .out = printedInstructions(1, 2),
         .requests = {{"GET", "/api/instruction", all + "&states=latest"}}},
        {.name = "--all overrides --states; the alias and the group alias",
         .args = {"instr", "list", "--all", "--states=active"},
         .stubs = {get("/api/instruction", envelope(1, 1))},
         .out = printedInstructions(1, 1),
         .requests = {{"GET", "/api/instruction", all + "&states=all"}}},
        {.name = "repeated list flags accumulate in command-line order",
         .args = {"instruction", "ls", "--states=in-edit,active", "--states", "review-edit",
                  "--classifier-entry-ids=3", "--classifier-entry-ids=5,17"},
         .stubs = {get("/api/instruction", envelope(1, 1))},
         .out = printedInstructions(1, 1),
         .requests = {{"GET", "/api/instruction",
                       all + "&selectedClassifierEntryIds=%5B3%2C5%2C17%5D&states=in-edit&states=active&states="
                             "review-edit"}}},
        {.name = "language and search, keys in ascending order; nothing found prints an empty list",
         .args = {"instruction", "ls", "-l", "de", "--search=drill & tap"},
         .stubs = {get("/api/instruction", R"({"pageIndex":0,"pageSize":200,"items":[]})")},
         .out = "[]\n",
         .requests = {{"GET", "/api/instruction", "lang=de&" + all + "&search=drill+%26+tap&states=latest"}}},
        {.name = "one page asked for: only its items",
         .args = {"instruction", "ls", "--page-size=50", "--page-index=2", "--lang=fr"},
         .stubs = {get("/api/instruction", envelope(7, 2))},
         .out = printedInstructions(7, 2),
         .requests = {{"GET", "/api/instruction", "lang=fr&pageIndex=2&pageSize=50&states=latest"}}},
        {.name = "a page size that is no number",
         .args = {"instruction", "ls", "--page-size=abc"},
         .err = "Flag page-size is not a valid integer: abc\n",
         .status = 1},
        {.name = "no arguments allowed",
         .args = {"instruction", "ls", "extra"},
         .err = usageError(R"(unknown command "extra" for "zem instruction ls")"),
         .status = 1},
        {.name = "a refused page",
         .args = {"instruction", "ls", "--page-size=20"},
         .stubs = {Stub{.method = "GET", .path = "/api/instruction", .status = 403, .body = "no"}},
         .err = "Error running GET api/instruction: No permissions for this request. Original error: no\n"
                "Request url: {url}/api/instruction?pageIndex=0&pageSize=20&states=latest\n",
         .status = 1,
         .requests = {{"GET", "/api/instruction", "pageIndex=0&pageSize=20&states=latest"}}},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(InstructionLs, ExactlyFullPageCostsOneMoreRequest) {
    runCase({.name = "200 items, then an empty page",
             .args = {"instruction", "ls"},
             .stubs = {get("/api/instruction", envelope(1, 200), "pageIndex=0&pageSize=200&states=latest"),
                       get("/api/instruction", R"({"pageIndex":1,"pageSize":200,"items":[]})",
                           "pageIndex=1&pageSize=200&states=latest")},
             .out = printedInstructions(1, 200),
             .requests = {{"GET", "/api/instruction", "pageIndex=0&pageSize=200&states=latest"},
                          {"GET", "/api/instruction", "pageIndex=1&pageSize=200&states=latest"}}});
}

// ---- reading ------------------------------------------------------------------------------

const std::string kStepReply =
    R"({"id": 31, "instructionId": 12, "name": "Prepare", "type": "default", "localeCode": "de",)"
    R"( "versionPersistentId": 8, "rows": [{"id": 4, "stepId": 31, "header": "h", "inCustomReport": true,)"
    R"( "localeCode": "de", "versionPersistentId": 2, "interactions": [{"id": 9, "type": "text", "key": null,)"
    R"( "mandatory": true, "position": 1, "localeCode": "de", "rowId": 4}]}]})";
const std::string kStepPrinted = R"({
  "id": 31,
  "instructionId": 12,
  "name": "Prepare",
  "type": "default",
  "localeCode": "de",
  "versionPersistentId": 8,
  "rows": [
    {
      "id": 4,
      "stepId": 31,
      "header": "h",
      "inCustomReport": true,
      "localeCode": "de",
      "versionPersistentId": 2,
      "interactions": [
        {
          "id": 9,
          "versionPersistentId": 0,
          "type": "text",
          "key": null,
          "mandatory": true,
          "allowAdditionalFeedback": false,
          "canBeNotApplicable": false,
          "position": 1,
          "localeCode": "de",
          "rowId": 4,
          "interactionTags": null,
          "interactionChoices": null
        }
      ]
    }
  ]
}
)";
const std::string kBareStepPrinted = R"({
  "id": 32,
  "instructionId": 0,
  "name": "",
  "type": "",
  "localeCode": "",
  "versionPersistentId": 0,
  "rows": null
}
)";

// Indents a printed record by two blanks, as an element of a list inside a record.
std::string nested(const std::string& printed) {
    std::string out = "    ";
    for (std::size_t i = 0; i + 1 < printed.size(); ++i) out += printed[i] == '\n' ? std::string("\n    ") : std::string(1, printed[i]);
    return out;
}

TEST(InstructionGet, OneInstructionAndItsSteps) {
    const std::vector<Case> cases = {
        {.name = "by argument, every field printed",
         .args = {"instruction", "get", "12"},
         .stubs = {get("/api/instruction/12", kFullReply)},
         .out = kFullPrinted,
         .requests = {{"GET", "/api/instruction/12"}}},
        {.name = "the flag wins; the language as query",
         .args = {"instr", "get", "--instruction-id=5", "9", "-l", "de"},
         .stubs = {get("/api/instruction/5", instr(5, "active"))},
         .out = instrPrinted(5, "active"),
         .requests = {{"GET", "/api/instruction/5", "lang=de"}}},
        {.name = "with steps but none: an empty list",
         .args = {"instruction", "get", "12", "--include-steps"},
         .stubs = {get("/api/instruction/12", kFullReply), get("/api/instruction/12/step-list", "[]")},
         .out = kFullMembers + ",\n  \"steps\": []\n}\n",
         .requests = {{"GET", "/api/instruction/12"}, {"GET", "/api/instruction/12/step-list"}}},
        {.name = "with steps: one request per step in list order, each with the language",
         .args = {"instruction", "get", "12", "--include-steps", "--lang=de"},
         .stubs = {get("/api/instruction/12", kFullReply),
                   get("/api/instruction/12/step-list", R"([{"id": 31}, {"id": 32, "name": "ignored"}])"),
                   get("/api/step/31", kStepReply), get("/api/step/32", R"({"id": 32})")},
         .out = kFullMembers + ",\n  \"steps\": [\n" + nested(kStepPrinted) + ",\n" + nested(kBareStepPrinted) +
                "\n  ]\n}\n",
         .requests = {{"GET", "/api/instruction/12", "lang=de"},
                      {"GET", "/api/instruction/12/step-list", "lang=de"},
                      {"GET", "/api/step/31", "lang=de"},
                      {"GET", "/api/step/32", "lang=de"}}},
        {.name = "a failing step stops the command and prints nothing",
         .args = {"instruction", "get", "12", "--include-steps"},
         .stubs = {get("/api/instruction/12", kFullReply), get("/api/instruction/12/step-list", R"([{"id":31},{"id":32}])"),
                   reply("GET", "/api/step/31", 404, "gone")},
         .err = "Error running GET api/step/31: Requested resource not found. Original error: gone\n"
                "Request url: {url}/api/step/31\n",
         .status = 1,
         .requests = {{"GET", "/api/instruction/12"}, {"GET", "/api/instruction/12/step-list"}, {"GET", "/api/step/31"}}},
        {.name = "a step list that does not decode",
         .args = {"instruction", "get", "12", "--include-steps"},
         .stubs = {get("/api/instruction/12", kFullReply), get("/api/instruction/12/step-list", R"([{"id":"x"}])")},
         .err = "Error parsing response from server: <*>\nOriginal response: [{\"id\":\"x\"}]\n",
         .status = 1,
         .requests = {{"GET", "/api/instruction/12"}, {"GET", "/api/instruction/12/step-list"}}},
        {.name = "no id",
         .args = {"instruction", "get"},
         .err = "No instruction-id specified\n",
         .status = 1},
        {.name = "an id that is no number",
         .args = {"instruction", "get", "twelve"},
         .err = "Cannot parse instruction-id\n",
         .status = 1},
        {.name = "two arguments",
         .args = {"instruction", "get", "1", "2"},
         .err = usageError("accepts at most 1 arg(s), received 2"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// ---- classifier entries -------------------------------------------------------------------

const std::string kAssignPath = "/api/external-classifier-entry/external-classifier-entry-assignments";

std::string assignBody(const std::string& attach, const std::string& detach) {
    return R"({"assets":{"instruction":[7]},"externalClassifiers":{"attach":[)" + attach + R"(],"detach":[)" + detach +
           "]}}";
}

TEST(InstructionClassifierEntry, ReadAttachDetach) {
    const std::string entries =
        R"([{"id": 3, "name": "Line & 1", "externalClassifierId": 2, "data": {"a": [1, 2]},)"
        R"( "createdAt": "2021-01-02T03:04:05.678901Z", "createdBy": 1, "archived": true}])";
    const std::string entriesPrinted = R"([
  {
    "id": 3,
    "name": "Line \u0026 1",
    "externalClassifierId": 2,
    "data": {
      "a": [
        1,
        2
      ]
    },
    "createdAt": "2021-01-02T03:04:05.678901Z",
    "createdBy": 1,
    "createdByUserName": null,
    "updatedAt": "",
    "updatedBy": null,
    "archived": true,
    "updatedByUserName": null
  }
]
)";
    const std::string ok = "Successfully update external classifier entries of instruction\n";
    const std::string deprecated = "Flag --classifier-entry-id has been deprecated, please use --classifier-entry-ids instead\n";
    const std::vector<Case> cases = {
        {.name = "read by argument; the group's language is ignored",
         .args = {"instruction", "get", "classifier-entry", "7", "--lang=de"},
         .stubs = {get("/api/instruction/7/external-classifier-entry", entries)},
         .out = entriesPrinted,
         .requests = {{"GET", "/api/instruction/7/external-classifier-entry"}}},
        {.name = "read by flag through the aliases",
         .args = {"instr", "get", "class-e", "--instruction-id=7", "8"},
         .stubs = {get("/api/instruction/7/external-classifier-entry", "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/instruction/7/external-classifier-entry"}}},
        {.name = "read without an id",
         .args = {"instruction", "get", "classifier-entry"},
         .err = "No instruction-id specified\n",
         .status = 1},
        {.name = "attach a list",
         .args = {"instruction", "add", "classifier-entry", "--instruction-id=7", "--classifier-entry-ids=3,4"},
         .stubs = {reply("PATCH", kAssignPath, 200, "{}")},
         .err = ok,
         .requests = {{"PATCH", kAssignPath, "", assignBody("3,4", "")}}},
        {.name = "the single entry wins over the list, with the deprecation notice",
         .args = {"instruction", "add", "class-e", "--instruction-id=7", "--classifier-entry-id=9",
                  "--classifier-entry-ids=1,2"},
         .stubs = {reply("PATCH", kAssignPath, 204, "")},
         .err = deprecated + ok,
         .requests = {{"PATCH", kAssignPath, "", assignBody("9", "")}}},
        {.name = "detach sends its entries unchecked",
         .args = {"instruction", "remove", "classifier-entry", "--instruction-id=7", "--classifier-entry-ids=0",
                  "--classifier-entry-ids=-1"},
         .stubs = {reply("PATCH", kAssignPath, 200, "")},
         .err = ok,
         .requests = {{"PATCH", kAssignPath, "", assignBody("", "0,-1")}}},
        {.name = "no entry flag: stops before any request",
         .args = {"instruction", "add", "classifier-entry", "--instruction-id=7"},
         .err = "Either select classifier-entry-id or classifier-entry-ids flag \n",
         .status = 1},
        {.name = "an attach entry below 1",
         .args = {"instruction", "add", "classifier-entry", "--instruction-id=7", "--classifier-entry-ids=2,0"},
         .err = "Classifier entry IDs must be positive\n",
         .status = 1},
        {.name = "an instruction id below 1",
         .args = {"instruction", "remove", "classifier-entry", "--instruction-id=0", "--classifier-entry-ids=2"},
         .err = "Asset ID must be positive\n",
         .status = 1},
        {.name = "the instruction id is required",
         .args = {"instruction", "add", "classifier-entry", "--classifier-entry-ids=2"},
         .err = usageError(R"(required flag(s) "instruction-id" not set)"),
         .status = 1},
        {.name = "no positional arguments",
         .args = {"instruction", "add", "classifier-entry", "5", "--instruction-id=7", "--classifier-entry-ids=2"},
         .err = usageError(R"(unknown command "5" for "zem instruction add classifier-entry")"),
         .status = 1},
        {.name = "a refused assignment",
         .args = {"instruction", "remove", "classifier-entry", "--instruction-id=7", "--classifier-entry-id=3"},
         .stubs = {reply("PATCH", kAssignPath, 409, "locked")},
         .err = deprecated +
                "Error occurred while updating the external classifier entries of instruction: The server returned "
                "the following error: locked\nRequest url: {url}" + kAssignPath + "\n",
         .status = 1,
         .requests = {{"PATCH", kAssignPath, "", assignBody("", "3")}}},
    };
    for (const auto& c : cases) runCase(c);
}

// ---- create and duplicate -----------------------------------------------------------------

TEST(InstructionCreate, BodyQueryAndFailures) {
    const std::vector<Case> cases = {
        {.name = "four keys, the language always in the query",
         .args = {"instruction", "create", "--name=A", "--lang=de"},
         .stubs = {reply("POST", "/api/instruction/", 201, instr(5, "new"))},
         .out = instrPrinted(5, "new"),
         .requests = {{"POST", "/api/instruction/", "lang=de",
                       R"({"hasVariables":false,"name":"A","progressHidden":false,"type":"work-instruction"})"}}},
        {.name = "the deprecated type, the switches, an empty language, ignored arguments",
         .args = {"instruction", "create", "a", "b", "c", "--name=<A & B>", "--lang=", "--type=x", "--has-variables",
                  "--progress-hidden"},
         .stubs = {reply("POST", "/api/instruction/", 200, instr(6, "new"))},
         .out = instrPrinted(6, "new"),
         .err = "Flag --type has been deprecated, will be removed in a future version\n",
         .requests = {{"POST", "/api/instruction/", "lang=",
                       R"({"hasVariables":true,"name":"\u003cA \u0026 B\u003e","progressHidden":true,"type":"x"})"}}},
        {.name = "the language is required",
         .args = {"instruction", "create", "--name=A"},
         .err = usageError(R"(required flag(s) "lang" not set)"),
         .status = 1},
        {.name = "at most three arguments",
         .args = {"instruction", "create", "a", "b", "c", "d", "--name=A", "--lang=de"},
         .err = usageError("accepts at most 3 arg(s), received 4"),
         .status = 1},
        {.name = "refused",
         .args = {"instruction", "create", "--name=A", "--lang=xx"},
         .stubs = {reply("POST", "/api/instruction/", 400, "bad lang")},
         .err = "Error creating instruction: The server returned the following error: bad lang\n"
                "Request url: {url}/api/instruction/?lang=xx\n",
         .status = 1,
         .requests = {{"POST", "/api/instruction/", "lang=xx",
                       R"({"hasVariables":false,"name":"A","progressHidden":false,"type":"work-instruction"})"}}},
        {.name = "unconfigured",
         .args = {"instruction", "create", "--name=A", "--lang=de"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(InstructionDuplicate, CopiesOneVersion) {
    const std::vector<Case> cases = {
        {.name = "by argument, no body",
         .args = {"instruction", "duplicate", "5"},
         .stubs = {reply("POST", "/api/instruction/5/copy", 201, instr(8, "new"))},
         .out = instrPrinted(8, "new"),
         .requests = {{"POST", "/api/instruction/5/copy"}}},
        {.name = "the alias; the flag wins; the language is ignored",
         .args = {"instruction", "copy", "--instruction-id=6", "5", "-l", "de"},
         .stubs = {reply("POST", "/api/instruction/6/copy", 200, instr(9, "new"))},
         .out = instrPrinted(9, "new"),
         .requests = {{"POST", "/api/instruction/6/copy"}}},
        {.name = "refused",
         .args = {"instruction", "duplicate", "5"},
         .stubs = {reply("POST", "/api/instruction/5/copy", 404, "no 5")},
         .err = "Error duplicating instruction: Requested resource not found. Original error: no 5\n"
                "Request url: {url}/api/instruction/5/copy\n",
         .status = 1,
         .requests = {{"POST", "/api/instruction/5/copy"}}},
        {.name = "no id",
         .args = {"instruction", "duplicate"},
         .err = "No instruction-id specified\n",
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// ---- update -------------------------------------------------------------------------------

const std::string kDefaultNotes = R"("changenotes":"Changes applied with the zem tool.")";

std::string history(const std::vector<std::string>& versions) {
    std::string out = "[";
    for (const auto& v : versions) out += (out.size() > 1 ? "," : "") + v;
    return out + "]";
}

Stub historyStub(int id, const std::vector<std::string>& versions) {
    return get("/api/instruction/" + std::to_string(id) + "/history", history(versions));
}

Want historyRequest(int id, std::string query = "") {
    return {"GET", "/api/instruction/" + std::to_string(id) + "/history", std::move(query)};
}

Want patchRequest(int id, std::string body, std::string query = "") {
    return {"PATCH", "/api/instruction/" + std::to_string(id), std::move(query), std::move(body)};
}

Stub patchStub(int id, std::string replyBody, int status = 200) {
    return reply("PATCH", "/api/instruction/" + std::to_string(id), status, std::move(replyBody));
}

Stub versioningStub(int id, std::string replyBody, int status = 200) {
    return reply("POST", "/api/instruction/" + std::to_string(id) + "/versioning", status, std::move(replyBody));
}

TEST(InstructionUpdate, ChoosesTheEditableVersion) {
    const std::string body = "{" + kDefaultNotes + R"(,"name":"X"})";
    const std::vector<Case> cases = {
        {.name = "an in-edit version wins over the active one: no versioning request",
         .args = {"instruction", "update", "5", "--name=X"},
         .stubs = {historyStub(5, {instr(5, "active"), instr(6, "in-edit"), instr(4, "archived")}),
                   patchStub(6, instr(6, "in-edit"))},
         .out = instrPrinted(6, "in-edit"),
         .requests = {historyRequest(5), patchRequest(6, body)}},
        {.name = "the last editable version of the history, also a new one",
         .args = {"instruction", "update", "--instruction-id=5", "--name=X"},
         .stubs = {historyStub(5, {instr(6, "in-edit"), instr(5, "active"), instr(8, "new"), instr(9, "review-edit")}),
                   patchStub(8, instr(8, "new"))},
         .out = instrPrinted(8, "new"),
         .requests = {historyRequest(5), patchRequest(8, body)}},
        {.name = "only active versions: the last one is opened for editing first",
         .args = {"instruction", "update", "5", "--name=X"},
         .stubs = {historyStub(5, {instr(3, "active"), instr(5, "active"), instr(2, "trash")}),
                   versioningStub(5, instr(11, "in-edit")), patchStub(11, instr(11, "in-edit"))},
         .out = instrPrinted(11, "in-edit"),
         .requests = {historyRequest(5), versioningRequest(5, "edit"), patchRequest(11, body)}},
        {.name = "the language goes with history, edit and update",
         .args = {"instruction", "update", "5", "--name=X", "-l", "fr"},
         .stubs = {historyStub(5, {instr(5, "active")}), versioningStub(5, instr(11, "in-edit")),
                   patchStub(11, instr(11, "in-edit"))},
         .out = instrPrinted(11, "in-edit"),
         .requests = {historyRequest(5, "lang=fr"), versioningRequest(5, "edit", "lang=fr"),
                      patchRequest(11, body, "lang=fr")}},
        {.name = "only archived and trashed versions: stops before any change",
         .args = {"instruction", "update", "5", "--name=X"},
         .stubs = {historyStub(5, {instr(4, "archived"), instr(5, "trash"), instr(7, "review-new")})},
         .err = "Cannot find an active or editable instruction.\n",
         .status = 1,
         .requests = {historyRequest(5)}},
        {.name = "an empty history",
         .args = {"instruction", "update", "5"},
         .stubs = {historyStub(5, {})},
         .err = "Cannot find an active or editable instruction.\n",
         .status = 1,
         .requests = {historyRequest(5)}},
        {.name = "the history is refused",
         .args = {"instruction", "update", "5", "--name=X"},
         .stubs = {reply("GET", "/api/instruction/5/history", 404, "no 5")},
         .err = "Error updating instruction: Requested resource not found. Original error: no 5\n"
                "Request url: {url}/api/instruction/5/history\n",
         .status = 1,
         .requests = {historyRequest(5)}},
        {.name = "a history that does not decode",
         .args = {"instruction", "update", "5", "--name=X"},
         .stubs = {historyStub(5, {R"({"id":"5"})"})},
         .err = "Error parsing response from server: <*>\nOriginal response: [{\"id\":\"5\"}]\n",
         .status = 1,
         .requests = {historyRequest(5)}},
        {.name = "opening an editable version is refused",
         .args = {"instruction", "update", "5", "--name=X"},
         .stubs = {historyStub(5, {instr(5, "active")}), versioningStub(5, "busy", 500)},
         .err = "Error updating instruction: The server returned the following error: busy\n"
                "Request url: {url}/api/instruction/5/versioning\n",
         .status = 1,
         .requests = {historyRequest(5), versioningRequest(5, "edit")}},
        {.name = "the update is refused",
         .args = {"instruction", "update", "5", "--name=X"},
         .stubs = {historyStub(5, {instr(5, "in-edit")}), patchStub(5, "locked", 409)},
         .err = "Error updating instruction: The server returned the following error: locked\n"
                "Request url: {url}/api/instruction/5\n",
         .status = 1,
         .requests = {historyRequest(5), patchRequest(5, body)}},
        {.name = "no id",
         .args = {"instruction", "update", "--name=X"},
         .err = "No instruction-id specified\n",
         .status = 1},
        {.name = "the configuration is read before the id",
         .args = {"instruction", "update", "--name=X"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "two arguments",
         .args = {"instruction", "update", "5", "6"},
         .err = usageError("accepts at most 1 arg(s), received 2"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(InstructionUpdate, Body) {
    const auto once = [](std::vector<std::string> flags, std::string body) {
        std::vector<std::string> args = {"instruction", "update", "5"};
        args.insert(args.end(), flags.begin(), flags.end());
        return Case{.name = body,
                    .args = args,
                    .stubs = {historyStub(5, {instr(5, "new")}), patchStub(5, instr(5, "new"))},
                    .out = instrPrinted(5, "new"),
                    .requests = {historyRequest(5), patchRequest(5, body)}};
    };
    const std::vector<Case> cases = {
        // Switches not given stay as they are on the server: nothing is sent for them.
        once({}, "{" + kDefaultNotes + "}"),
        once({"--name=X"}, "{" + kDefaultNotes + R"(,"name":"X"})"),
        once({"--progress-hidden", "--has-variables=false"},
             "{" + kDefaultNotes + R"(,"hasVariables":false,"progressHidden":true})"),
        once({"--has-variables"}, "{" + kDefaultNotes + R"(,"hasVariables":true})"),
        once({"--confidentiality=null", "--validity-date=null"},
             "{" + kDefaultNotes + R"(,"confidentiality":null,"validityDate":null})"),
        once({"--confidentiality=public", "--validity-date=2018-10-04T10:35:52.984Z", "--notes=a & <b>",
              "--change-notes=Fixed \"typo\"", "--name=N"},
             R"({"changenotes":"Fixed \"typo\"","confidentiality":"public","name":"N",)"
             R"("notes":"a \u0026 \u003cb\u003e","validityDate":"2018-10-04T10:35:52.984Z"})"),
        // "Null" is a text like any other; only the exact "null" removes the value.
        once({"--confidentiality=Null"}, "{" + kDefaultNotes + R"(,"confidentiality":"Null"})"),
    };
    for (const auto& c : cases) runCase(c);
}

TEST(InstructionUpdate, BodyFromStandardInput) {
    runCase({.name = "the bytes as they are; flags and language ignored",
             .args = {"instruction", "update", "5", "--name=X", "--lang=de", "--progress-hidden"},
             .stdinFile = "{\"notes\":\"n\"}\n",
             .stubs = {historyStub(5, {instr(5, "active")}), versioningStub(5, instr(6, "in-edit")),
                       patchStub(6, instr(6, "in-edit"))},
             .out = instrPrinted(6, "in-edit"),
             .requests = {historyRequest(5), versioningRequest(5, "edit"), patchRequest(6, "{\"notes\":\"n\"}\n")}});
    runCase({.name = "an empty file counts as no input",
             .args = {"instruction", "update", "5", "--name=X"},
             .stdinFile = "",
             .stubs = {historyStub(5, {instr(5, "new")}), patchStub(5, instr(5, "new"))},
             .out = instrPrinted(5, "new"),
             .requests = {historyRequest(5), patchRequest(5, "{" + kDefaultNotes + R"(,"name":"X"})")}});
}

TEST(InstructionUpdate, PublishAfterwards) {
    const std::string body = "{" + kDefaultNotes + R"(,"name":"X"})";
    const std::vector<Case> cases = {
        {.name = "a new version is proposed and accepted; the acceptance is printed",
         .args = {"instruction", "update", "5", "--name=X", "--publish", "-l", "de"},
         .stubs = {historyStub(5, {instr(5, "new")}), patchStub(5, instr(5, "new")),
                   versioningStub(5, instr(5, "review-new")), versioningStub(5, instr(5, "active"))},
         .out = instrPrinted(5, "active"),
         .requests = {historyRequest(5, "lang=de"), patchRequest(5, body, "lang=de"), versioningRequest(5, "propose-new"),
                      versioningRequest(5, "accept-new")}},
        {.name = "an in-edit version gets a minor change",
         .args = {"instruction", "update", "5", "--name=X", "-p"},
         .stubs = {historyStub(5, {instr(5, "active")}), versioningStub(5, instr(6, "in-edit")),
                   patchStub(6, instr(6, "in-edit")), versioningStub(6, instr(6, "active"))},
         .out = instrPrinted(6, "active"),
         .requests = {historyRequest(5), versioningRequest(5, "edit"), patchRequest(6, body),
                      versioningRequest(6, "minor-change")}},
        {.name = "a refused publication is reported and the update is still printed",
         .args = {"instruction", "update", "5", "--name=X", "--publish"},
         .stubs = {historyStub(5, {instr(6, "in-edit")}), patchStub(6, instr(6, "in-edit", "edited")),
                   versioningStub(6, "nothing changed", 400)},
         .out = instrPrinted(6, "in-edit", "edited"),
         .err = "Error while publishing instruction: The server returned the following error: nothing changed\n"
                "Request url: {url}/api/instruction/6/versioning\n",
         .requests = {historyRequest(5), patchRequest(6, body), versioningRequest(6, "minor-change")}},
        {.name = "a refused proposal sends no acceptance",
         .args = {"instruction", "update", "5", "--publish"},
         .stubs = {historyStub(5, {instr(5, "new")}), patchStub(5, instr(5, "new")),
                   versioningStub(5, "no", 403)},
         .out = instrPrinted(5, "new"),
         .err = "Error while publishing instruction: No permissions for this request. Original error: no\n"
                "Request url: {url}/api/instruction/5/versioning\n",
         .requests = {historyRequest(5), patchRequest(5, "{" + kDefaultNotes + "}"),
                      versioningRequest(5, "propose-new")}},
        {.name = "an update reply that does not decode: reported by the publication, then fatal",
         .args = {"instruction", "update", "5", "--publish"},
         .stubs = {historyStub(5, {instr(5, "new")}), patchStub(5, "oops")},
         .err = "Error while publishing instruction: Error parsing response from server: <*>\nOriginal response: oops\n"
                "Error parsing response from server: <*>\nOriginal response: oops\n",
         .status = 1,
         .requests = {historyRequest(5), patchRequest(5, "{" + kDefaultNotes + "}")}},
    };
    for (const auto& c : cases) runCase(c);
}

// ---- publish, visible, archive ------------------------------------------------------------

Stub fetchStub(int id, std::string body, int status = 200) {
    return reply("GET", "/api/instruction/" + std::to_string(id), status, std::move(body));
}
Want fetchRequest(int id) { return {"GET", "/api/instruction/" + std::to_string(id)}; }

TEST(InstructionPublish, SequencePerState) {
    const std::vector<Case> cases = {
        {.name = "new: change notes appended, proposed, accepted",
         .args = {"instruction", "publish", "12"},
         .stubs = {fetchStub(12, instr(12, "new", "v0")), patchStub(12, instr(12, "new")),
                   versioningStub(12, instr(12, "review-new")), versioningStub(12, instr(12, "active", "v1"))},
         .out = instrPrinted(12, "active", "v1"),
         .requests = {fetchRequest(12), patchRequest(12, R"({"changenotes":"v0\nInstruction published with the zem tool."})"),
                      versioningRequest(12, "propose-new"), versioningRequest(12, "accept-new")}},
        {.name = "in-edit with own notes: a minor change; the flag wins; no query",
         .args = {"instruction", "publish", "--instruction-id=12", "3", "--change-notes=fix", "--lang=de"},
         .stubs = {fetchStub(12, instr(12, "in-edit")), patchStub(12, instr(12, "in-edit")),
                   versioningStub(12, instr(12, "active"))},
         .out = instrPrinted(12, "active"),
         .requests = {fetchRequest(12), patchRequest(12, R"({"changenotes":"\nfix"})"),
                      versioningRequest(12, "minor-change")}},
        {.name = "review-new: accepted only, the notes untouched",
         .args = {"instruction", "publish", "12", "--change-notes=x"},
         .stubs = {fetchStub(12, instr(12, "review-new")), versioningStub(12, instr(12, "active"))},
         .out = instrPrinted(12, "active"),
         .requests = {fetchRequest(12), versioningRequest(12, "accept-new")}},
        {.name = "active: nothing can be published",
         .args = {"instruction", "publish", "12"},
         .stubs = {fetchStub(12, instr(12, "active"))},
         .err = "Cannot publish instruction 12 in state active\n",
         .status = 1,
         .requests = {fetchRequest(12)}},
        {.name = "the fetch is refused",
         .args = {"instruction", "publish", "12"},
         .stubs = {fetchStub(12, "who?", 404)},
         .err = "Error receiving instruction: Requested resource not found. Original error: who?\n"
                "Request url: {url}/api/instruction/12\n",
         .status = 1,
         .requests = {fetchRequest(12)}},
        {.name = "the fetched version does not decode",
         .args = {"instruction", "publish", "12"},
         .stubs = {fetchStub(12, "[]")},
         .err = "Error parsing response from server: <*>\nOriginal response: []\n",
         .status = 1,
         .requests = {fetchRequest(12)}},
        {.name = "the notes of a new version are refused",
         .args = {"instruction", "publish", "12"},
         .stubs = {fetchStub(12, instr(12, "new")), patchStub(12, "no", 403)},
         .err = "Error updating changelog of new instruction: No permissions for this request. Original error: no\n"
                "Request url: {url}/api/instruction/12\n",
         .status = 1,
         .requests = {fetchRequest(12), patchRequest(12, R"({"changenotes":"\nInstruction published with the zem tool."})")}},
        {.name = "the proposal is refused after the notes were changed",
         .args = {"instruction", "publish", "12"},
         .stubs = {fetchStub(12, instr(12, "new")), patchStub(12, instr(12, "new")), versioningStub(12, "bad", 422)},
         .err = "Error publishing new instruction: The server returned the following error: bad\n"
                "Request url: {url}/api/instruction/12/versioning\n",
         .status = 1,
         .requests = {fetchRequest(12), patchRequest(12, R"({"changenotes":"\nInstruction published with the zem tool."})"),
                      versioningRequest(12, "propose-new")}},
        {.name = "the notes of an in-edit version are refused",
         .args = {"instruction", "publish", "12"},
         .stubs = {fetchStub(12, instr(12, "in-edit", "old")), patchStub(12, "bad", 500)},
         .err = "Error updating changelog of in-edit instruction: The server returned the following error: bad\n"
                "Request url: {url}/api/instruction/12\n",
         .status = 1,
         .requests = {fetchRequest(12), patchRequest(12, R"({"changenotes":"old\nInstruction published with the zem tool."})")}},
        {.name = "the final request is refused",
         .args = {"instruction", "publish", "12"},
         .stubs = {fetchStub(12, instr(12, "review-new")), versioningStub(12, "bad", 500)},
         .err = "Error publishing instruction: The server returned the following error: bad\n"
                "Request url: {url}/api/instruction/12/versioning\n",
         .status = 1,
         .requests = {fetchRequest(12), versioningRequest(12, "accept-new")}},
        {.name = "no id",
         .args = {"instruction", "publish"},
         .err = "No instruction-id specified\n",
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(InstructionVisible, SetsTheFlag) {
    const std::vector<Case> cases = {
        {.name = "false",
         .args = {"instruction", "visible", "7", "--visible=false"},
         .stubs = {patchStub(7, instr(7, "active"))},
         .out = instrPrinted(7, "active"),
         .requests = {patchRequest(7, R"({"visible":false})")}},
        {.name = "true by default",
         .args = {"instruction", "visible", "7"},
         .stubs = {patchStub(7, instr(7, "active"))},
         .out = instrPrinted(7, "active"),
         .requests = {patchRequest(7, R"({"visible":true})")}},
        {.name = "the short form; the flag wins",
         .args = {"instruction", "visible", "--instruction-id=8", "7", "-v=false"},
         .stubs = {patchStub(8, instr(8, "active"))},
         .out = instrPrinted(8, "active"),
         .requests = {patchRequest(8, R"({"visible":false})")}},
        {.name = "refused",
         .args = {"instruction", "visible", "7"},
         .stubs = {patchStub(7, "no", 403)},
         .err = "Error changing visibility of instruction: No permissions for this request. Original error: no\n"
                "Request url: {url}/api/instruction/7\n",
         .status = 1,
         .requests = {patchRequest(7, R"({"visible":true})")}},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(InstructionArchive, ByState) {
    const std::vector<Case> cases = {
        {.name = "active",
         .args = {"instruction", "archive", "9"},
         .stubs = {fetchStub(9, instr(9, "active")), versioningStub(9, instr(9, "archived"))},
         .requests = {fetchRequest(9), versioningRequest(9, "archive-active")}},
        {.name = "trash; the flag wins over the argument",
         .args = {"instruction", "archive", "4", "--instruction-id=9"},
         .stubs = {fetchStub(9, instr(9, "trash")), versioningStub(9, "")},
         .requests = {fetchRequest(9), versioningRequest(9, "archive-trash")}},
        {.name = "already archived: silent success after the fetch",
         .args = {"instruction", "archive", "9"},
         .stubs = {fetchStub(9, instr(9, "archived"))},
         .requests = {fetchRequest(9)}},
        {.name = "any other state",
         .args = {"instruction", "archive", "9"},
         .stubs = {fetchStub(9, instr(9, "new"))},
         .err = "Instruction not in the state active or trash\n",
         .status = 1,
         .requests = {fetchRequest(9)}},
        {.name = "refused",
         .args = {"instruction", "archive", "9"},
         .stubs = {fetchStub(9, instr(9, "trash")), versioningStub(9, "no", 409)},
         .err = "Error archiving active instruction: The server returned the following error: no\n"
                "Request url: {url}/api/instruction/9/versioning\n",
         .status = 1,
         .requests = {fetchRequest(9), versioningRequest(9, "archive-trash")}},
        {.name = "the fetch is refused",
         .args = {"instruction", "archive", "9"},
         .stubs = {fetchStub(9, "", 401)},
         .err = "Error receiving instruction: Not authenticated. Maybe token expired or got revoked?\n"
                "Request url: {url}/api/instruction/9\n",
         .status = 1,
         .requests = {fetchRequest(9)}},
        {.name = "exactly one argument even with the flag",
         .args = {"instruction", "archive", "--instruction-id=5"},
         .err = usageError("accepts 1 arg(s), received 0"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// ---- nesting and languages ----------------------------------------------------------------

TEST(InstructionNesting, AddInstruction) {
    const std::string both = "Use either --child-instruction-ids or --child-base-instruction-ids\n";
    const std::vector<Case> cases = {
        {.name = "versions, in command-line order",
         .args = {"instruction", "add", "instruction", "--instruction-id=4", "--position=0",
                  "--child-instruction-ids=10,11", "--child-instruction-ids=2"},
         .stubs = {reply("POST", "/api/instruction/4/instructions", 200, "ignored")},
         .err = "Successfully attached nested documents to instruction ID 4.\n",
         .requests = {{"POST", "/api/instruction/4/instructions", "",
                       R"({"position":0,"instructions":[{"instructionId":10,"useLatestInstruction":false},)"
                       R"({"instructionId":11,"useLatestInstruction":false},)"
                       R"({"instructionId":2,"useLatestInstruction":false}]})"}}},
        {.name = "base instructions; arguments and the language are ignored",
         .args = {"instruction", "add", "instruction", "x", "--instruction-id=4", "--position=3",
                  "--child-base-instruction-ids=7", "-l", "de"},
         .stubs = {reply("POST", "/api/instruction/4/instructions", 204, "")},
         .err = "Successfully attached nested documents to instruction ID 4.\n",
         .requests = {{"POST", "/api/instruction/4/instructions", "",
                       R"({"position":3,"instructions":[{"baseInstructionId":7}]})"}}},
        {.name = "both lists",
         .args = {"instruction", "add", "instruction", "--instruction-id=4", "--position=0",
                  "--child-instruction-ids=1", "--child-base-instruction-ids=2"},
         .err = both,
         .status = 1},
        {.name = "neither list",
         .args = {"instruction", "add", "instruction", "--instruction-id=4", "--position=0"},
         .err = both,
         .status = 1},
        {.name = "a negative position is not wrapped into a huge one",
         .args = {"instruction", "add", "instruction", "--instruction-id=4", "--position=-1",
                  "--child-instruction-ids=1"},
         .err = "Position out of range: -1\n",
         .status = 1},
        {.name = "the position is required",
         .args = {"instruction", "add", "instruction", "--instruction-id=4", "--child-instruction-ids=1"},
         .err = usageError(R"(required flag(s) "position" not set)"),
         .status = 1},
        {.name = "refused",
         .args = {"instruction", "add", "instruction", "--instruction-id=4", "--position=1",
                  "--child-base-instruction-ids=7,8"},
         .stubs = {reply("POST", "/api/instruction/4/instructions", 400, "cycle")},
         .err = "Error attaching nested instructions to instructions: The server returned the following error: "
                "cycle\nRequest url: {url}/api/instruction/4/instructions\n",
         .status = 1,
         .requests = {{"POST", "/api/instruction/4/instructions", "",
                       R"({"position":1,"instructions":[{"baseInstructionId":7},{"baseInstructionId":8}]})"}}},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(InstructionLanguage, AddAndRemove) {
    const std::vector<Case> cases = {
        {.name = "add",
         .args = {"instruction", "add", "language", "--instruction-id=4", "--locale-code=fr"},
         .stubs = {reply("POST", "/api/instruction/4/lang/fr", 201, "{}")},
         .err = "Successfully added locale to the instruction ID 4.\n",
         .requests = {{"POST", "/api/instruction/4/lang/fr"}}},
        {.name = "remove; the code escaped within its segment",
         .args = {"instr", "remove", "language", "--instruction-id=4", "--locale-code=de CH?x#y"},
         .stubs = {reply("DELETE", "/api/instruction/4/lang/de%20CH%3Fx%23y", 204, "")},
         .err = "Successfully remove locale from the instruction ID 4.\n",
         .requests = {{"DELETE", "/api/instruction/4/lang/de%20CH%3Fx%23y"}}},
        {.name = "a code that would leave its segment is refused before any request",
         .args = {"instruction", "remove", "language", "--instruction-id=4", "--locale-code=../../5"},
         .err = "Invalid locale code: \"../../5\"\n",
         .status = 1},
        {.name = "a code that names the parent",
         .args = {"instruction", "add", "language", "--instruction-id=4", "--locale-code=.."},
         .err = "Invalid locale code: \"..\"\n",
         .status = 1},
        {.name = "add refused",
         .args = {"instruction", "add", "language", "--instruction-id=4", "--locale-code=xx"},
         .stubs = {reply("POST", "/api/instruction/4/lang/xx", 400, "unknown locale")},
         .err = "Error adding new locale to the instruction: The server returned the following error: unknown "
                "locale\nRequest url: {url}/api/instruction/4/lang/xx\n",
         .status = 1,
         .requests = {{"POST", "/api/instruction/4/lang/xx"}}},
        {.name = "remove refused",
         .args = {"instruction", "remove", "language", "--instruction-id=4", "--locale-code=de"},
         .stubs = {reply("DELETE", "/api/instruction/4/lang/de", 404, "not there")},
         .err = "Error occurred while removing locale from the instruction: Requested resource not found. Original "
                "error: not there\nRequest url: {url}/api/instruction/4/lang/de\n",
         .status = 1,
         .requests = {{"DELETE", "/api/instruction/4/lang/de"}}},
        {.name = "both flags are required",
         .args = {"instruction", "add", "language", "4"},
         .err = usageError(R"(required flag(s) "instruction-id", "locale-code" not set)"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Instruction, HelpNamesEveryFlag) {
    expectHelp({"instruction", "ls"},
               {"zem instruction ls [flags]", "ls, list", "-a, --all Show all instructions",
                "--classifier-entry-ids ints Filter list by classifier entry id. Usage: --classifier-entry-ids=1,2,3",
                "--search string Filter instructions by search term in instructions titel",
                "--states strings Filter instructions by states. Is overwritten by --all flag. Usage: "
                "--states=in-edit,active",
                "--page-size string Limit the maximum of returned entities. Can be between 20 and 200.",
                "-l, --lang string Language to use. If not set the servers", "default is used. Does not always have an effect."});
    expectHelp({"instruction", "get"}, {"zem instruction get [instruction-id] [flags]",
                                        "--include-steps Include steps, rows and interactions relevant information",
                                        "--instruction-id int The ID of the instruction"});
    expectHelp({"instruction", "create"}, {"Creates an instruction. Name and language are required.",
                                           "--lang string The language of the instruction (required)",
                                           "--name string The name of the instruction (required)"});
    expectHelp({"instruction", "update"},
               {"-p, --publish Try to publish instruction after change",
                "--confidentiality string Possible confidentialities are \"public\", \"internal\", \"confidential\" or "
                "\"strictly-confidential\", to remove confidentiality submit \"null\"",
                "--validity-date string Set a validity date for the instruction. It must be an ISO 8601 formated "
                "string (e.g: 2018-10-04T10:35:52.984Z) or \"null\""});
    expectHelp({"instruction", "visible"}, {"-v, --visible The visibility of the instruction (default true)"});
    expectHelp({"instruction", "archive"}, {"Archive an instruction and its history. This operation can not be reversed.",
                                            "The instruction must be in the state \"active\" or \"trash\"."});
    expectHelp({"instruction", "add"}, {"Add other objects to instruction"});
    expectHelp({"instruction", "remove"}, {"Remove other object from instructions"});
}

}  // namespace
}  // namespace zem::e2e
