// The output options: --fields, --jq, --raw and --ndjson on real command lines, their refusals
// before any request, byte-exactness against the unshaped output, and `zem schema`.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// A group as the server sends it, with a nullable text holding an HTML character.
const std::string kGroup3 =
    R"({"id":3,"name":"A & B <x>","description":"Night shift","createdAt":"2021-03-04","createdBy":7,)"
    R"("createdByUserName":"admin & co","updatedAt":"","updatedBy":null,"numOfUser":12,"archived":false})";
const std::string kGroup3Printed = R"({
  "id": 3,
  "name": "A & B <x>",
  "description": "Night shift",
  "createdAt": "2021-03-04",
  "createdBy": 7,
  "createdByUserName": "admin \u0026 co",
  "updatedAt": "",
  "updatedBy": null,
  "updatedByUserName": null,
  "numOfUser": 12,
  "archived": false
}
)";
// The same record as --ndjson prints it: the keys, order and escaping of kGroup3Printed, without
// blanks. It has no closing newline, so a test adds one for each record.
const std::string kGroup3Line =
    R"({"id":3,"name":"A & B <x>","description":"Night shift","createdAt":"2021-03-04","createdBy":7,)"
    R"("createdByUserName":"admin \u0026 co","updatedAt":"","updatedBy":null,"updatedByUserName":null,)"
    R"("numOfUser":12,"archived":false})";
// The answer to --fields without a value: one key per line in record order. It includes
// updatedByUserName, which kGroup3 does not send, because the names come from the record's
// definition and no reply is needed.
const std::string kGroupKeys =
    "id\nname\ndescription\ncreatedAt\ncreatedBy\ncreatedByUserName\nupdatedAt\nupdatedBy\nupdatedByUserName\n"
    "numOfUser\narchived\n";

// The smallest body the tests send for a group. group(4) gives {"id":4,"name":"g4"}, and zem has
// to fill in the other nine keys itself.
std::string group(int id) { return R"({"id":)" + std::to_string(id) + R"(,"name":"g)" + std::to_string(id) + "\"}"; }
// What group(id) becomes under --ndjson, and so the list of defaults for keys the server left out:
// empty text for description and the two dates, null for the user ids and user names, 0 for
// numOfUser and false for archived. A changed default has to be changed here and in the identity
// row of the jq test.
std::string groupLine(int id) {
    return R"({"id":)" + std::to_string(id) + R"(,"name":"g)" + std::to_string(id) +
           R"(","description":"","createdAt":"","createdBy":null,"createdByUserName":null,"updatedAt":"",)"
           R"("updatedBy":null,"updatedByUserName":null,"numOfUser":0,"archived":false})";
}

// Builds a page reply holding the ids first to first + count - 1. The count is independent of the
// size, so page(0, 100, 4, 2) is a short page with the ids 4 and 5. A comma goes in front of each
// item but the first, and a count of 0 gives an empty items array.
std::string page(int index, int size, int first, int count) {
    std::string items;
    for (int id = first; id < first + count; ++id) items += (items.empty() ? "" : ",") + group(id);
    return R"({"pageIndex":)" + std::to_string(index) + R"(,"pageSize":)" + std::to_string(size) + R"(,"items":[)" +
           items + "]}";
}

// Ties a reply to one page by spelling out the query string, so that different pages can answer
// differently. The status defaults to 200; the failing-page case passes 503 with a plain text
// body.
Stub pageStub(int index, int size, std::string body, int status = 200) {
    return Stub{.method = "GET",
                .path = "/api/groups",
                .query = "pageIndex=" + std::to_string(index) + "&pageSize=" + std::to_string(size),
                .status = status,
                .body = std::move(body)};
}

// The request expected for a page. It builds the query exactly as pageStub does, parameter order
// included; the two have to change together.
Want pageWant(int index, int size) {
    return {"GET", "/api/groups", "pageIndex=" + std::to_string(index) + "&pageSize=" + std::to_string(size)};
}

// Expected output of one line per record for consecutive ids, with the text of a line left to the
// function passed in. lines(7, 3, idText) gives "7\n8\n9\n".
std::string lines(int first, int count, std::string (*line)(int)) {
    std::string out;
    for (int id = first; id < first + count; ++id) out += line(id) + "\n";
    return out;
}

