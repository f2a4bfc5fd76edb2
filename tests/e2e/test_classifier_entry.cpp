// The classifier-entry commands: the filtered, paged listing; create and update bodies built
// from --data (keys sorted at every level, numbers exactly as typed) or piped in; delete,
// archive, unarchive and the graph refresh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// Runs the classifier-entry commands with argument lists, and in some cases piped input, against a
// stubbed HTTP server, and states the exit status, the printed text and the requests expected of
// each run. The tests are mainly tables of Case values handed one by one to runCase; the
// deep-nesting test drives a StubServer and a Sandbox itself, and the help test goes through
// expectHelp. The helpers come in pairs, one building what the server replies and one what the
// program must print for it, so a change to one side needs the matching change on the other. A
// case states its stubbed replies and its expected requests separately, so a changed path or query
// has to be changed in both.
const std::string kPath = "/api/external-classifier-entry";

// An entry as the server sends it; its data holds a number no double can carry.
const std::string kEntryReply =
    R"({"id": 8, "name": "Plant <1>", "externalClassifierId": 3,)"
    R"( "data": {"id": "1AC3", "serial": 12345678901234567891, "tags": ["a & b"]},)"
    R"( "createdAt": "2021-03-04T10:00:00.123456Z", "createdBy": 7, "updatedAt": "later", "updatedBy": null,)"
    R"( "archived": false, "updatedByUserName": "Bo", "unknown": {}})";
const std::string kEntryPrinted = R"({
  "id": 8,
  "name": "Plant \u003c1\u003e",
  "externalClassifierId": 3,
  "data": {
    "id": "1AC3",
    "serial": 12345678901234567891,
    "tags": [
      "a \u0026 b"
    ]
  },
  "createdAt": "2021-03-04T10:00:00.123456Z",
  "createdBy": 7,
  "createdByUserName": null,
  "updatedAt": "later",
  "updatedBy": null,
  "archived": false,
  "updatedByUserName": "Bo"
}
)";

// The smallest reply used for an entry, just its id, so that entryPrinted can show what each
// absent field turns into.
std::string entryReply(int id) { return R"({"id":)" + std::to_string(id) + "}"; }
// Pins the value printed for every field missing from entryReply. Absent names, data and user
// fields become null, while the classifier id becomes 0, the two timestamps become empty strings
// and archived becomes false. A new field in the printed entry has to be added here and in
// kEntryPrinted, at the same place in the order.
std::string entryPrinted(int id) {
    return "{\n  \"id\": " + std::to_string(id) +
           ",\n  \"name\": null,\n  \"externalClassifierId\": 0,\n  \"data\": null,\n  \"createdAt\": \"\",\n"
           "  \"createdBy\": null,\n  \"createdByUserName\": null,\n  \"updatedAt\": \"\",\n  \"updatedBy\": null,\n"
           "  \"archived\": false,\n  \"updatedByUserName\": null\n}\n";
}

// Page `index` of a list, holding the entries `first` .. `first + count - 1`.
std::string envelope(int first, int count, int index = 0) {
    std::string items;
    // The comma goes in front of every entry but the first, which is recognised by items still
    // being empty. envelope(1, 2) yields {"id":1},{"id":2}, and a count of 0 leaves items empty,
    // so the page carries "items":[] rather than null or no key at all.
    for (int id = first; id < first + count; ++id) items += (items.empty() ? "" : ",") + entryReply(id);
    // The page size in the envelope is fixed at 200, also for the case that asks for 50; that case
    // still expects its two entries printed. Only the index varies with the caller.
    return R"({"pageIndex":)" + std::to_string(index) + R"(,"pageSize":200,"items":[)" + items + "]}";
}

// The expected listing for the same range of ids that envelope sends. Entries from several pages
// are printed as one list, so a single call covers them: pages envelope(1, 200) and envelope(201,
// 1, 1) together match printedEntries(1, 201).
std::string printedEntries(int first, int count) {
    std::vector<std::string> printed;
    for (int id = first; id < first + count; ++id) printed.push_back(entryPrinted(id));
    return printedList(printed);
}

