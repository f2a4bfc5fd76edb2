// How a failure ends a run: one failure of every class through the plain run,
// --exit-codes=detailed, --error-format=json and both; work done only in part; the values the
// two flags take; the exit-codes help topic. Without the flags every other table of the suite
// runs as it always did.

#include <gtest/gtest.h>

#include "cases.hpp"
#include "harness.hpp"
#include "ports.hpp"

namespace zem::e2e {
namespace {

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Where a row's run finds its host and token.
enum class Setup { stubServer, none, unusableHost, closedPort };

// One failure, and how it ends in each mode.
struct Row {
    std::string name;
    std::vector<std::string> args;
    std::vector<Stub> stubs;
    int code;          // the exit status under --exit-codes=detailed
    std::string err;   // stderr of the run without the flags: "{url}" the host, "<*>" any text
    std::string json;  // the error object: "{code}" the run's exit status
    bool partial = false;  // the command did part of its work: status 0 without detailed codes
    Setup setup = Setup::stubServer;
    std::vector<std::pair<std::string, std::string>> files = {};
};

struct Mode {
    const char* name;
    std::vector<std::string> flags;
    bool detailed;
    bool json;
};

const std::vector<Mode> kModes = {
    {"plain", {}, false, false},
    {"detailed", {"--exit-codes=detailed"}, true, false},
    {"json", {"--error-format=json"}, false, true},
    {"both", {"--exit-codes", "detailed", "--error-format", "json"}, true, true},
};

void runRow(const Row& row) {
    SCOPED_TRACE(row.name);
    std::optional<std::string> plainOut;
    std::size_t plainRequests = 0;
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        StubServer server;
        for (const auto& stub : row.stubs) server.add(stub);
        Sandbox box;
        std::string url = server.url();
        switch (row.setup) {
            case Setup::stubServer: box.configure(server); break;
            case Setup::none: break;
            case Setup::unusableHost:
                url = "ftp://files.example";
                box.writeFile(".zem.yaml", "host: " + url + "\ntoken: secret\n");
                break;
            case Setup::closedPort:
                url = "http://127.0.0.1:" + std::to_string(closedPort());
                box.writeFile(".zem.yaml", "host: " + url + "\ntoken: secret\n");
                break;
        }
        for (const auto& [name, content] : row.files) box.writeFile(name, content);
        auto args = row.args;
        args.insert(args.end(), mode.flags.begin(), mode.flags.end());
        const auto r = box.run(args);

        const int status = mode.detailed ? row.code : (row.partial ? 0 : 1);
        EXPECT_EQ(r.status, status) << r.err;
        if (mode.json) {
            const std::string want = replaceAll(fill(row.json, url), "{code}", std::to_string(status)) + "\n";
            EXPECT_TRUE(matches(want, r.err)) << "want: " << want << "got:  " << r.err;
            EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
        } else {
            EXPECT_TRUE(matches(fill(row.err, url), r.err)) << r.err;
        }
        // The flags change how the failure is told, never what is printed or sent.
        const std::string out = replaceAll(r.out, url, "{url}");
        if (!plainOut) {
            plainOut = out;
            plainRequests = server.requests().size();
            if (!row.partial) EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(out, *plainOut);
            EXPECT_EQ(server.requests().size(), plainRequests);
        }
    }
}

const std::string kUnitUsage = "Usage:\n  zem unit get <*>";

TEST(ExitCodes, EveryFailureClassInEveryMode) {
    const std::string translation = R"([{"versionPersistentId": 2, "type": "row", "name": {"en": "b"}}])";
    const std::vector<Row> rows = {
        {"usage: an unknown flag before the run flags", {"unit", "get", "7", "--bogus"}, {}, 2,
         "Error: unknown flag: --bogus\n" + kUnitUsage + "unknown flag: --bogus\n",
         R"({"error":"unknown flag: --bogus","exitCode":{code}})"},
        {"usage: an argument that is no identifier", {"unit", "get", "seven"}, {}, 2,
         "Cannot parse unit-id\n", R"({"error":"Cannot parse unit-id","exitCode":{code}})"},
        {"usage: an output option the command cannot take", {"unit", "delete", "7", "--fields=id"}, {}, 2,
         "Flag --fields does not apply to \"zem unit delete\": it prints no record\n",
         R"({"error":"Flag --fields does not apply to \"zem unit delete\": it prints no record","exitCode":{code}})"},
        {"not configured", {"unit", "get", "7"}, {}, 3, kNotConfigured,
         R"({"error":"Not configured. Provide a host and a token or configure zem with `zem login`","exitCode":{code}})",
         false, Setup::none},
        {"not configured: an unusable host", {"unit", "get", "7"}, {}, 3,
         "Error parsing Tarvello host: <*>\n", R"({"error":"Error parsing Tarvello host: <*>","exitCode":{code}})",
         false, Setup::unusableHost},
        {"401", {"unit", "get", "7"}, {reply("GET", "/api/unit/7", 401, "")}, 4,
         "Error running GET api/unit/7: Not authenticated. Maybe token expired or got revoked?\n"
         "Request url: {url}/api/unit/7\n",
         R"({"error":"Error running GET api/unit/7: Not authenticated. Maybe token expired or got revoked?\nRequest url: )"
         R"({url}/api/unit/7","exitCode":{code},"method":"GET","path":"api/unit/7","status":401,"body":""})"},
        {"403", {"unit", "delete", "7"}, {reply("DELETE", "/api/unit/7", 403, "no")}, 4,
         "<*>No permissions for this request. Original error: no\nRequest url: {url}/api/unit/7\n",
         R"({"error":"<*>No permissions for this request. Original error: no\nRequest url: {url}/api/unit/7",)"
         R"("exitCode":{code},"method":"DELETE","path":"/api/unit/7","status":403,"body":"no"})"},
        {"404", {"unit", "get", "7"}, {reply("GET", "/api/unit/7", 404, R"({"message":"gone"})")}, 5,
         "Error running GET api/unit/7: Requested resource not found. Original error: {\"message\":\"gone\"}\n"
         "Request url: {url}/api/unit/7\n",
         R"({"error":"Error running GET api/unit/7: Requested resource not found. Original error: {\"message\":\"gone\"}\n)"
         R"(Request url: {url}/api/unit/7","exitCode":{code},"method":"GET","path":"api/unit/7","status":404,)"
         R"("body":"{\"message\":\"gone\"}"})"},
        {"404 worded by the command itself", {"progress", "lock", "--progress-id=5", "--locked"},
         {reply("PATCH", "/api/progress/5/lock", 404, "none")}, 5,
         "Error occurred while locking the progress: Requested resource not found. Original error: none\n"
         "Request url: {url}/api/progress/5/lock\n",
         R"({"error":"Error occurred while locking the progress: Requested resource not found. Original error: none\n)"
         R"(Request url: {url}/api/progress/5/lock","exitCode":{code},"method":"PATCH","path":"api/progress/5/lock",)"
         R"("status":404,"body":"none"})"},
        {"another 4xx", {"unit", "create", "--name=x"}, {reply("POST", "/api/unit", 409, "taken")}, 6,
         "Error creating unit: The server returned the following error: taken\nRequest url: {url}/api/unit\n",
         R"({"error":"Error creating unit: The server returned the following error: taken\nRequest url: {url}/api/unit",)"
         R"("exitCode":{code},"method":"POST","path":"api/unit","status":409,"body":"taken"})"},
        {"5xx", {"unit", "get", "7"}, {reply("GET", "/api/unit/7", 503, "busy")}, 7,
         "Error running GET api/unit/7: The server returned the following error: busy\nRequest url: {url}/api/unit/7\n",
         R"({"error":"Error running GET api/unit/7: The server returned the following error: busy\nRequest url: )"
         R"({url}/api/unit/7","exitCode":{code},"method":"GET","path":"api/unit/7","status":503,"body":"busy"})"},
        {"transport: nobody listens", {"unit", "get", "7"}, {}, 8,
         "Error running GET api/unit/7: Get \"{url}/api/unit/7\": <*>\n",
         R"({"error":"Error running GET api/unit/7: Get \"{url}/api/unit/7\": <*>","exitCode":{code},)"
         R"("method":"GET","path":"api/unit/7","status":null,"body":null})",
         false, Setup::closedPort},
        {"local file: the upload is missing", {"gimage", "create", "-f", "missing.png"}, {}, 9,
         "Error creating media: error reading file: open missing.png: no such file or directory\n",
         R"({"error":"Error creating media: error reading file: open missing.png: no such file or directory",)"
         R"("exitCode":{code}})"},
        {"local file: the translations are missing", {"translation", "upload", "--filepath=none.json"}, {}, 9,
         "open none.json: no such file or directory\n",
         R"({"error":"open none.json: no such file or directory","exitCode":{code}})"},
        {"outside the table: a reply that does not decode", {"unit", "get", "7"},
         {reply("GET", "/api/unit/7", 200, "oops")}, 1, "Error parsing response from server: <*>\n",
         R"({"error":"Error parsing response from server: <*>","exitCode":{code}})"},
        {"partial: the publish after an update is refused", {"instruction", "update", "5", "--name=X", "--publish"},
         {Stub{.method = "GET", .path = "/api/instruction/5/history", .body = R"([{"id":6,"state":"in-edit"}])"},
          reply("PATCH", "/api/instruction/6", 200, R"({"id":6,"state":"in-edit"})"),
          reply("POST", "/api/instruction/6/versioning", 400, "nothing changed")},
         10,
         "Error while publishing instruction: The server returned the following error: nothing changed\n"
         "Request url: {url}/api/instruction/6/versioning\n",
         R"({"error":"Error while publishing instruction: The server returned the following error: nothing changed\n)"
         R"(Request url: {url}/api/instruction/6/versioning","exitCode":{code},"method":"POST",)"
         R"("path":"api/instruction/6/versioning","status":400,"body":"nothing changed"})",
         true},
        {"partial: a translation is refused", {"translation", "upload", "--filepath=t.json"},
         {reply("PATCH", "/api/persistent-row/2", 409, "locked")}, 10, "",
         R"({"error":"Some translations were not uploaded","exitCode":{code}})", true, Setup::stubServer,
         {{"t.json", translation}}},
    };
    for (const auto& row : rows) runRow(row);
}

