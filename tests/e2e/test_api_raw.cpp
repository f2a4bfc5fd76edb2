// `zem api METHOD PATH`: one request to a path zem has no command for, with the exact request
// sent, the reply printed as JSON or passed on as bytes, and the refusals before any request.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {
namespace fs = std::filesystem;

// The headers zem sends unless told otherwise, for the cases that pin them. Content-Type belongs
// to the set even for a GET without a body. The list copies kUserAgent during static
// initialization, which works because the harness header defines that string earlier in this
// translation unit.
const std::vector<std::pair<std::string, std::string>> kSentHeaders = {
    {"Authorization", "Bearer secret"}, {"User-Agent", kUserAgent}, {"Content-Type", "application/json"}};

// Builds a reply with a Content-Type of its own, for the cases where the type decides whether zem
// lays the body out as JSON or passes the bytes on. The query stays unset, so the stub matches any
// query, and it answers a single request because repeat stays false.
Stub typed(std::string method, std::string path, int status, std::string body, std::string contentType) {
    return Stub{.method = std::move(method),
                .path = std::move(path),
                .status = status,
                .body = std::move(body),
                .headers = {{"Content-Type", std::move(contentType)}}};
}

// Bytes no JSON writer would make: a PDF head, a NUL, bytes that are no UTF-8.
const std::string kBinary = std::string("%PDF-1.7\n\x00\x01\xff\xfe binary\r\n", 22);