// A stubbed listing page for one exact query. The query is the whole string after the question
// mark, already encoded and with its parameters in alphabetical order: archived,
// externalClassifierId, key, pageIndex, pageSize, value. No status is given, so the default of
// Stub applies.
Stub listReply(const std::string& query, std::string body) {
    return Stub{.method = "GET", .path = kPath, .query = query, .body = std::move(body)};
}

// Without --page-size the listing asks for pages of 200 starting at index 0; with a number it
// makes one request, for index 0 unless --page-index says otherwise. The archived parameter is
// sent in every listing request, as exclude unless a flag changes it, while the other filters
// appear only when given. The cases that refuse a flag value or a combination of flags list no
// requests, because the program must stop before contacting the server.
TEST(ClassifierEntryLs, FiltersAndOnePage) {
    // Two details are easily lost when editing these cases. A single requested page whose reply
    // has no items key prints null, whereas an empty items array prints []. Filter values are
    // form-encoded, so "a b&c" travels as a+b%26c: the space becomes a plus sign, and the
    // ampersand must be escaped or it would start a new parameter. The deprecation line for --all
    // is printed even when the command then fails because --archived is given too.
    const std::vector<Case> cases = {
        {.name = "defaults fetch every page of archived-excluded entries",
         .args = {"classifier-entry", "ls"},
         .stubs = {listReply("archived=exclude&pageIndex=0&pageSize=200",
                             R"({"pageIndex":0,"pageSize":200,"items":[)" + kEntryReply + "]}")},
         .out = printedList({kEntryPrinted}),
         .requests = {{"GET", kPath, "archived=exclude&pageIndex=0&pageSize=200"}}},
        {.name = "deprecated --all includes archived entries",
         .args = {"class-e", "list", "--all"},
         .stubs = {listReply("archived=include&pageIndex=0&pageSize=200", envelope(1, 1))},
         .out = printedEntries(1, 1),
         .err = "Flag --all has been deprecated, please use --archived=include instead\n",
         .requests = {{"GET", kPath, "archived=include&pageIndex=0&pageSize=200"}}},
        {.name = "--all with --archived stops before any request",
         .args = {"classifier-entry", "ls", "--all", "--archived=only"},
         .err = "Flag --all has been deprecated, please use --archived=include instead\n"
                "Use either --all or --archived flag\n",
         .status = 1},
        {.name = "archived mode as typed, key alone",
         .args = {"classifier-entry", "ls", "--archived=only", "--key=name"},
         .stubs = {listReply("archived=only&key=name&pageIndex=0&pageSize=200", envelope(1, 0))},
         .out = "[]\n",
         .requests = {{"GET", kPath, "archived=only&key=name&pageIndex=0&pageSize=200"}}},
        {.name = "value alone, encoded as a form value",
         .args = {"classifier-entry", "ls", "--value=a b&c"},
         .stubs = {listReply("archived=exclude&pageIndex=0&pageSize=200&value=a+b%26c", envelope(1, 0))},
         .out = "[]\n",
         .requests = {{"GET", kPath, "archived=exclude&pageIndex=0&pageSize=200&value=a+b%26c"}}},
        {.name = "classifier and page size make one request for that page",
         .args = {"classifier-entry", "ls", "--classifier-id=3", "--page-size=50"},
         .stubs = {listReply("archived=exclude&externalClassifierId=3&pageIndex=0&pageSize=50", envelope(1, 2))},
         .out = printedEntries(1, 2),
         .requests = {{"GET", kPath, "archived=exclude&externalClassifierId=3&pageIndex=0&pageSize=50"}}},
        {.name = "one page with every filter; a page without items prints null",
         .args = {"classifier-entry", "ls", "--classifier-id=-2", "--key=k", "--value=v", "--page-size=20",
                  "--page-index=3"},
         .stubs = {listReply("archived=exclude&externalClassifierId=-2&key=k&pageIndex=3&pageSize=20&value=v",
                             R"({"pageIndex":3})")},
         .out = "null\n",
         .requests = {{"GET", kPath, "archived=exclude&externalClassifierId=-2&key=k&pageIndex=3&pageSize=20&value=v"}}},
        {.name = "negative page index with a size",
         .args = {"classifier-entry", "ls", "--page-size=20", "--page-index=-1"},
         .err = "pageIndex needs to be a positive integer\n",
         .status = 1},
        {.name = "page size that is no number",
         .args = {"classifier-entry", "ls", "--page-size=many"},
         .err = "Flag page-size is not a valid integer: many\n",
         .status = 1},
        {.name = "an entry whose id is a text fails to decode",
         .args = {"classifier-entry", "ls", "--page-size=20"},
         .stubs = {listReply("archived=exclude&pageIndex=0&pageSize=20", R"({"items":[{"id":"8"}]})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"items\":[{\"id\":\"8\"}]}\n",
         .status = 1,
         .requests = {{"GET", kPath, "archived=exclude&pageIndex=0&pageSize=20"}}},
        {.name = "server error",
         .args = {"classifier-entry", "ls"},
         .stubs = {Stub{.method = "GET", .path = kPath, .status = 500, .body = "boom"}},
         .err = "Error running GET api/external-classifier-entry: The server returned the following error: boom\n"
                "Request url: {url}" + kPath + "?archived=exclude&pageIndex=0&pageSize=200\n",
         .status = 1,
         .requests = {{"GET", kPath, "archived=exclude&pageIndex=0&pageSize=200"}}},
    };
    for (const auto& c : cases) runCase(c);
}

// Pauses half a second after every page.
TEST(ClassifierEntryLs, FetchAllPages) {
    // A page size of 0 or "all" selects the same fetching of all pages as leaving the flag out,
    // with 200 entries per request. In the first case page 0 holds 200 entries and is therefore
    // full, so page 1 is requested; that one holds a single entry, which ends the loop with 201
    // entries printed. In the second case an index of -1 does no harm, since fetching starts at
    // page 0, although the same index is refused together with a page size of 20. Null items end
    // the loop as well and print [].
    const std::vector<Case> cases = {
        {.name = "a full page is followed by the next one",
         .args = {"classifier-entry", "ls", "--classifier-id=3", "--page-size=0"},
         .stubs = {listReply("archived=exclude&externalClassifierId=3&pageIndex=0&pageSize=200", envelope(1, 200)),
                   listReply("archived=exclude&externalClassifierId=3&pageIndex=1&pageSize=200", envelope(201, 1, 1))},
         .out = printedEntries(1, 201),
         .requests = {{"GET", kPath, "archived=exclude&externalClassifierId=3&pageIndex=0&pageSize=200"},
                      {"GET", kPath, "archived=exclude&externalClassifierId=3&pageIndex=1&pageSize=200"}}},
        {.name = "nothing at all prints an empty list; the index is ignored",
         .args = {"classifier-entry", "ls", "--page-size=all", "--page-index=-1"},
         .stubs = {listReply("archived=exclude&pageIndex=0&pageSize=200", R"({"items":null})")},
         .out = "[]\n",
         .requests = {{"GET", kPath, "archived=exclude&pageIndex=0&pageSize=200"}}},
    };
    for (const auto& c : cases) runCase(c);
}

// The request body has two sources. From the flags it is rebuilt: --data is parsed and written out
// again without spaces, with sorted keys, next to the classifier id. From standard input it is
// passed on byte for byte, without parsing, which is why trailing text that is not JSON goes
// through and why --data=[1], refused on its own, does not matter once a body is piped in.
TEST(ClassifierEntry, CreateBodies) {
    const std::vector<Case> cases = {
        {.name = "keys sorted, body compact",
         .args = {"classifier-entry", "create", "--classifier-id=1", R"(--data={"b": 2, "a": "x"})"},
         .stubs = {reply("POST", kPath, 201, kEntryReply)},
         .out = kEntryPrinted,
         .requests = {{"POST", kPath, "", R"({"data":{"a":"x","b":2},"externalClassifierId":1})"}}},
        {.name = "numbers are carried over exactly as typed",
         .args = {"classifier-entry", "new", "--classifier-id=3",
                  R"(--data={"serial": 12345678901234567891, "price": 1.50, "big": -9007199254740993, "e": 1E+2, "z": -0})"},
         .stubs = {reply("POST", kPath, 200, kEntryReply)},
         .out = kEntryPrinted,
         .requests = {{"POST", kPath, "",
                       R"({"data":{"big":-9007199254740993,"e":1E+2,"price":1.50,"serial":12345678901234567891,"z":-0},)"
                       R"("externalClassifierId":3})"}}},
        {.name = "nested objects sorted too, strings re-escaped, the last repeated key wins",
         .args = {"classifier-entry", "create", "--classifier-id=2",
                  "--data={ \"z\": {\"y\": [1, {\"b\": null, \"a\": true}], \"x\": {}},\n \"k\": 1, \"a<\": \"&\","
                  " \"k\": [ ], \"u\": \"\\u00e9\\/\\n\" }"},
         .stubs = {reply("POST", kPath, 200, entryReply(9))},
         .out = entryPrinted(9),
         .requests = {{"POST", kPath, "",
                       "{\"data\":{\"a\\u003c\":\"\\u0026\",\"k\":[],\"u\":\"\xC3\xA9/\\n\","
                       "\"z\":{\"x\":{},\"y\":[1,{\"a\":true,\"b\":null}]}},\"externalClassifierId\":2}"}}},
        {.name = "arguments are ignored",
         .args = {"classifier-entry", "create", "a", "b", "--classifier-id=1", "--data={}"},
         .stubs = {reply("POST", kPath, 200, entryReply(1))},
         .out = entryPrinted(1),
         .requests = {{"POST", kPath, "", R"({"data":{},"externalClassifierId":1})"}}},
        {.name = "a piped body is sent unchanged, no flag needed",
         .args = {"classifier-entry", "create"},
         .stdinFile = "{\"data\": {\"n\": 1.50}, \"externalClassifierId\": 4}\nnot json either",
         .stubs = {reply("POST", kPath, 200, entryReply(2))},
         .out = entryPrinted(2),
         .requests = {{"POST", kPath, "", "{\"data\": {\"n\": 1.50}, \"externalClassifierId\": 4}\nnot json either"}}},
        {.name = "a piped body wins over the flags",
         .args = {"classifier-entry", "create", "--classifier-id=1", "--data=[1]"},
         .stdinFile = R"({"x":1})",
         .stubs = {reply("POST", kPath, 200, entryReply(2))},
         .out = entryPrinted(2),
         .requests = {{"POST", kPath, "", R"({"x":1})"}}},
    };
    for (const auto& c : cases) runCase(c);
}

// Bad input must be refused locally, with exit status 1 and no request; only the last case reaches
// the server, whose 400 text is then quoted in the message. The number of arguments is limited
// although their content is ignored: two are accepted in CreateBodies, three are a usage error.
TEST(ClassifierEntry, CreateRefusals) {
    // The first two cases each leave out one flag and supply the other, so the expected message
    // does not depend on which is checked first. The unconfigured case leaves out both and still
    // expects the configuration message, which fixes that check ahead of the flag checks. In
    // {"a":1} {} the first value is complete and valid, so it is the text after it that causes the
    // refusal.
    const std::vector<Case> cases = {
        {.name = "no classifier",
         .args = {"classifier-entry", "create", "--data={}"},
         .err = "No classifier-id for classifier entry specified\n",
         .status = 1},
        {.name = "no data",
         .args = {"classifier-entry", "create", "--classifier-id=1"},
         .err = "No data for classifier entry specified\n",
         .status = 1},
        {.name = "data that is a list",
         .args = {"classifier-entry", "create", "--classifier-id=1", "--data=[1,2]"},
         .err = "cannot decode a list into value of type map\n",
         .status = 1},
        {.name = "data that is null",
         .args = {"classifier-entry", "create", "--classifier-id=1", "--data=null"},
         .err = "cannot decode null into value of type map\n",
         .status = 1},
        {.name = "data that is cut short",
         .args = {"classifier-entry", "create", "--classifier-id=1", R"(--data={"a":)"},
         .err = "<*>\n",
         .status = 1},
        {.name = "data followed by more text",
         .args = {"classifier-entry", "create", "--classifier-id=1", R"(--data={"a":1} {})"},
         .err = "<*>\n",
         .status = 1},
        {.name = "the configuration is read first",
         .args = {"classifier-entry", "create"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "three arguments",
         .args = {"classifier-entry", "create", "1", "2", "3"},
         .err = usageError("accepts at most 2 arg(s), received 3"),
         .status = 1},
        {.name = "server refusal",
         .args = {"classifier-entry", "create", "--classifier-id=1", R"(--data={"a":1})"},
         .stubs = {reply("POST", kPath, 400, "unknown column a")},
         .err = "Error creating classifier entry: The server returned the following error: unknown column a\n"
                "Request url: {url}" + kPath + "\n",
         .status = 1,
         .requests = {{"POST", kPath, "", R"({"data":{"a":1},"externalClassifierId":1})"}}},
    };
    for (const auto& c : cases) runCase(c);
}

// Guards the parser's recursion: input nested thousands of levels deep has to end in an ordinary
// error instead of exhausting the stack.
TEST(ClassifierEntry, CreateRefusesDeepNestingWithoutCrashing) {
    StubServer server;
    Sandbox box;
    // The sandbox has to be configured before the run. Create reads the configuration first, so
    // without this the command would stop with the not-configured message and never look at the
    // data.
    box.configure(server);
    // The brackets are balanced and the outer value is an object, so the text is valid JSON of the
    // required type and depth is the one reason left to refuse it. It reaches 5001 levels, the
    // object plus 5000 arrays, well past the limit of 1000 named in the message.
    std::string data = R"({"a":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
    auto r = box.run({"classifier-entry", "create", "--classifier-id=1", "--data=" + data});
    // Status and message are checked together: a process killed by a stack overflow would not
    // print this line and exit with 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cannot decode a value nested deeper than 1000 levels\n");
    // The data is decoded before anything is sent, so the refusal must leave the server without a
    // single request.
    EXPECT_TRUE(server.requests().empty());
    server.verify();
}

// An update takes its id from the flag or else from the first argument, and sends data alone,
// without the classifier id that create adds. The body follows the same rules as for create:
// rebuilt and sorted from --data, or passed on unchanged when piped in.
TEST(ClassifierEntry, Update) {
    // The 8 here has to agree with the id in the arguments. In the case where the flag wins, the
    // arguments are 9 and 10, so a request built from either of them would go to a different path.
    const std::string path = kPath + "/8";
    // Three bad ids give three messages: none at all, one that does not parse, and 0, which parses
    // but counts as not specified. The case with "eight" has no data either and still expects the
    // id message, so the id is parsed before the data is looked at. The configuration comes
    // earlier still. A 404 reply gets its own wording with the server's text appended, unlike the
    // 400 reply in CreateRefusals.
    const std::vector<Case> cases = {
        {.name = "by argument, the data alone, numbers as typed",
         .args = {"classifier-entry", "update", "8", R"(--data={"serial": 12345678901234567891, "id": "1AC3"})"},
         .stubs = {reply("PATCH", path, 200, kEntryReply)},
         .out = kEntryPrinted,
         .requests = {{"PATCH", path, "", R"({"data":{"id":"1AC3","serial":12345678901234567891}})"}}},
        {.name = "the flag wins, a second argument is ignored",
         .args = {"classifier-entry", "update", "--classifier-entry-id=8", "9", "10", "--data={\"a\":true}"},
         .stubs = {reply("PATCH", path, 200, entryReply(8))},
         .out = entryPrinted(8),
         .requests = {{"PATCH", path, "", R"({"data":{"a":true}})"}}},
        {.name = "a piped body is sent unchanged",
         .args = {"classifier-entry", "update", "8"},
         .stdinFile = R"({"data":{"b":1,"a":2}})",
         .stubs = {reply("PATCH", path, 200, entryReply(8))},
         .out = entryPrinted(8),
         .requests = {{"PATCH", path, "", R"({"data":{"b":1,"a":2}})"}}},
        {.name = "id 0",
         .args = {"classifier-entry", "update", "0", "--data={}"},
         .err = "No classifier-entry-id for classifier entry specified\n",
         .status = 1},
        {.name = "no id at all",
         .args = {"classifier-entry", "update", "--data={}"},
         .err = "No classifier-entry-id specified\n",
         .status = 1},
        {.name = "an id that is no number",
         .args = {"classifier-entry", "update", "eight"},
         .err = "Cannot parse classifier-entry-id\n",
         .status = 1},
        {.name = "no data",
         .args = {"classifier-entry", "update", "8"},
         .err = "No data for classifier entry specified\n",
         .status = 1},
        {.name = "data that is no object",
         .args = {"classifier-entry", "update", "8", R"(--data="x")"},
         .err = "cannot decode \"x\" (string) into value of type map\n",
         .status = 1},
        {.name = "the configuration is read before the id",
         .args = {"classifier-entry", "update"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "server refusal",
         .args = {"classifier-entry", "update", "8", "--data={}"},
         .stubs = {reply("PATCH", path, 404, "gone")},
         .err = "Error updating classifier entry: Requested resource not found. Original error: gone\n"
                "Request url: {url}" + path + "\n",
         .status = 1,
         .requests = {{"PATCH", path, "", R"({"data":{}})"}}},
        {.name = "three arguments",
         .args = {"classifier-entry", "update", "8", "9", "10"},
         .err = usageError("accepts at most 2 arg(s), received 3"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// These commands differ in where they take the id and what they report. Delete accepts an argument
// or the flag, while archive and unarchive insist on the flag and ignore an argument beside it.
// Delete and refresh are silent on success; archive and unarchive write their success line to the
// error stream, with exit status 0, so standard output stays empty.
TEST(ClassifierEntry, DeleteArchiveRefresh) {
    const std::string path = kPath + "/8";
    // The success replies carry bodies such as "ignored", which is not JSON, or nothing at all, to
    // show that the status alone decides the outcome. Delete with id 0 is run unconfigured and
    // still expects the id message, the reverse of the order in update. Archiving is a PATCH on
    // the same path as an update, told apart by its body, which holds just the archived switch.
    // The error prefixes differ from command to command and are compared word for word.
    const std::vector<Case> cases = {
        {.name = "delete prints nothing",
         .args = {"classifier-entry", "delete", "8"},
         .stubs = {reply("DELETE", path, 204, "")},
         .requests = {{"DELETE", path}}},
        {.name = "delete by flag through an alias",
         .args = {"classifier-entry", "rm", "--classifier-entry-id=8"},
         .stubs = {reply("DELETE", path, 200, "{}")},
         .requests = {{"DELETE", path}}},
        {.name = "delete checks the id before the configuration",
         .args = {"classifier-entry", "del", "0"},
         .err = "No classifier-entry-id for classifier entry specified\n",
         .status = 1,
         .configured = false},
        {.name = "delete failure names the path",
         .args = {"classifier-entry", "delete", "8"},
         .stubs = {reply("DELETE", path, 409, "in use")},
         .err = "Error running DELETE api/external-classifier-entry/8: The server returned the following error: "
                "in use\nRequest url: {url}" + path + "\n",
         .status = 1,
         .requests = {{"DELETE", path}}},
        {.name = "archive",
         .args = {"classifier-entry", "archive", "--classifier-entry-id=8"},
         .stubs = {reply("PATCH", path, 200, "ignored")},
         .err = "Successfully archive classifier entry with ID 8.\n",
         .requests = {{"PATCH", path, "", R"({"archived":true})"}}},
        {.name = "archive failure names the path",
         .args = {"classifier-entry", "archive", "--classifier-entry-id=8", "5"},
         .stubs = {reply("PATCH", path, 500, "boom")},
         .err = "Error while Archiving api/external-classifier-entry/8: The server returned the following error: "
                "boom\nRequest url: {url}" + path + "\n",
         .status = 1,
         .requests = {{"PATCH", path, "", R"({"archived":true})"}}},
        {.name = "archive needs its flag",
         .args = {"classifier-entry", "archive", "8"},
         .err = usageError("required flag(s) \"classifier-entry-id\" not set"),
         .status = 1},
        {.name = "unarchive",
         .args = {"classifier-entry", "unarchive", "--classifier-entry-id=8"},
         .stubs = {reply("PATCH", path, 204, "")},
         .err = "Successfully un-archive classifier entry with ID 8.\n",
         .requests = {{"PATCH", path, "", R"({"archived":false})"}}},
        {.name = "unarchive failure",
         .args = {"classifier-entry", "unarchive", "--classifier-entry-id=8"},
         .stubs = {reply("PATCH", path, 401, "")},
         .err = "Error occur while un-archiving classifier entry: Not authenticated. Maybe token expired or got "
                "revoked?\nRequest url: {url}" + path + "\n",
         .status = 1,
         .requests = {{"PATCH", path, "", R"({"archived":false})"}}},
        {.name = "refresh posts without a body and prints nothing",
         .args = {"classifier-entry", "refresh", "any", "words"},
         .stubs = {reply("POST", kPath + "/graph/refresh", 200, R"({"queued":true})")},
         .requests = {{"POST", kPath + "/graph/refresh"}}},
        {.name = "refresh failure",
         .args = {"classifier-entry", "refresh"},
         .stubs = {reply("POST", kPath + "/graph/refresh", 503, "busy")},
         .err = "Error running GRAPH REFRESH api/external-classifier-entry/graph/refresh: The server returned the "
                "following error: busy\nRequest url: {url}" + kPath + "/graph/refresh\n",
         .status = 1,
         .requests = {{"POST", kPath + "/graph/refresh"}}},
        {.name = "refresh unconfigured",
         .args = {"classifier-entry", "refresh"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    for (const auto& c : cases) runCase(c);
}

// Ties the help output to fixed wording, so rewording a flag description or changing its value
// type means changing the text here as well.
TEST(ClassifierEntry, HelpNamesEveryFlag) {
    // The default named for --archived has to stay in step with the archived=exclude that the
    // listing sends when no flag is given.
    expectHelp({"classifier-entry", "ls"},
               {"--classifier-id int Only list classifier entries which belong to the classifier specified with this ID",
                "--archived string Filters the external classifier entries by 'archived' property. Allowed values are: "
                "(include | exclude | only) (default \"exclude\")",
                "--key string Filters the external classifiers entries by key. Can only be used in combination with "
                "the --value flag.",
                "--value string Filters the external classifiers entries by value. Can only be used in combination "
                "with the --key flag."});
    expectHelp({"classifier-entry", "create"},
               {"--classifier-id int Create a classifier entry which belongs to the classifier specified with this ID",
                "--data string Data of the classifier entry. Flat JSON object where each property corresponds to a "
                "property of the classifier."});
    // The usage line shows the id in square brackets, as optional, because the flag listed below
    // it can supply the id instead.
    expectHelp({"classifier-entry", "update"},
               {"zem classifier-entry update [classifier-entry-id] [flags]",
                "--classifier-entry-id int ID of the classifier entry to update"});
    expectHelp({"classifier-entry", "delete"},
               {"Delete classifier entry", "--classifier-entry-id int The ID of the classifier entry to delete"});
    expectHelp({"classifier-entry", "archive"},
               {"--classifier-entry-id int Archive classifier entry which belong to the specified classifier entry ID"});
    expectHelp({"classifier-entry", "unarchive"},
               {"--classifier-entry-id int Unarchive classifier entry which belong to the specified classifier entry "
                "ID"});
    // Refresh works on the whole graph and takes no id, so the description is all that is expected
    // here.
    expectHelp({"classifier-entry", "refresh"}, {"Refresh classifier entry graph"});
}

}  // namespace
}  // namespace zem::e2e