// A record cut down to its id by --ndjson --fields=id.
std::string idLine(int id) { return R"({"id":)" + std::to_string(id) + "}"; }
// The result of the filter .id, which prints as a bare number.
std::string idText(int id) { return std::to_string(id); }

TEST(Shape, FieldsKeepTheSelectedKeysInRecordOrder) {
    // The rows also fix how --fields finds its value: a following word such as name,id is taken,
    // but a following flag is not, so "--fields --group-id=3" asks for the key names. The rows
    // that only list names have no stubs and expect no request, and two of them run without any
    // configuration. Naming all eleven keys has to reproduce kGroup3Printed exactly, which ties
    // the selecting path to the plain one.
    const std::vector<Case> cases = {
        {.name = "two keys in the record's order, whatever the order given",
         .args = {"group", "get", "3", "--fields", "name,id"},
         .stubs = {reply("GET", "/api/groups/3", 200, kGroup3)},
         .out = "{\n  \"id\": 3,\n  \"name\": \"A & B <x>\"\n}\n",
         .requests = {{"GET", "/api/groups/3"}}},
        {.name = "escaping kept as the unshaped output has it",
         .args = {"group", "get", "3", "--fields=createdByUserName,createdBy"},
         .stubs = {reply("GET", "/api/groups/3", 200, kGroup3)},
         .out = "{\n  \"createdBy\": 7,\n  \"createdByUserName\": \"admin \\u0026 co\"\n}\n",
         .requests = {{"GET", "/api/groups/3"}}},
        {.name = "every key gives the unshaped bytes",
         .args = {"group", "get", "3", "--fields=id,name,description,createdAt,createdBy,createdByUserName,"
                                       "updatedAt,updatedBy,updatedByUserName,numOfUser,archived"},
         .stubs = {reply("GET", "/api/groups/3", 200, kGroup3)},
         .out = kGroup3Printed,
         .requests = {{"GET", "/api/groups/3"}}},
        {.name = "each record of a page",
         .args = {"group", "ls", "--fields=id"},
         .stubs = {pageStub(0, 100, page(0, 100, 4, 2))},
         .out = "[\n  {\n    \"id\": 4\n  },\n  {\n    \"id\": 5\n  }\n]\n",
         .requests = {pageWant(0, 100)}},
        {.name = "each record of every page fetched",
         .args = {"group", "ls", "--page-size=all", "--fields=id"},
         .stubs = {pageStub(0, 200, page(0, 200, 1, 200)), pageStub(1, 200, page(1, 200, 201, 1))},
         .out = [] {
             // The first page comes back full, 200 records of 200, so a second one is requested;
             // that holds a single record and ends the fetching. The expected list therefore has
             // 201 records taken from both pages, each cut to its id.
             std::vector<std::string> records;
             for (int id = 1; id <= 201; ++id) records.push_back("{\n  \"id\": " + std::to_string(id) + "\n}\n");
             return printedList(records);
         }(),
         .requests = {pageWant(0, 200), pageWant(1, 200)}},
        {.name = "without a value: the keys, and nothing sent, also unconfigured",
         .args = {"group", "ls", "--fields"},
         .out = kGroupKeys,
         .configured = false},
        {.name = "with an empty value: the keys",
         .args = {"group", "get", "--fields="},
         .out = kGroupKeys,
         .configured = false},
        {.name = "before another flag: the keys",
         .args = {"group", "get", "--fields", "--group-id=3"},
         .out = kGroupKeys},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Shape, JqFiltersTheResultAndPrintsWithOurWriter) {
    // The filter works on zem's record and not on the server's body: group(5) sends two keys, but
    // the identity filter prints all eleven. With --fields as well, the filter sees only the
    // selected keys. In the failing row id 4 has already produced a result when id 5 raises the
    // error, and still nothing reaches standard output, so results have to be held back until the
    // filter has finished.
    const std::vector<Case> cases = {
        {.name = "one result per line, numbers as integers",
         .args = {"group", "ls", "--jq", ".[].id"},
         .stubs = {pageStub(0, 100, page(0, 100, 4, 2))},
         .out = "4\n5\n",
         .requests = {pageWant(0, 100)}},
        {.name = "identity prints the unshaped bytes",
         .args = {"group", "get", "5", "--jq", "."},
         .stubs = {reply("GET", "/api/groups/5", 200, group(5))},
         .out = "{\n  \"id\": 5,\n  \"name\": \"g5\",\n  \"description\": \"\",\n  \"createdAt\": \"\",\n"
                "  \"createdBy\": null,\n  \"createdByUserName\": null,\n  \"updatedAt\": \"\",\n"
                "  \"updatedBy\": null,\n  \"updatedByUserName\": null,\n  \"numOfUser\": 0,\n"
                "  \"archived\": false\n}\n",
         .requests = {{"GET", "/api/groups/5"}}},
        {.name = "raw strings bare",
         .args = {"group", "get", "3", "--jq", ".name, .createdByUserName, .id", "--raw"},
         .stubs = {reply("GET", "/api/groups/3", 200, kGroup3)},
         .out = "A & B <x>\nadmin & co\n3\n",
         .requests = {{"GET", "/api/groups/3"}}},
        {.name = "fields first, then the filter",
         .args = {"group", "get", "3", "--fields=id,archived", "--jq", "keys_unsorted"},
         .stubs = {reply("GET", "/api/groups/3", 200, kGroup3)},
         .out = "[\n  \"id\",\n  \"archived\"\n]\n",
         .requests = {{"GET", "/api/groups/3"}}},
        {.name = "a filter failing at run time prints nothing",
         .args = {"group", "ls", "--jq", ".[] | if .id == 5 then error(\"five\") else .id end"},
         .stubs = {pageStub(0, 100, page(0, 100, 4, 2))},
         .err = "jq: error: five\n",
         .status = 1,
         .requests = {pageWant(0, 100)}},
    };
    for (const auto& c : cases) runCase(c);
}

// A filter runs in a worker process of its own: whatever it does to the jq library, zem ends
// with one line and status 1 (or the usage status for a refused filter), never by a signal.
TEST(Shape, FiltersThatCannotCrash) {
    // The limit counts the arrays and objects around a value, so 10000 levels still print and
    // 10001 do not. The JSON row below repeats the sentence inside its error object and has to
    // change with it.
    const std::string tooDeep = "jq: error: a result is nested deeper than 10000 levels of arrays and objects\n";
    // Three depths take three different paths. Wrapping a value 300000 times exhausts the stack in
    // the worker; 100000 times gets through the filter but is refused as a result; 10000 times
    // prints. In the boundary rows the reduce starts from .id, a plain 4, and each step adds one
    // array, so range(10000) gives exactly 10000 brackets on either side. Rows refused for an
    // import expect no request, while the run time failures expect the one that fetched the
    // record.
    const std::vector<Case> cases = {
        {.name = "an import is refused before any request",
         .args = {"group", "get", "3", "--jq", "import \"a\" as a; ."},
         .err = "Invalid --jq filter: it imports a module (import and include are not supported)\n",
         .status = 1},
        {.name = "so is an include, after a comment, with its usage status",
         .args = {"group", "get", "3", "--jq", "# mine\n include \"a\"; .", "--exit-codes=detailed"},
         .err = "Invalid --jq filter: it imports a module (import and include are not supported)\n",
         .status = 2},
        {.name = "a name that only starts like a directive is a filter",
         .args = {"group", "get", "3", "--jq", "{imports: .id}"},
         .stubs = {reply("GET", "/api/groups/3", 200, kGroup3)},
         .out = "{\n  \"imports\": 3\n}\n",
         .requests = {{"GET", "/api/groups/3"}}},
        {.name = "recursion without end is stopped at the run's time",
         .args = {"group", "get", "3", "--jq", "def f: [f]; f", "--timeout=1s"},
         .stubs = {reply("GET", "/api/groups/3", 200, kGroup3)},
         .err = "jq: error: the filter ran longer than 1 s and was stopped\n",
         .status = 1,
         .requests = {{"GET", "/api/groups/3"}}},
        {.name = "a crash of the library is one line",
         .args = {"group", "get", "3", "--jq", "reduce range(300000) as $i (.; [.]) | length"},
         .stubs = {reply("GET", "/api/groups/3", 200, kGroup3)},
         .err = "jq: error: the filter ran out of stack (recursion, or values nested too deeply)\n",
         .status = 1,
         .requests = {{"GET", "/api/groups/3"}}},
        {.name = "a result nested too deeply prints nothing",
         .args = {"group", "get", "3", "--jq", "reduce range(100000) as $i (.; [.])"},
         .stubs = {reply("GET", "/api/groups/3", 200, kGroup3)},
         .err = tooDeep,
         .status = 1,
         .requests = {{"GET", "/api/groups/3"}}},
        {.name = "one level past the limit, in JSON",
         .args = {"group", "ls", "--ndjson", "--jq", "reduce range(10001) as $i (.id; [.])", "--error-format=json"},
         .stubs = {pageStub(0, 100, page(0, 100, 4, 1))},
         .err = R"({"error":"jq: error: a result is nested deeper than 10000 levels of arrays and objects","exitCode":1})"
                "\n",
         .status = 1,
         .requests = {pageWant(0, 100)}},
        {.name = "at the limit it prints",
         .args = {"group", "ls", "--ndjson", "--jq", "reduce range(10000) as $i (.id; [.])"},
         .stubs = {pageStub(0, 100, page(0, 100, 4, 1))},
         .out = std::string(10000, '[') + "4" + std::string(10000, ']') + "\n",
         .requests = {pageWant(0, 100)}},
        {.name = "error(null) fails the run",
         .args = {"group", "get", "3", "--jq", "error(null)"},
         .stubs = {reply("GET", "/api/groups/3", 200, kGroup3)},
         .err = "jq: error: (not a string): null\n",
         .status = 1,
         .requests = {{"GET", "/api/groups/3"}}},
        {.name = "so does error on null, after results, which are not printed",
         .args = {"group", "ls", "--jq", ".[].id, (null | error)"},
         .stubs = {pageStub(0, 100, page(0, 100, 4, 2))},
         .err = "jq: error: (not a string): null\n",
         .status = 1,
         .requests = {pageWant(0, 100)}},
        {.name = "a caught error(null) is caught",
         .args = {"group", "get", "3", "--jq", "try error(null) catch \"caught\""},
         .stubs = {reply("GET", "/api/groups/3", 200, kGroup3)},
         .out = "\"caught\"\n",
         .requests = {{"GET", "/api/groups/3"}}},
        {.name = "what the filter writes on standard error is passed on",
         .args = {"group", "get", "3", "--jq", ".id | stderr | . + 1"},
         .stubs = {reply("GET", "/api/groups/3", 200, kGroup3)},
         .out = "4\n",
         .err = "3",
         .requests = {{"GET", "/api/groups/3"}}},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Shape, NdjsonPrintsOneCompactRecordPerLine) {
    // With --ndjson a filter gets one record at a time, hence .id here where the plain list needs
    // .[].id. Lines are written as pages arrive: when page index 1 fails, the 200 lines of page
    // index 0 have already been printed and stay, though the status is 1. A caller therefore has
    // to check the status and not only the output. The index in the message counts from 0, as in
    // the request.
    const std::vector<Case> cases = {
        {.name = "the same keys, order and escaping, without blanks",
         .args = {"group", "ls", "--ndjson"},
         .stubs = {pageStub(0, 100, R"({"items":[)" + kGroup3 + "," + group(4) + "]}")},
         .out = kGroup3Line + "\n" + groupLine(4) + "\n",
         .requests = {pageWant(0, 100)}},
        {.name = "every page fetched, with fields",
         .args = {"group", "ls", "--page-size=all", "--ndjson", "--fields=id"},
         .stubs = {pageStub(0, 200, page(0, 200, 1, 200)), pageStub(1, 200, page(1, 200, 201, 3))},
         .out = lines(1, 203, idLine),
         .requests = {pageWant(0, 200), pageWant(1, 200)}},
        {.name = "a filter per record",
         .args = {"group", "ls", "--ndjson", "--jq", ".id"},
         .stubs = {pageStub(0, 100, page(0, 100, 7, 3))},
         .out = lines(7, 3, idText),
         .requests = {pageWant(0, 100)}},
        {.name = "an absent list prints no line",
         .args = {"group", "ls", "--ndjson"},
         .stubs = {pageStub(0, 100, R"({"pageIndex":0})")},
         .requests = {pageWant(0, 100)}},
        {.name = "a later page failing: the lines printed stay, the page index named",
         .args = {"group", "ls", "--page-size=all", "--ndjson", "--fields=id"},
         .stubs = {pageStub(0, 200, page(0, 200, 1, 200)), pageStub(1, 200, "busy", 503)},
         .out = lines(1, 200, idLine),
         .err = "Error fetching page index 1: Error running GET api/groups: The server returned the following "
                "error: busy\nRequest url: {url}/api/groups?pageIndex=1&pageSize=200\n",
         .status = 1,
         .requests = {pageWant(0, 200), pageWant(1, 200)}},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Shape, RefusalsComeBeforeAnyRequest) {
    // The same keys in the same order as kGroupKeys, joined with commas as the refusal prints
    // them. A key added to the group record has to be added in both places.
    const std::string valid =
        "valid fields: id, name, description, createdAt, createdBy, createdByUserName, updatedAt, updatedBy, "
        "updatedByUserName, numOfUser, archived";
    // Every row is configured against a stub server that has no stub: a request would fail the case.
    const std::vector<Case> cases = {
        {.name = "unknown field",
         .args = {"group", "get", "3", "--fields=id,title"},
         .err = "Unknown field \"title\" in --fields; " + valid + "\n",
         .status = 1},
        {.name = "letter case counts",
         .args = {"group", "ls", "--fields=ID"},
         .err = "Unknown field \"ID\" in --fields; " + valid + "\n",
         .status = 1},
        {.name = "fields on a command that prints no record",
         .args = {"group", "delete", "--group-ids=3", "--fields=id"},
         .err = "Flag --fields does not apply to \"zem group delete\": it prints no record\n",
         .status = 1},
        {.name = "listing fields of a command that prints no record",
         .args = {"group", "delete", "--fields"},
         .err = "Flag --fields does not apply to \"zem group delete\": it prints no record\n",
         .status = 1},
        {.name = "a filter that does not compile",
         .args = {"group", "get", "3", "--jq", ".["},
         .err = "Invalid --jq filter: syntax error, unexpected $end (Unix shell quoting issues?) at <top-level>, "
                "line 1\n",
         .status = 1},
        {.name = "a filter on a command that prints nothing",
         .args = {"group", "delete", "--group-ids=3", "--jq", "."},
         .err = "Flag --jq does not apply to \"zem group delete\": it prints no JSON\n",
         .status = 1},
        {.name = "raw without a filter",
         .args = {"group", "get", "3", "--raw"},
         .err = "Flag --raw needs --jq: it prints the filter's string results bare\n",
         .status = 1},
        {.name = "lines of a single record",
         .args = {"group", "get", "3", "--ndjson"},
         .err = "Flag --ndjson does not apply to \"zem group get\": it prints no list\n",
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// The leaves `zem schema` lists: command path and what they print.
std::vector<std::pair<std::string, std::string>> printingLeaves() {
    // The sandbox is left unconfigured, since listing the schemas needs no server.
    Sandbox box;
    const auto listing = box.run({"schema"});
    // A fatal ASSERT cannot be used in a function that returns a value. If the listing fails, the
    // test goes on with whatever was parsed, and the caller's check on the number of leaves stops
    // it.
    EXPECT_EQ(listing.status, 0) << listing.err;
    std::vector<std::pair<std::string, std::string>> leaves;
    std::istringstream in(listing.out);
    for (std::string line; std::getline(in, line);) {
        // The words of a command path are one blank apart, so the first run of three blanks marks
        // the end of the path. Lines without such a run are not entries and are skipped.
        const auto gap = line.find("   ");
        if (gap == std::string::npos) continue;
        // The padding can be wider than three blanks, so the second column starts at the next
        // character that is not a blank. This relies on some text following the gap.
        std::size_t what = line.find_first_not_of(' ', gap);
        leaves.emplace_back(line.substr(0, gap), line.substr(what));
    }
    return leaves;
}

// Splits at any run of white space, newlines included, so it serves both for command paths and for
// key names printed one per line. Empty text gives an empty vector.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Walks every leaf that prints JSON and runs each option on it up to where it would send a
// request: names listed, names refused, filters refused, lines refused for single records.
TEST(Shape, EveryPrintingLeafTakesTheOptions) {
    const auto leaves = printingLeaves();
    // Without a lower bound the loop below would pass without testing anything if the listing were
    // empty or its layout changed. The check on families at the end guards the breadth in the same
    // way.
    ASSERT_GT(leaves.size(), 50u);
    std::set<std::string> families;
    for (const auto& [path, what] : leaves) {
        SCOPED_TRACE(path);
        families.insert(words(path)[0]);
        // A new server and sandbox for each leaf, so that the check for no requests at the end of
        // the loop speaks of this leaf alone.
        StubServer server;
        Sandbox box;
        box.configure(server);
        std::vector<std::string> args = words(path);
        // A leaf described as just "JSON" has no known record, so there are no key names to list
        // or check and --fields is refused. Other descriptions name a record or a list of records.
        const bool records = what != "JSON";
        // Works on a copy of the path, so the options of one run do not carry over into the next.
        const auto run = [&](std::vector<std::string> extra) {
            std::vector<std::string> line = args;
            line.insert(line.end(), extra.begin(), extra.end());
            return box.run(line);
        };
        // The leaf is run without the ids or flags it may require, for example "group get" with no
        // id. Listing the names has to be answered before missing arguments are complained about.
        const auto listed = run({"--fields"});
        if (records) {
            EXPECT_EQ(listed.status, 0) << listed.err;
            EXPECT_FALSE(listed.out.empty());
            // The refusal has to offer the same names as the listing. Comparing the first one is
            // enough to tie the two together without knowing the record of each leaf.
            const auto refused = run({"--fields=no.such.key"});
            EXPECT_EQ(refused.status, 1);
            EXPECT_TRUE(refused.err.starts_with("Unknown field \"no.such.key\" in --fields; valid fields: " +
                                                words(listed.out)[0]))
                << refused.err;
        } else {
            EXPECT_EQ(listed.status, 1);
            EXPECT_NE(listed.err.find("it prints no record"), std::string::npos) << listed.err;
        }
        // A lone closing bracket cannot compile as a jq filter. Only the prefix is compared,
        // because the rest of the message is the jq library's own wording.
        const auto badFilter = run({"--jq", "]"});
        EXPECT_EQ(badFilter.status, 1);
        EXPECT_TRUE(badFilter.err.starts_with("Invalid --jq filter: ")) << badFilter.err;
        // Only descriptions starting with "list of " accept --ndjson. Leaves with a single record
        // and those described as plain "JSON" are both refused.
        if (!what.starts_with("list of ")) {
            const auto lines = run({"--ndjson"});
            EXPECT_EQ(lines.status, 1);
            EXPECT_NE(lines.err.find("it prints no list"), std::string::npos) << lines.err;
        }
        EXPECT_TRUE(server.requests().empty());
    }
    EXPECT_GE(families.size(), 20u);
}

// One command per family with a reply, run with each option: the shaped output must agree
// byte for byte with the unshaped one and with the other options' view of it.
TEST(Shape, EveryFamilyShapesItsRealOutput) {
    // No &, < or >: jq's results write them as they are, where some keys of the plain output
    // escape them (the formatting topic says so).
    const std::string record = R"({"id":7,"name":"A \"B\" \u00e9","description":"line\nbreak","archived":true})";
    // The first record carries an escaped quote, a character outside ASCII and a newline, so the
    // comparisons below also cover string escaping. The second has only two keys, which brings in
    // the defaults for absent ones.
    const std::string list = "[" + record + R"(,{"id":8,"name":"second"}])";
    // The same two records in the envelope of a paged listing. The output is expected to be the
    // bare list, so such a row is treated below like any other list.
    const std::string page = R"({"pageIndex":0,"pageSize":200,"items":)" + list + "}";
    // A complete command line, the path it requests and the body to answer with. The body has to
    // have the shape the command expects: a record, a bare list or a page.
    struct Row {
        std::vector<std::string> args;
        std::string path;
        std::string body;
    };
    const std::vector<Row> rows = {
        {{"classifier", "get", "1"}, "/api/external-classifier/1", record},
        {{"classifier-entry", "ls"}, "/api/external-classifier-entry", page},
        {{"classifier-filter", "ls"}, "/api/external-classifier-filter", list},
        {{"gimage", "ls"}, "/api/global-image", list},
        {{"gpart", "ls"}, "/api/global-part", list},
        {{"gpdf", "ls"}, "/api/global-pdf", list},
        {{"gvideo", "ls"}, "/api/global-video", list},
        {{"group", "get", "1"}, "/api/groups/1", record},
        {{"instruction", "get", "1"}, "/api/instruction/1", record},
        {{"interaction", "get", "1"}, "/api/interaction/1", record},
        {{"interaction-tag", "ls"}, "/api/interaction-tag", list},
        {{"interaction-value", "get", "by-persistent-interaction", "1"},
         "/api/persistent-interaction/1/interaction-value", list},
        {{"order", "get", "1"}, "/api/order/1", record},
        {{"ping"}, "/api/version", R"({"version":"1.2.3"})"},
        {{"progress", "get", "1"}, "/api/progress/1", record},
        {{"report-pdf", "ls"}, "/api/report-pdf", list},
        {{"role", "ls"}, "/api/role", list},
        {{"row", "get", "1"}, "/api/row/1", record},
        {{"share-link", "instruction", "1"}, "/api/internal-shared-link/instruction/1", record},
        {{"step", "get", "1"}, "/api/step/1", record},
        {{"task", "get", "1"}, "/api/task/1", record},
        {{"unit", "get", "1"}, "/api/unit/1", record},
        {{"user", "get", "1"}, "/api/user/1", record},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.front() + " " + row.args.back());
        StubServer server;
        // The stub repeats because the same command is run many times against one server, once for
        // each combination of options.
        server.add(Stub{.method = "GET", .path = row.path, .body = row.body, .repeat = true});
        const bool ping = row.args.front() == "ping";
        // Ping also gets an answer for /api, besides the version path named in its row.
        if (ping) server.add(Stub{.method = "GET", .path = "/api", .repeat = true});
        Sandbox box;
        box.configure(server);
        // Each run has to succeed with nothing on standard error, so the callers can compare the
        // returned output alone.
        const auto run = [&](std::vector<std::string> extra) {
            std::vector<std::string> line = row.args;
            line.insert(line.end(), extra.begin(), extra.end());
            const auto result = box.run(line);
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            return result.out;
        };
        std::string plain = run({});
        ASSERT_FALSE(plain.empty());
        // Ping's own output ends its record with a blank; shaped output ends as every record does.
        if (ping) plain.replace(plain.rfind("} \n"), 3, "}\n");
        // Told from the output and not from the body, since a page arrives as an object but prints
        // as a list.
        const bool isList = plain.starts_with("[");
        // The filter's results go through a different path from the plain output, and the identity
        // filter shows that indentation, key order and the final newline agree.
        EXPECT_EQ(run({"--jq", "."}), plain);

        // Every top-level key, named in order, is the whole record again.
        std::string keys;
        std::string first;
        for (const std::string& name : words(run({"--fields"}))) {
            // A dotted name such as steps.name selects inside a nested value. Its top-level key
            // already brings the whole value, so only names without a dot are needed to rebuild
            // the record.
            if (name.find('.') != std::string::npos) continue;
            if (first.empty()) first = name;
            keys += (keys.empty() ? "" : ",") + name;
        }
        EXPECT_EQ(run({"--fields=" + keys}), plain);
        // One key agrees with the same selection made by a filter.
        const std::string pick = "{" + first + ": ." + first + "}";
        EXPECT_EQ(run({"--fields=" + first}), run({"--jq", isList ? "map(" + pick + ")" : pick}));

        if (isList) {
            const std::string lines = run({"--ndjson"});
            // One newline per record has to match the length of the list. The newline added to the
            // count is the one jq's result ends with: two records give "2\n" on both sides.
            EXPECT_EQ(std::to_string(std::count(lines.begin(), lines.end(), '\n')) + "\n", run({"--jq", "length"}));
            // Indented output puts a blank after each colon and compact output does not. The
            // search works because no test value contains a colon followed by a blank.
            EXPECT_EQ(lines.find(": "), std::string::npos) << lines;
            EXPECT_EQ(run({"--ndjson", "--fields=" + keys}), lines);
        }
    }
}

// A leaf whose record depends on its flags offers the keys of the record this run prints.
TEST(Shape, TheFieldsFollowTheFlagsThatChooseTheRecord) {
    Sandbox box;
    // Adds --fields as the last word, so it finds no value and lists the names. The sandbox is
    // never configured, so the keys have to follow from the flags alone.
    const auto has = [&](std::vector<std::string> args, const std::string& key) {
        args.push_back("--fields");
        const auto listed = box.run(args);
        EXPECT_EQ(listed.status, 0) << listed.err;
        const auto names = words(listed.out);
        return std::find(names.begin(), names.end(), key) != names.end();
    };
    // Steps belong to the record only when --include-steps is given, and the flag also brings the
    // dotted names of the keys inside a step.
    EXPECT_FALSE(has({"instruction", "get", "3"}, "steps"));
    EXPECT_TRUE(has({"instruction", "get", "3", "--include-steps"}, "steps"));
    EXPECT_TRUE(has({"instruction", "get", "3", "--include-steps"}, "steps.name"));
    // The part both runs share. Only --type differs between them, so it alone decides whether
    // nominalValue is offered: not for confirm, but for Number.
    const std::vector<std::string> create = {"interaction", "create", "--row-id=5", "--key=k", "--lang=en"};
    EXPECT_FALSE(has({create[0], create[1], create[2], create[3], create[4], "--type=confirm"}, "nominalValue"));
    EXPECT_TRUE(has({create[0], create[1], create[2], create[3], create[4], "--type=Number"}, "nominalValue"));

    // Selecting is checked against the same record as listing: without --include-steps, steps.name
    // is unknown, although it would be valid with the flag.
    const auto refused = box.run({"instruction", "get", "3", "--fields=id,steps.name"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with("Unknown field \"steps.name\" in --fields; valid fields: id, ")) << refused.err;
}

TEST(Shape, SchemaOfACommand) {
    Sandbox box;
    const auto schema = box.run({"schema", "group", "get"});
    EXPECT_EQ(schema.status, 0);
    // Only the start is compared: the dialect, the title and id as the first required key. Later
    // additions to the schema do not disturb this check.
    EXPECT_TRUE(schema.out.starts_with("{\n  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n"
                                       "  \"title\": \"group\",\n  \"type\": \"object\",\n  \"required\": [\n"
                                       "    \"id\",\n"))
        << schema.out;
    // createdBy can be null, so its type is a pair and not a single name. The minimum is -2^63,
    // the lowest signed 64-bit integer, and has to be printed in full digits without rounding.
    EXPECT_NE(schema.out.find("\"createdBy\": {\n      \"type\": [\n        \"integer\",\n        \"null\"\n      ],\n"
                              "      \"minimum\": -9223372036854775808,\n"),
              std::string::npos)
        << schema.out;
    // Aliases resolve as on the command line.
    EXPECT_EQ(box.run({"schema", "instr", "get"}).out, box.run({"schema", "instruction", "get"}).out);
    // Three different reasons for having no schema: a name that does not exist, a group that is
    // not itself a command, and a command that prints no JSON. Each has its own message, and
    // standard output stays empty so that a script never reads half a schema.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
        {{"schema", "group", "nope"}, "Unknown command \"nope\" for \"zem group\"\n"},
        {{"schema", "group"}, "\"zem group\" is a group of commands; name one of its commands\n"},
        {{"schema", "group", "delete"}, "\"zem group delete\" prints no JSON\n"},
    };
    for (const auto& [args, err] : refusals) {
        const auto r = box.run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, err);
    }
}

TEST(Shape, HelpListsTheOutputFlagsAndExplainsThem) {
    Sandbox box;
    const auto get = box.run({"group", "get", "--help"});
    EXPECT_EQ(get.status, 0);
    const auto global = get.out.find("\n\nGlobal Flags:\n");
    // Finding the heading together with its first flag also fixes --fields as the first entry. The
    // blank line in front makes sure a section heading is matched and not a mention in running
    // text.
    const auto output = get.out.find("\n\nOutput Flags:\n      --fields string");
    // These two have to be fatal: the order check and the searches below use both positions, which
    // mean nothing if a heading was not found.
    ASSERT_NE(global, std::string::npos) << get.out;
    ASSERT_NE(output, std::string::npos) << get.out;
    EXPECT_LT(global, output);
    // The search starts at the Output Flags heading, so a flag mentioned earlier in the help does
    // not count.
    for (const char* flag : {"--jq string", "--ndjson", "--raw"}) EXPECT_NE(get.out.find(flag, output), std::string::npos);
    // Deleting prints neither a record nor JSON and refuses these flags, so its help must not
    // offer them.
    EXPECT_EQ(box.run({"group", "delete", "--help"}).out.find("Output Flags:"), std::string::npos);

    const auto topic = box.run({"help", "formatting"});
    EXPECT_EQ(topic.status, 0);
    EXPECT_EQ(topic.err, "");
    EXPECT_TRUE(topic.out.starts_with("Output for scripts\n")) << topic.out;
    // Samples of what the topic has to cover, not its full text: the four flags, the 2^53 note on
    // numbers, a worked command line and the page index named when a later page fails.
    for (const char* part : {"--fields NAME[,NAME...]", "--jq FILTER", "--raw", "--ndjson", "2^53",
                             "zem order ls --fields id,name,state", "page index"})
        EXPECT_NE(topic.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace zem::e2e