// The token never reaches an error object, wherever the failure quotes it: a query value the
// line gave, or a server that echoes it. (The plain line keeps the message as it always was.)
TEST(ExitCodes, TheErrorObjectNeverShowsTheToken) {
    const Row row{"token in the query and in the reply",
                  {"api", "GET", "api/unit", "--query", "key=secret"},
                  {reply("GET", "/api/unit", 400, "no unit for key secret")},
                  6,
                  "<*>secret<*>",
                  R"({"error":"<*>key=***<*>","exitCode":{code},"method":"GET","path":"api/unit","status":400,)"
                  R"("body":"no unit for key ***"})"};
    runRow(row);
}

// The two flags take their own values only; a wrong one is refused like every bad flag value
// (with 1 when --exit-codes itself is wrong: its mode is unknown), and a run that succeeds
// prints exactly what it prints without them.
TEST(ExitCodes, FlagValues) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"unit", "get", "7", "--exit-codes=loud"}, 1,
         "Error: invalid argument \"loud\" for \"--exit-codes\" flag: use plain or detailed\n" + kUnitUsage +
             "invalid argument \"loud\" for \"--exit-codes\" flag: use plain or detailed\n"},
        {{"unit", "get", "7", "--exit-codes=detailed", "--error-format", "xml"}, 2,
         "Error: invalid argument \"xml\" for \"--error-format\" flag: use text or json\n" + kUnitUsage +
             "invalid argument \"xml\" for \"--error-format\" flag: use text or json\n"},
        {{"unit", "get", "7", "--error-format=json", "--exit-codes=loud"}, 1,
         R"({"error":"invalid argument \"loud\" for \"--exit-codes\" flag: use plain or detailed","exitCode":1})" "\n"},
        // After "--" a word is an argument: these are no flags, and the argument rule refuses them.
        {{"unit", "get", "--", "7", "--exit-codes=detailed"}, 1,
         "Error: accepts at most 1 arg(s), received 2\n" + kUnitUsage + "accepts at most 1 arg(s), received 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        StubServer server;
        Sandbox box;
        box.configure(server);
        const auto r = box.run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(matches(c.err, r.err)) << r.err;
        EXPECT_TRUE(server.requests().empty());
    }

    StubServer server;
    server.reply("GET", "/api/unit/7", 200, R"({"id":7,"name":"kg"})");
    server.reply("GET", "/api/unit/7", 200, R"({"id":7,"name":"kg"})");
    Sandbox box;
    box.configure(server);
    const auto without = box.run({"unit", "get", "7"});
    const auto with = box.run({"unit", "get", "7", "--exit-codes=detailed", "--error-format=json"});
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.err, "");
    EXPECT_EQ(with.out, without.out);
}