TEST(ApiRaw, SendsTheRequestAndPrintsTheReply) {
    // clang-format off
    const Case cases[] = {
        {.name = "a JSON reply keeps its key order, number text and characters",
         .args = {"api", "get", "/api/order/5"},
         .stubs = {reply("GET", "/api/order/5", 200,
                         R"({"z":1, "a":{"y":1.50,"b":[true,null],"e":{}}, "html":"<a&b> \u00e9"})")},
         .out = "{\n  \"z\": 1,\n  \"a\": {\n    \"y\": 1.50,\n    \"b\": [\n      true,\n      null\n    ],\n"
                "    \"e\": {}\n  },\n  \"html\": \"<a&b> \\u00e9\"\n}\n",
         .requests = {{"GET", "/api/order/5", "", "", kSentHeaders}}},
        {.name = "--query values are encoded like every query, keys sorted, a key repeated",
         .args = {"api", "GET", "api/unit", "--query", "name=Hall A&B, C", "--query", "archived=false",
                  "--query", "name=x=y", "--query", "empty="},
         .stubs = {reply("GET", "/api/unit", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/unit", "archived=false&empty=&name=Hall+A%26B%2C+C&name=x%3Dy"}}},
        {.name = "--header adds a header and replaces one zem sends, commas kept",
         .args = {"api", "GET", "api/unit", "--header", "X-Trace: a, b", "--header", "user-agent:  probe/1 ",
                  "--header", "X-Empty:"},
         .stubs = {reply("GET", "/api/unit", 200, "{}")},
         .out = "{}\n",
         .requests = {{"GET", "/api/unit", "", "",
                       {{"X-Trace", "a, b"}, {"User-Agent", "probe/1"}, {"X-Empty", ""},
                        {"Authorization", "Bearer secret"}}}}},
        {.name = "--input sends the file's bytes as they are",
         .args = {"api", "POST", "api/unit", "--input", "unit.json"},
         .files = {{"unit.json", "{\"name\": \"Hall\",\n \"x\": 1.0}\n"}},
         .stubs = {reply("POST", "/api/unit", 201, R"({"id":7})")},
         .out = "{\n  \"id\": 7\n}\n",
         .requests = {{"POST", "/api/unit", "", "{\"name\": \"Hall\",\n \"x\": 1.0}\n", kSentHeaders}}},
        {.name = "--input - reads standard input; an empty 2xx reply prints nothing",
         .args = {"api", "Put", "api/unit/7", "--input", "-", "--header", "Content-Type: text/plain"},
         .stdinFile = "not even JSON",
         .stubs = {reply("PUT", "/api/unit/7", 204, "")},
         .requests = {{"PUT", "/api/unit/7", "", "not even JSON", {{"Content-Type", "text/plain"}}}}},
        {.name = "a reply of another type is written as received",
         .args = {"api", "GET", "api/report-pdf/3/file"},
         .stubs = {typed("GET", "/api/report-pdf/3/file", 200, kBinary, "application/pdf")},
         .out = kBinary,
         .requests = {{"GET", "/api/report-pdf/3/file"}}},
        {.name = "JSON text sent as plain text is passed on, not laid out",
         .args = {"api", "GET", "api/note"},
         .stubs = {typed("GET", "/api/note", 200, "{\"a\": 1}", "text/plain; charset=utf-8")},
         .out = "{\"a\": 1}",
         .requests = {{"GET", "/api/note"}}},
        {.name = "a JSON type of its own (+json) is printed as JSON",
         .args = {"api", "GET", "api/problem"},
         .stubs = {typed("GET", "/api/problem", 200, "{\"b\":2,\"a\":1}", "application/problem+json")},
         .out = "{\n  \"b\": 2,\n  \"a\": 1\n}\n",
         .requests = {{"GET", "/api/problem"}}},
        {.name = "every 2xx is a success",
         .args = {"api", "POST", "api/report", "--query", "id=3"},
         .stubs = {reply("POST", "/api/report", 202, R"({"queued":true})")},
         .out = "{\n  \"queued\": true\n}\n",
         .requests = {{"POST", "/api/report", "id=3"}}},
        {.name = "DELETE",
         .args = {"api", "delete", "api/unit/7"},
         .stubs = {reply("DELETE", "/api/unit/7", 204, "")},
         .requests = {{"DELETE", "/api/unit/7"}}},
        {.name = "HEAD prints nothing",
         .args = {"api", "HEAD", "api/unit/7"},
         .stubs = {reply("HEAD", "/api/unit/7", 200, "{\"id\":7}")},
         .requests = {{"HEAD", "/api/unit/7"}}},
        {.name = "--jq shapes a JSON reply",
         .args = {"api", "GET", "api/order/5", "--jq", ".a[1]"},
         .stubs = {reply("GET", "/api/order/5", 200, R"({"a":[1,{"k":"v","b":2}]})")},
         .out = "{\n  \"k\": \"v\",\n  \"b\": 2\n}\n",
         .requests = {{"GET", "/api/order/5"}}},
        {.name = "a status outside 2xx is the usual failure",
         .args = {"api", "GET", "api/order/99"},
         .stubs = {reply("GET", "/api/order/99", 404, R"({"error":"no order 99"})")},
         .err = "Error running GET api/order/99: Requested resource not found. Original error: "
                "{\"error\":\"no order 99\"}\nRequest url: {url}/api/order/99\n",
         .status = 1,
         .requests = {{"GET", "/api/order/99"}}},
        {.name = "a reply that says JSON and is none is refused",
         .args = {"api", "GET", "api/order/5"},
         .stubs = {reply("GET", "/api/order/5", 200, "{\"a\":")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"a\":\n",
         .status = 1,
         .requests = {{"GET", "/api/order/5"}}},
        {.name = "--jq on a reply that is no JSON prints nothing",
         .args = {"api", "GET", "api/report-pdf/3/file", "--jq", "."},
         .stubs = {typed("GET", "/api/report-pdf/3/file", 200, kBinary, "application/pdf")},
         .err = "Error printing reply: the result is not JSON; the output options apply to JSON only\n",
         .status = 1,
         .requests = {{"GET", "/api/report-pdf/3/file"}}},
        {.name = "without a configuration",
         .args = {"api", "GET", "api/order/5"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    // clang-format on
    for (const auto& c : cases) runCase(c);
}

// Every refusal comes before any request: nothing reaches the server.
TEST(ApiRaw, RefusesBeforeAnyRequest) {
    // One refused command line and its complete stderr; status 1 and an empty stdout are common to
    // all rows, so they are checked in the loop. Control characters in a quoted path or method
    // must appear escaped, such as \x1b for the escape byte, so that the message cannot act on a
    // terminal. A key is required in --query: "=5" is refused here, while "empty=" is accepted in
    // the table above. The missing.json row relies on a fresh sandbox that holds no such file.
    struct Refusal {
        std::vector<std::string> args;
        std::string err;
    };
    // clang-format off
    const Refusal refusals[] = {
        {{"api", "GET", "https://evil.example/api/order"},
         "\"https://evil.example/api/order\" is not a path on the configured instance: give the path only, as in "
         "api/order/5 (the token is sent to the configured host only)\n"},
        {{"api", "GET", "HTTP://evil.example"},
         "\"HTTP://evil.example\" is not a path on the configured instance: give the path only, as in api/order/5 "
         "(the token is sent to the configured host only)\n"},
        {{"api", "GET", "//evil.example/api"},
         "\"//evil.example/api\" is not a path on the configured instance: give the path only, as in api/order/5 "
         "(the token is sent to the configured host only)\n"},
        {{"api", "GET", "api/order?id=5"},
         "The path \"api/order?id=5\" holds \"?\": give query parameters with --query key=value\n"},
        {{"api", "GET", "api/order#top"},
         "The path \"api/order#top\" holds \"#\": give query parameters with --query key=value\n"},
        {{"api", "GET", "api/order\n5"}, "The path \"api/order\\n5\" holds a control character\n"},
        {{"api", "GET", "api/\x1b[2Jorder"}, "The path \"api/\\x1b[2Jorder\" holds a control character\n"},
        {{"api", "TRACE", "api/order"}, "Unknown method \"TRACE\": use GET, POST, PUT, PATCH, DELETE or HEAD\n"},
        {{"api", "GET\r\nX", "api/order"}, "Unknown method \"GET\\r\\nX\": use GET, POST, PUT, PATCH, DELETE or HEAD\n"},
        {{"api", "GET", "api/order", "--header", "authorization: Bearer other"},
         "Flag --header cannot set Authorization: zem sets it from the configured token\n"},
        {{"api", "GET", "api/order", "--header", "Host: other.example"},
         "Flag --header cannot set Host: zem sets it from the request itself\n"},
        {{"api", "GET", "api/order", "--header", "X-Trace"},
         "Flag --header takes \"Name: value\", not \"X-Trace\"\n"},
        {{"api", "GET", "api/order", "--header", "X Trace: 1"},
         "Flag --header: \"X Trace\" is not a header name (letters, digits and !#$%&'*+-.^_`|~ only)\n"},
        {{"api", "GET", "api/order", "--header", "X-Trace: a\r\nAuthorization: Bearer other"},
         "Flag --header: the value of X-Trace holds a control character\n"},
        {{"api", "GET", "api/order", "--query", "id"}, "Flag --query takes key=value, not \"id\"\n"},
        {{"api", "GET", "api/order", "--query", "=5"}, "Flag --query takes key=value, not \"=5\"\n"},
        {{"api", "POST", "api/order", "--paginate"},
         "Flag --paginate follows the pages of a GET list; it does not apply to POST\n"},
        {{"api", "GET", "api/order", "--paginate", "--query", "pageSize=20"},
         "Flag --paginate sets pageSize itself: leave it out of --query\n"},
        {{"api", "GET", "api/order", "--paginate", "--output", "all.json"},
         "Flag --paginate prints the merged list; it does not combine with --output\n"},
        {{"api", "GET", "api/order", "--output", "o.json", "--jq", "."},
         "Flag --output writes the reply as received; the output options do not apply to it\n"},
        {{"api", "HEAD", "api/order", "--input", "-"}, "A HEAD request sends no body: leave out --input\n"},
        {{"api", "POST", "api/order", "--input", "missing.json"},
         "Error reading the request body: open missing.json: no such file or directory\n"},
        {{"api", "GET", "api/order", "--fields", "id"}, "Flag --fields does not apply to \"zem api\": it prints no record\n"},
        {{"api", "GET", "api/order", "--ndjson"}, "Flag --ndjson does not apply to \"zem api\": it prints no list\n"},
    };
    // clang-format on
    for (const auto& r : refusals) {
        // All rows share the assertions below, so a failure is traceable to its row only through
        // the arguments printed here.
        SCOPED_TRACE(::testing::PrintToString(r.args));
        // A new server and sandbox for each row keep requests and files of one row out of the
        // next. The server gets no stubs but does listen, so a request sent by mistake would be
        // recorded instead of failing to connect.
        StubServer server;
        Sandbox box;
        // With a valid configuration in place, the refusal has to come from the arguments and not
        // from a missing address or token.
        box.configure(server);
        auto run = box.run(r.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, r.err);
        // The message alone would not prove the order of events: zem could print it after sending
        // something. The empty record shows that nothing was sent.
        EXPECT_TRUE(server.requests().empty());
        server.verify();
    }
}

// --paginate walks the paging envelope with the fetch-all page size and prints the items of all
// pages as one list, keys as received; the extra query and headers go with every page.
TEST(ApiRaw, PaginateMergesEveryPage) {
    // The reply's items and their printed form grow in the same loop, so the two cannot drift
    // apart.
    std::string firstItems;
    std::vector<std::string> printed;
    // The count equals the page size of 200 in the queries below, which makes page 0 a full page,
    // so a second one is asked for. Changing either number alone breaks that.
    for (int i = 0; i < 200; ++i) {
        // The comma goes in front of every item but the first, which gives
        // {"id":0,"a":"x"},{"id":1,"a":"x"} and so on, ready to stand between the brackets of the
        // items list.
        firstItems += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"a":"x"})";
        printed.push_back("{\n  \"id\": " + std::to_string(i) + ",\n  \"a\": \"x\"\n}\n");
    }
    // The only item of the second page is itself a list. It must arrive as one element, number
    // 201, and not be spliced into the merged list, and it shows that items need not be objects.
    printed.push_back("[\n  \"last\"\n]\n");
    // The stubs match the exact raw query, so zem must sort the keys: state comes last although it
    // is the only one given on the command line. The second page holds a single item and no third
    // request is expected. The envelope's own keys, such as extra, must not show in the output,
    // and both pages have to come over one connection.
    const Case c{
        .name = "two pages",
        .args = {"api", "GET", "api/order", "--paginate", "--query", "state=open", "--header", "X-Trace: 1"},
        .stubs = {Stub{.method = "GET",
                       .path = "/api/order",
                       .query = "pageIndex=0&pageSize=200&state=open",
                       .body = R"({"pageIndex":0,"pageSize":200,"items":[)" + firstItems + "]}"},
                  Stub{.method = "GET",
                       .path = "/api/order",
                       .query = "pageIndex=1&pageSize=200&state=open",
                       .body = R"({"pageIndex":1,"pageSize":200,"items":[["last"]],"extra":true})"}},
        .out = printedList(printed),
        .requests = {{"GET", "/api/order", "pageIndex=0&pageSize=200&state=open", "", {{"X-Trace", "1"}}},
                     {"GET", "/api/order", "pageIndex=1&pageSize=200&state=open", "", {{"X-Trace", "1"}}}},
        .connections = 1};
    runCase(c);

    // The stub answers any query, so it is the expected request that pins the paging parameters.
    // The first error line names the bare path, while the request url includes the query zem
    // added. Stdout has to stay empty, without even an opening bracket.
    const Case failing{
        .name = "a failing page prints nothing",
        .args = {"api", "GET", "api/order", "--paginate"},
        .stubs = {Stub{.method = "GET", .path = "/api/order", .status = 503, .body = "busy"}},
        .err = "Error running GET api/order: The server returned the following error: busy\n"
               "Request url: {url}/api/order?pageIndex=0&pageSize=200\n",
        .status = 1,
        .requests = {{"GET", "/api/order", "pageIndex=0&pageSize=200"}}};
    runCase(failing);

    // A complete page that calls itself page 0. The first case below sends it for both requests,
    // so the second answer contradicts the index asked for; accepting it would list the same 200
    // items twice and, as the page is full, ask for yet another.
    const std::string fullPage = R"({"pageIndex":0,"pageSize":200,"items":[)" + firstItems + "]}";
    // Shared by the two cases below whose replies have no usable list: a missing items key and
    // items set to null must read the same to the user. Neither may pass as an empty list.
    const std::string noItems = "Error fetching page index 0: the reply has no \"items\" list, so it is no page of a "
                                "paged list\n";
    // Each case must end with an error and print none of the items already fetched. The last one
    // also asks for detailed exit codes and still expects status 1, so this kind of failure has no
    // code of its own.
    const std::vector<Case> refused = {
        {.name = "a server that ignores pageIndex",
         .args = {"api", "GET", "api/order", "--paginate"},
         .stubs = {Stub{.method = "GET", .path = "/api/order", .query = "pageIndex=0&pageSize=200", .body = fullPage},
                   Stub{.method = "GET", .path = "/api/order", .query = "pageIndex=1&pageSize=200", .body = fullPage}},
         .err = "Error fetching page index 1: the server answered with page index 0\n",
         .status = 1,
         .requests = {{"GET", "/api/order", "pageIndex=0&pageSize=200"},
                      {"GET", "/api/order", "pageIndex=1&pageSize=200"}}},
        {.name = "a reply without items",
         .args = {"api", "GET", "api/unit/3", "--paginate"},
         .stubs = {Stub{.method = "GET", .path = "/api/unit/3", .body = R"({"id":3,"name":"Hall"})"}},
         .err = noItems,
         .status = 1,
         .requests = {{"GET", "/api/unit/3", "pageIndex=0&pageSize=200"}}},
        {.name = "a reply whose items are null",
         .args = {"api", "GET", "api/unit", "--paginate", "--exit-codes=detailed"},
         .stubs = {Stub{.method = "GET", .path = "/api/unit", .body = R"({"pageIndex":0,"items":null})"}},
         .err = noItems,
         .status = 1,
         .requests = {{"GET", "/api/unit", "pageIndex=0&pageSize=200"}}},
    };
    for (const auto& c : refused) runCase(c);
}

// --output writes the reply's bytes to exactly that file, whole or not at all.
TEST(ApiRaw, OutputWritesTheFileWholeOrNotAtAll) {
    struct Run {
        const char* name;
        int status;
        std::string body;
        std::string err;
        std::string file;  // the file's content afterwards
    };
    // An empty err marks a row that must succeed, and the expected status is derived from it. In
    // the refused row the file keeps the text it had before the run.
    const Run runs[] = {
        {"binary reply", 200, kBinary, "", kBinary},
        {"JSON reply as received", 200, "{\"b\": 1, \"a\": 2}", "", "{\"b\": 1, \"a\": 2}"},
        {"refused reply", 500, "broken",
         "Error running GET api/report: The server returned the following error: broken\nRequest url: {url}/api/report\n",
         "kept"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        StubServer server;
        server.add(typed("GET", "/api/report", run.status, run.body, "application/octet-stream"));
        Sandbox box;
        box.configure(server);
        // The file exists before zem starts, so a success has to replace its content and a failure
        // has to leave "kept" untouched. With no earlier file, a truncated or emptied target would
        // be harder to tell from an untouched one.
        box.writeFile("out/report", "kept");
        auto r = box.run({"api", "GET", "api/report", "--output", "out/report"});
        EXPECT_EQ(r.status, run.err.empty() ? 0 : 1);
        EXPECT_EQ(r.out, "");
        // The expected text holds {url} because the stub server's address is known only once it
        // has started.
        EXPECT_EQ(r.err, fill(run.err, server.url()));
        EXPECT_EQ(box.readFile("out/report"), run.file);
        std::vector<std::string> names;
        // Listing the folder catches what a look at the target alone would miss, such as a partial
        // or temporary file left beside it. This holds for the refused row as well as for the
        // successful ones.
        for (const auto& entry : fs::directory_iterator(box.cwd() / "out")) names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"report"});
        server.verify();
    }
}

// --output - is standard output: the reply's bytes as received (JSON not re-laid out), and no
// file named "-".
TEST(ApiRaw, OutputDashIsStandardOutput) {
    // Unlike the rows of the previous test, these carry a content type, because JSON declared as
    // JSON is what zem would otherwise lay out anew, and extra arguments that go after --output.
    struct Run {
        const char* name;
        std::string contentType;
        std::string body;
        std::vector<std::string> extra;
        std::string out;
        std::string err;
        int status;
    };
    const Run runs[] = {
        {"binary reply", "application/octet-stream", kBinary, {}, kBinary, "", 0},
        {"JSON reply as received", "application/json", "{\"b\": 1, \"a\": 2}", {}, "{\"b\": 1, \"a\": 2}", "", 0},
        {"the output options do not apply", "application/json", "{}", {"--jq", "."}, "",
         "Flag --output writes the reply as received; the output options do not apply to it\n", 1},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        StubServer server;
        // Only a row that succeeds gets a stub: the refused one sends nothing, and a stub never
        // used would fail verify.
        if (run.status == 0) server.add(typed("GET", "/api/report", 200, run.body, run.contentType));
        Sandbox box;
        box.configure(server);
        std::vector<std::string> args = {"api", "GET", "api/report", "--output", "-"};
        args.insert(args.end(), run.extra.begin(), run.extra.end());
        auto r = box.run(args);
        EXPECT_EQ(r.status, run.status);
        // For the binary row this compares all 22 bytes, including the NUL and the final CR LF, so
        // text handling or an added line break on stdout would show.
        EXPECT_EQ(r.out, run.out);
        EXPECT_EQ(r.err, run.err);
        // Guards against "-" being taken as an ordinary relative name, which would create the file
        // in the working folder.
        EXPECT_FALSE(fs::exists(box.cwd() / "-"));
        // Exactly one request for a success, so the reply is not fetched twice, and none when the
        // options are refused. The unsigned literals match the type of size().
        EXPECT_EQ(server.requests().size(), run.status == 0 ? 1u : 0u);
        server.verify();
    }
}

TEST(ApiRaw, HelpAndCompletion) {
    expectHelp({"api", "GET"}, {"Usage:", "zem api METHOD PATH [flags]",
                                "-o, --output string Write the reply as received to this file, which appears only once whole"});
    // The sandbox is left unconfigured and there is no server, so completion has to work without
    // an address or a token.
    Sandbox box;
    auto names = box.run({"__complete", "a"});
    // A candidate is one line with the name, a tab and the description. The search looks for that
    // line anywhere, since other commands starting with "a" may be listed too.
    EXPECT_NE(names.out.find("api\tSend a request to an endpoint of the configured instance\n"), std::string::npos)
        << names.out;
    // The empty last argument is the word being completed, here the value of --output. Only the
    // closing line, a colon and a number, is checked.
    auto files = box.run({"__complete", "api", "GET", "x", "--output", ""});
    EXPECT_TRUE(files.out.ends_with(":1\n")) << files.out;
}

}  // namespace
}  // namespace zem::e2e