// The help topic shows the table scripts rely on, and says what stays plain text.
TEST(ExitCodes, HelpTopic) {
    Sandbox box;
    const auto r = box.run({"help", "exit-codes"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("Exit statuses for scripts\n\n")) << r.out;
    // clang-format off
    const std::string table =
        "\n"
        "  2   usage error: unknown command or flag, bad value or argument, missing value\n"
        "  3   not configured: no host or token, an unusable host, an unknown profile\n"
        "  4   the server refused the token or the permission (401, 403)\n"
        "  5   the server did not find the resource (404)\n"
        "  6   the server refused the request (another 4xx)\n"
        "  7   the server failed (5xx)\n"
        "  8   no answer: connection, TLS or transfer failure, or time-out\n"
        "  9   a local file could not be read or written\n"
        "  10  partial success: some of the work was done, some refused\n"
        "\n";
    // clang-format on
    EXPECT_NE(r.out.find(table), std::string::npos) << r.out;
    for (const char* part : {"--exit-codes=detailed", "--error-format=json", "\"error\"", "\"exitCode\"", "\"method\"",
                             "\"path\"", "\"status\"", "\"body\"", "64 KiB", "written as ***",
                             "The retry lines of --retry"}) {
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
    // The run flags' help points to it.
    const auto help = box.run({"unit", "get", "--help"});
    EXPECT_NE(help.out.find("--exit-codes string"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--error-format string"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace zem::e2e
