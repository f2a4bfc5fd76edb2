// How a failure ends a run: one failure of every class through the plain run,
// --exit-codes=detailed, --error-format=json and both; work done only in part; the values the
// two flags take; the exit-codes help topic. Without the flags every other table of the suite
// runs as it always did.

#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "cases.hpp"
#include "harness.hpp"
#include "ports.hpp"

namespace zem::e2e {
namespace {

// The search resumes behind the text just put in, so a replacement that itself contains `what` is
// not replaced again and the loop ends. `what` must not be empty: an empty string is found at
// every position and the loop would never finish.
std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Where a row's run finds its host and token.
enum class Setup { stubServer, none, unusableHost, closedPort };

// One failure (or a success, code 0), and how it ends in each mode.
struct Row {
    // The name goes into the failure trace, together with the name of the mode, and is what tells
    // one row from another when an expectation fails inside the shared runner.
    std::string name;
    // The command line without the two run flags: runRow appends those at the end for each mode. A
    // row therefore must not contain a bare "--", which would turn the appended flags into plain
    // arguments.
    std::vector<std::string> args;
    std::vector<Stub> stubs;
    // The status of the other modes is derived from this one: 0 stays 0, and any other code
    // becomes 1, or 0 when `partial` is set. A row with code 4 ends with 4 under detailed codes
    // and with 1 otherwise.
    int code;          // the exit status under --exit-codes=detailed
    // The same text is expected with --exit-codes=detailed alone, since that flag changes the
    // status and not the wording. It includes the final newline, unlike `json`.
    std::string err;   // stderr of the run without the flags: "{url}" the host, "<*>" any text
    // Written without the last newline, which runRow adds; several objects are joined by real
    // newlines. "{url}" and "<*>" work here as in `err`. A newline inside a message has to stay
    // the two characters \n, as JSON writes it.
    std::string json;  // stderr in the JSON format: notice objects, then the error object ("{code}": the status)
    // It decides two things: the status without detailed codes, and whether stdout may hold text.
    // It is also set for uploads of which nothing succeeded, because those end with 0 without
    // detailed codes too.
    bool partial = false;  // the command did part of its work: status 0 without detailed codes
    Setup setup = Setup::stubServer;
    std::vector<std::pair<std::string, std::string>> files = {};  // "{url}" the host
    // Without it a failing row must leave stdout empty. With it the output is not pinned to a
    // text, but it must still be the same in all four modes.
    bool printsBeforeFailing = false;                             // the command prints its results, then fails
    RunOptions run = {};                                          // standard input, environment
    // It runs last before the command, so it can change what the files of the row have become on
    // disk, such as their permissions, which `files` cannot express.
    std::function<void(const Sandbox&)> prepare = {};             // after the files are written
};

// `text` as the inside of a JSON string (the messages hold quotes, no control characters).
std::string jsonText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A command line its handler refuses before any request: the message alone, the usage code.
Row usageRow(std::string name, std::vector<std::string> args, const std::string& message) {
    return {std::move(name),
            std::move(args),
            {},
            2,
            message + "\n",
            R"({"error":")" + jsonText(message) + R"(","exitCode":{code}})"};
}

// `detailed` and `json` state what `flags` ask for, and runRow chooses its expectations by them.
// Nothing derives one from the other, so a new mode must keep them in step by hand.
struct Mode {
    const char* name;
    std::vector<std::string> flags;
    bool detailed;
    bool json;
};

// The plain run has to stay first: runRow takes the output and the request count of the first mode
// as the measure for the others. The last mode also spells the flags as two words, so both ways of
// giving a value are exercised.
const std::vector<Mode> kModes = {
    {"plain", {}, false, false},
    {"detailed", {"--exit-codes=detailed"}, true, false},
    {"json", {"--error-format=json"}, false, true},
    {"both", {"--exit-codes", "detailed", "--error-format", "json"}, true, true},
};

// Runs the command once for each mode and checks status and stderr against the row, then stdout
// and the number of requests against the first run. The checks are EXPECTs, so one failing mode
// does not stop the remaining ones, and the traces tell them apart.
void runRow(const Row& row) {
    SCOPED_TRACE(row.name);
    // An optional and not an empty string, because a first run that prints nothing is a valid
    // measure: later modes must then print nothing as well.
    std::optional<std::string> plainOut;
    std::size_t plainRequests = 0;
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        // Server and sandbox are new for each mode. Replies used up, requests counted or files
        // changed by one run would otherwise reach the next, and the comparison between modes
        // would mean nothing.
        StubServer server;
        for (const auto& stub : row.stubs) server.add(stub);
        Sandbox box;
        // A copy, since two of the setups put another host in its place. Everything below fills
        // "{url}" from this variable, so a row's expected messages name the host the command was
        // really given.
        std::string url = server.url();
        switch (row.setup) {
            case Setup::stubServer: box.configure(server); break;
            case Setup::none: break;
            case Setup::unusableHost:
                // This one is a complete URL, but not an http one. The row that uses it expects 3,
                // the class of a missing configuration, and not 8, the class of a connection that
                // failed: the host is refused before it is contacted.
                url = "ftp://files.example";
                box.writeFile(".zem.yaml", "host: " + url + "\ntoken: secret\n");
                break;
            case Setup::closedPort:
                // The name is the helper function here; the enumerator needs its Setup:: prefix.
                // The token and host are complete, so the run gets past the configuration and
                // fails at the connection, which is what separates code 8 from code 3.
                url = "http://127.0.0.1:" + std::to_string(closedPort());
                box.writeFile(".zem.yaml", "host: " + url + "\ntoken: secret\n");
                break;
        }
        // The files come after the setup so that a row can bring its own .zem.yaml, as the profile
        // rows do, and after the switch because "{url}" in their content needs the final host.
        for (const auto& [name, content] : row.files) box.writeFile(name, fill(content, url));
        if (row.prepare) row.prepare(box);
        // A copy for each mode, so that flags do not pile up from one mode to the next. They go
        // behind the row's own words, which means that even after a bad flag such as --bogus the
        // command must still honour the run flags that follow it.
        auto args = row.args;
        args.insert(args.end(), mode.flags.begin(), mode.flags.end());
        const auto r = box.run(args, row.run);

        // For a row with code 10 and `partial` this gives 10 with detailed codes and 0 without.
        // Code 6 gives 6 and 1, and code 0 gives 0 in both cases. Code 1 is the same in both as
        // well, being the status for a failure that has no class of its own.
        const int status = mode.detailed ? row.code : (row.partial || row.code == 0 ? 0 : 1);
        EXPECT_EQ(r.status, status) << r.err;
        if (mode.json) {
            // "{code}" takes the status expected in this mode and not the row's code, because the
            // object must agree with how the process ends. A partial row with code 10 therefore
            // expects "exitCode":0 in the json mode and "exitCode":10 in the mode with both flags.
            const std::string want = replaceAll(fill(row.json, url), "{code}", std::to_string(status)) + "\n";
            EXPECT_TRUE(matches(want, r.err)) << "want: " << want << "got:  " << r.err;
            // "secret" is the token in the configuration files written above. The pattern alone
            // would not catch a leak, since "<*>" matches whatever stands there. The check is
            // limited to the JSON modes because the plain text may quote the token.
            EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
        } else {
            EXPECT_TRUE(matches(fill(row.err, url), r.err)) << r.err;
        }
        // The flags change how the failure is told, never what is printed or sent.
        const std::string out = replaceAll(r.out, url, "{url}");
        if (!plainOut) {
            plainOut = out;
            plainRequests = server.requests().size();
            // Rows with code 0 are held to this too: a success listed in these tables must put its
            // message on stderr and leave stdout empty.
            if (!row.partial && !row.printsBeforeFailing) {
                EXPECT_EQ(r.out, "");
            }
        } else {
            EXPECT_EQ(out, *plainOut);
            // Only the number is compared, not the requests themselves. It is enough to notice a
            // mode that stops earlier or sends something again.
            EXPECT_EQ(server.requests().size(), plainRequests);
        }
    }
}

// The wildcard stands for the rest of the usage text, so changes in the flag list do not break the
// rows. What is appended after it must still end the output: the framework's errors show the
// message before the usage, with "Error: ", and once more after it.
const std::string kUnitUsage = "Usage:\n  zem unit get <*>";

TEST(ExitCodes, EveryFailureClassInEveryMode) {
    // The type and the ID of an entry select the request: this one leads to PATCH
    // /api/persistent-row/2. The stubs of the upload rows answer exactly these paths, so the two
    // must be changed together.
    const std::string translation = R"([{"versionPersistentId": 2, "type": "row", "name": {"en": "b"}}])";
    // The second entry is a step with ID 3 and goes to /api/persistent-step/3, so each entry can
    // be given its own answer: one refused and one accepted, or two refused for different reasons.
    const std::string twoTranslations = R"([{"versionPersistentId": 2, "type": "row", "name": {"en": "b"}},)"
                                        R"( {"versionPersistentId": 3, "type": "step", "name": {"en": "c"}}])";
    // The object carries method, path, status and body only where a request is to blame. An answer
    // without text has the body "", while a connection that never answered has null for both
    // status and body. The path is shown in the form the command used, so some rows expect a
    // leading slash and others do not. In the publish row the PATCH of version 6 succeeds before
    // the versioning is refused, so its 400 ends as 10 and not as 6.
    const std::vector<Row> rows = {
        {"usage: an unknown flag before the run flags",
         {"unit", "get", "7", "--bogus"},
         {},
         2,
         "Error: unknown flag: --bogus\n" + kUnitUsage + "unknown flag: --bogus\n",
         R"({"error":"unknown flag: --bogus","exitCode":{code}})"},
        {"usage: an argument that is no identifier",
         {"unit", "get", "seven"},
         {},
         2,
         "Cannot parse unit-id\n",
         R"({"error":"Cannot parse unit-id","exitCode":{code}})"},
        {"usage: an output option the command cannot take",
         {"unit", "delete", "7", "--fields=id"},
         {},
         2,
         "Flag --fields does not apply to \"zem unit delete\": it prints no record\n",
         R"({"error":"Flag --fields does not apply to \"zem unit delete\": it prints no record","exitCode":{code}})"},
        {"not configured",
         {"unit", "get", "7"},
         {},
         3,
         kNotConfigured,
         R"({"error":"Not configured. Provide a host and a token or configure zem with `zem login`","exitCode":{code}})",
         false,
         Setup::none},
        {"not configured: an unusable host",
         {"unit", "get", "7"},
         {},
         3,
         "Error parsing Tarvello host: <*>\n",
         R"({"error":"Error parsing Tarvello host: <*>","exitCode":{code}})",
         false,
         Setup::unusableHost},
        {"401",
         {"unit", "get", "7"},
         {reply("GET", "/api/unit/7", 401, "")},
         4,
         "Error running GET api/unit/7: Not authenticated. Maybe token expired or got revoked?\n"
         "Request url: {url}/api/unit/7\n",
         R"({"error":"Error running GET api/unit/7: Not authenticated. Maybe token expired or got revoked?\nRequest url: )"
         R"({url}/api/unit/7","exitCode":{code},"method":"GET","path":"api/unit/7","status":401,"body":""})"},
        {"403",
         {"unit", "delete", "7"},
         {reply("DELETE", "/api/unit/7", 403, "no")},
         4,
         "<*>No permissions for this request. Original error: no\nRequest url: {url}/api/unit/7\n",
         R"({"error":"<*>No permissions for this request. Original error: no\nRequest url: {url}/api/unit/7",)"
         R"("exitCode":{code},"method":"DELETE","path":"/api/unit/7","status":403,"body":"no"})"},
        {"404",
         {"unit", "get", "7"},
         {reply("GET", "/api/unit/7", 404, R"({"message":"gone"})")},
         5,
         "Error running GET api/unit/7: Requested resource not found. Original error: {\"message\":\"gone\"}\n"
         "Request url: {url}/api/unit/7\n",
         R"({"error":"Error running GET api/unit/7: Requested resource not found. Original error: {\"message\":\"gone\"}\n)"
         R"(Request url: {url}/api/unit/7","exitCode":{code},"method":"GET","path":"api/unit/7","status":404,)"
         R"("body":"{\"message\":\"gone\"}"})"},
        {"404 worded by the command itself",
         {"progress", "lock", "--progress-id=5", "--locked"},
         {reply("PATCH", "/api/progress/5/lock", 404, "none")},
         5,
         "Error occurred while locking the progress: Requested resource not found. Original error: none\n"
         "Request url: {url}/api/progress/5/lock\n",
         R"({"error":"Error occurred while locking the progress: Requested resource not found. Original error: none\n)"
         R"(Request url: {url}/api/progress/5/lock","exitCode":{code},"method":"PATCH","path":"api/progress/5/lock",)"
         R"("status":404,"body":"none"})"},
        {"another 4xx",
         {"unit", "create", "--name=x"},
         {reply("POST", "/api/unit", 409, "taken")},
         6,
         "Error creating unit: The server returned the following error: taken\nRequest url: {url}/api/unit\n",
         R"({"error":"Error creating unit: The server returned the following error: taken\nRequest url: {url}/api/unit",)"
         R"("exitCode":{code},"method":"POST","path":"api/unit","status":409,"body":"taken"})"},
        {"5xx",
         {"unit", "get", "7"},
         {reply("GET", "/api/unit/7", 503, "busy")},
         7,
         "Error running GET api/unit/7: The server returned the following error: busy\nRequest url: {url}/api/unit/7\n",
         R"({"error":"Error running GET api/unit/7: The server returned the following error: busy\nRequest url: )"
         R"({url}/api/unit/7","exitCode":{code},"method":"GET","path":"api/unit/7","status":503,"body":"busy"})"},
        {"transport: nobody listens",
         {"unit", "get", "7"},
         {},
         8,
         "Error running GET api/unit/7: Get \"{url}/api/unit/7\": <*>\n",
         R"({"error":"Error running GET api/unit/7: Get \"{url}/api/unit/7\": <*>","exitCode":{code},)"
         R"("method":"GET","path":"api/unit/7","status":null,"body":null})",
         false,
         Setup::closedPort},
        {"local file: the upload is missing",
         {"gimage", "create", "-f", "missing.png"},
         {},
         9,
         "Error creating media: error reading file: open missing.png: no such file or directory\n",
         R"({"error":"Error creating media: error reading file: open missing.png: no such file or directory",)"
         R"("exitCode":{code}})"},
        {"local file: the translations are missing",
         {"translation", "upload", "--filepath=none.json"},
         {},
         9,
         "open none.json: no such file or directory\n",
         R"({"error":"open none.json: no such file or directory","exitCode":{code}})"},
        {"outside the table: a reply that does not decode",
         {"unit", "get", "7"},
         {reply("GET", "/api/unit/7", 200, "oops")},
         1,
         "Error parsing response from server: <*>\n",
         R"({"error":"Error parsing response from server: <*>","exitCode":{code}})"},
        {"partial: the publish after an update is refused",
         {"instruction", "update", "5", "--name=X", "--publish"},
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
        // Partial means some of the work was done: an upload whose every item failed ends with
        // the class of the failures when they are alike (status 0 without detailed codes still).
        {"partial: one translation of two is refused",
         {"translation", "upload", "--filepath=t.json"},
         {reply("PATCH", "/api/persistent-row/2", 409, "locked"), reply("PATCH", "/api/persistent-step/3", 200, "{}")},
         10,
         "",
         R"({"error":"Some translations were not uploaded","exitCode":{code}})",
         true,
         Setup::stubServer,
         {{"t.json", twoTranslations}}},
        {"nothing done: the only translation is refused",
         {"translation", "upload", "--filepath=t.json"},
         {reply("PATCH", "/api/persistent-row/2", 409, "locked")},
         6,
         "",
         R"({"error":"No translation was uploaded","exitCode":{code},"method":"PATCH","path":"api/persistent-row/2",)"
         R"("status":409,"body":"locked"})",
         true,
         Setup::stubServer,
         {{"t.json", translation}}},
        {"nothing done: every translation refused, for different causes",
         {"translation", "upload", "--filepath=t.json"},
         {reply("PATCH", "/api/persistent-row/2", 409, "locked"),
          reply("PATCH", "/api/persistent-step/3", 503, "busy")},
         1,
         "",
         R"({"error":"No translation was uploaded","exitCode":{code}})",
         true,
         Setup::stubServer,
         {{"t.json", twoTranslations}}},
    };
    // The three upload rows show how a class is chosen. With 409 for one entry and 200 for the
    // other the code is 10; with a single 409 it is 6; with 409 and 503 the classes 6 and 7
    // differ, so it is 1.
    for (const auto& row : rows) runRow(row);
}

// Refusals of the command line by the command's own checks have the usage class, as the
// framework's do; the line names the fault, and nothing is sent.
TEST(ExitCodes, HandlersRefuseTheLineAsUsageErrors) {
    // These messages come without the "Error: " prefix and the usage text that the framework adds
    // to its own refusals. Offsets in the JSON message count from 0: in "nope" the n could still
    // begin null, so the o at offset 1 is the first wrong character. The last row is written out
    // because it needs a file; its content is a valid empty list, which leaves the format flag as
    // the thing refused.
    const std::vector<Row> rows = {
        usageRow("a priority out of range", {"order", "create", "X", "--priority", "99"},
                 "Priority must be between 1 and 10"),
        usageRow("no order name", {"order", "create"}, "No name of order specified"),
        usageRow("--token with --token-stdin", {"login", "--host=http://h", "--token=t", "--token-stdin"},
                 "--token and --token-stdin cannot be used together"),
        usageRow("a host that is no URL", {"login", "--host=http://[x", "--token=t"},
                 "could not parse URL. parse \"http://[x\": missing ']' in host"),
        usageRow("an unknown method", {"api", "FOO", "api/unit"},
                 "Unknown method \"FOO\": use GET, POST, PUT, PATCH, DELETE or HEAD"),
        usageRow("a URL for a path", {"api", "GET", "http://elsewhere.example/api"},
                 "\"http://elsewhere.example/api\" is not a path on the configured instance: give the path only, as in "
                 "api/order/5 (the token is sent to the configured host only)"),
        usageRow("a reserved header", {"api", "GET", "api/unit", "--header", "Authorization: x"},
                 "Flag --header cannot set Authorization: zem sets it from the configured token"),
        usageRow("a query without a value", {"api", "GET", "api/unit", "--query", "key"},
                 "Flag --query takes key=value, not \"key\""),
        usageRow("--paginate on a write", {"api", "POST", "api/unit", "--paginate"},
                 "Flag --paginate follows the pages of a GET list; it does not apply to POST"),
        usageRow("--all with --states", {"order", "ls", "--all", "--states=paused"},
                 "Cannot use \"states\" and \"--all or -a\" flags together"),
        usageRow("an order ID of 0", {"order", "add", "instruction", "--order-id=0", "--instruction-id=1"},
                 "Order ID not specified"),
        usageRow("a progress ID of 0", {"order", "remove", "progress", "--order-id=5", "--progress-ids=0"},
                 "Progress IDs must be positive"),
        usageRow("a progress ID out of range",
                 {"order", "remove", "progress", "--order-id=5", "--progress-ids=99999999999"},
                 "Progress ID out of range: 99999999999"),
        usageRow("neither source of a local PDF", {"lpdf", "create", "--instruction-id=1"},
                 "Error, either a 'from-global' or 'file' flag is required"),
        usageRow("an unknown progress state", {"progress", "ls", "--state=bogus"},
                 "State flag could not be parsed: bogus"),
        usageRow(
            "a value search too short", {"progress", "ls", "--value-search=ab"},
            "Submitted flag \"--value-search=ab\" is to short, search string must be at least three characters long."),
        usageRow("an empty reopening note", {"progress", "reopen", "--progress-id=5", "--note="},
                 "Note flag is empty. Provide reason to reopen progress"),
        usageRow("an empty part key", {"gpart", "create", "--key="}, "No key for global part specified"),
        usageRow("schema of an unknown command", {"schema", "bogus"}, "Unknown command \"bogus\" for \"zem\""),
        usageRow("schema of a group", {"schema", "order"},
                 "\"zem order\" is a group of commands; name one of its commands"),
        usageRow("no classifier entry ID", {"classifier-entry", "update", "0", "--data={}"},
                 "No classifier-entry-id for classifier entry specified"),
        usageRow("no classifier ID", {"classifier-entry", "create", "--data={}"},
                 "No classifier-id for classifier entry specified"),
        usageRow("no entry data", {"classifier-entry", "create", "--classifier-id=1"},
                 "No data for classifier entry specified"),
        usageRow("entry data that is no object", {"classifier-entry", "create", "--classifier-id=1", "--data=[1]"},
                 "cannot decode a list into value of type map"),
        usageRow("entry data that is no JSON", {"classifier-entry", "create", "--classifier-id=1", "--data=nope"},
                 "invalid JSON: unexpected 'o' at offset 1"),
        usageRow("an interaction type that cannot be created",
                 {"interaction", "create", "--type=foo", "--key=k", "--lang=en", "--row-id=1"},
                 "Only 'confirm' and 'number' interaction can be created at the moment"),
        usageRow("a nominal value on a confirmation",
                 {"interaction", "create", "--type=confirm", "--key=k", "--lang=en", "--row-id=1", "--nominal-value=3"},
                 "Cannot use --nominal-value or --show-nominal-value flag with confirm type"),
        usageRow("a step type that cannot be created",
                 {"step", "create", "--type=bogus", "--lang=en", "--name=n", "--instruction-id=1"},
                 "Currently 'tutorial' and 'default' steps can be created"),
        usageRow("a task page size that is no number", {"task", "ls", "--page-size=x"},
                 "Flag page-size is not a valid integer: x"),
        usageRow("a negative task page", {"task", "ls", "--page-index=-1"}, "Flag page-index must be positive integer"),
        usageRow("a negative group ID", {"group", "archive", "--group-ids=-1"}, "Group IDs must be positive"),
        usageRow("a negative user ID", {"group", "add", "--group-id=1", "--user-ids=-1"}, "User IDs must be positive"),
        usageRow("both kinds of nested instruction",
                 {"instruction", "add", "instruction", "--instruction-id=1", "--position=0"},
                 "Use either --child-instruction-ids or --child-base-instruction-ids"),
        usageRow(
            "a nested instruction ID out of range",
            {"instruction", "add", "instruction", "--instruction-id=1", "--position=0", "--child-instruction-ids=-1"},
            "Child instruction ID out of range: -1"),
        usageRow("a locale code that climbs out of its segment",
                 {"instruction", "add", "language", "--instruction-id=1", "--locale-code=.."},
                 "Invalid locale code: \"..\""),
        Row{"a translation file format other than a JSON list",
            {"translation", "upload", "--filepath=t.json", "--format=csv"},
            {},
            2,
            "File Format must be json array\n",
            R"({"error":"File Format must be json array","exitCode":{code}})",
            false,
            Setup::stubServer,
            {{"t.json", "[]"}}},
    };
    for (const auto& row : rows) runRow(row);
}

// ping --all-profiles fails when any profile failed; under detailed codes it takes the class of
// the failures when they are alike, and 1 when they differ.
TEST(ExitCodes, EveryProfileFailingAlike) {
    // Two profiles with the same host and token, so a run sends two requests to the one server and
    // each row that uses this file supplies two replies. runRow fills in the host when it writes
    // the file.
    const std::string profiles =
        "profiles:\n  a:\n    host: {url}\n    token: secret\n  b:\n    host: {url}\n"
        "    token: secret\n";
    // Two answers of 403 share class 4, so the code is 4 and the object describes a failed
    // request. With 403 and 503 the classes are 4 and 7, the code falls back to 1, and the object
    // names no request because none stands for both. The third row brings no file of its own and
    // fails before it prints results, so it leaves the last field false and stdout must be empty.
    const std::vector<Row> rows = {
        {"every profile refuses the token",
         {"ping", "--all-profiles"},
         {reply("GET", "/api", 403, "no"), reply("GET", "/api", 403, "no")},
         4,
         "Error pinging profiles: a, b\n",
         R"({"error":"Error pinging profiles: a, b","exitCode":{code},"method":"GET","path":"api","status":403,)"
         R"("body":"no"})",
         false,
         Setup::stubServer,
         {{".zem.yaml", profiles}},
         true},
        {"the profiles fail differently",
         {"ping", "--all-profiles"},
         {reply("GET", "/api", 403, "no"), reply("GET", "/api", 503, "busy")},
         1,
         "Error pinging profiles: a, b\n",
         R"({"error":"Error pinging profiles: a, b","exitCode":{code}})",
         false,
         Setup::stubServer,
         {{".zem.yaml", profiles}},
         true},
        {"a file without profiles",
         {"ping", "--all-profiles"},
         {},
         3,
         "No profiles in <*>.zem.yaml\n",
         R"({"error":"No profiles in <*>.zem.yaml","exitCode":{code}})"},
    };
    for (const auto& row : rows) runRow(row);
}

// In the JSON format every line on stderr is one JSON object: each notice a run writes (the
// framework's, the configuration search's, the commands', the retry lines, the request log) is
// {"notice": text}, before the error object of a failure; a success writes its notices alone.
TEST(ExitCodes, NoticesAreJsonLinesInTheJsonFormat) {
    // No newline at the end, because the rows put notices in front of this text and close the line
    // themselves.
    const std::string notFound =
        "Error running GET api/unit/7: Requested resource not found. Original error: none\n"
        "Request url: {url}/api/unit/7";
    // The same message as above inside a JSON object. In these raw strings \n is a backslash and
    // an n, as it must appear on stderr, whereas the newline between two objects is added outside
    // the raw strings.
    const std::string notFoundObject = R"({"error":"Error running GET api/unit/7: Requested resource not found. )"
                                       R"(Original error: none\nRequest url: {url}/api/unit/7","exitCode":{code},)"
                                       R"("method":"GET","path":"api/unit/7","status":404,"body":"none"})";
    // Several rows end in this same 404, so what differs between them is the notice that comes
    // before it.
    const Stub unitGone = reply("GET", "/api/unit/7", 404, "none");
    const std::string waiting = "Waiting for PDF generation to finish (timeout 100 sec.)";
    const std::string pipe = "standard input is a pipe and was not read; pass --body-file - to send it";
    const std::string deprecated = "Flag --all has been deprecated, please use --archived=include instead";
    // The request-log row uses the delimiter j because its text contains a closing parenthesis
    // followed by a quote, which would end an ordinary raw string. --retry=1 means two attempts:
    // the 503 is tried again and the 404 is final, hence code 5. In the report row the 404 ends
    // the wait at once, so the test does not sit out the 100 seconds. The chmod is needed because
    // a umask may strip the write bits when a file is created; its ASSERT leaves only the lambda,
    // and the row still runs.
    const std::vector<Row> rows = {
        {.name = "a deprecated flag",
         .args = {"classifier", "ls", "--all", "--archived=x"},
         .code = 2,
         .err = deprecated + "\nUse either --all or --archived flag\n",
         .json = R"({"notice":")" + deprecated + "\"}\n" +
                 R"({"error":"Use either --all or --archived flag","exitCode":{code}})"},
        {.name = "a configuration file passed over",
         .args = {"unit", "get", "7"},
         .stubs = {unitGone},
         .code = 5,
         .err = "Ignoring config file <*>/.zem.json: it is writable by group or others\n" + notFound + "\n",
         .json = R"({"notice":"Ignoring config file <*>/.zem.json: it is writable by group or others"})"
                 "\n" +
                 notFoundObject,
         .files = {{".zem.json", "{}"}},
         .prepare = [](const Sandbox& box) { ASSERT_EQ(::chmod((box.cwd() / ".zem.json").c_str(), 0666), 0); }},
        {.name = "a pipe that was not read",
         .args = {"unit", "create", "--name=x"},
         .stubs = {reply("POST", "/api/unit", 409, "taken")},
         .code = 6,
         .err = pipe +
                "\nError creating unit: The server returned the following error: taken\nRequest url: {url}/api/unit\n",
         .json = R"({"notice":")" + pipe + "\"}\n" +
                 R"({"error":"Error creating unit: The server returned the following error: taken\nRequest url: )"
                 R"({url}/api/unit","exitCode":{code},"method":"POST","path":"api/unit","status":409,"body":"taken"})",
         .run = {.stdinKind = StdinKind::pipe}},
        {.name = "the wait for a report",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
         .stubs = {reply("POST", "/api/progress/42/generate-pdf", 201, "{}"),
                   reply("GET", "/api/progress/42", 404, "none")},
         .code = 5,
         .err =
             waiting + "\n<*>Requested resource not found. Original error: none\nRequest url: {url}/api/progress/42\n",
         .json =
             R"({"notice":")" + waiting + "\"}\n" +
             R"({"error":"<*>Requested resource not found. Original error: none\nRequest url: {url}/api/progress/42",)"
             R"("exitCode":{code},"method":"GET","path":"api/progress/42","status":404,"body":"none"})"},
        {.name = "a retry",
         .args = {"unit", "get", "7", "--retry=1"},
         .stubs = {reply("GET", "/api/unit/7", 503, "busy"), unitGone},
         .code = 5,
         .err = "Retrying GET api/unit/7 (attempt 2 of 2) in <*>: the server answered 503\n" + notFound + "\n",
         .json = R"({"notice":"Retrying GET api/unit/7 (attempt 2 of 2) in <*>: the server answered 503"})"
                 "\n" +
                 notFoundObject},
        {.name = "the request log",
         .args = {"unit", "get", "7"},
         .stubs = {unitGone},
         .code = 5,
         .err = "--> GET {url}/api/unit/7\n<-- 404 {url}/api/unit/7 (<*>)\n" + notFound + "\n",
         .json = R"({"notice":"--> GET {url}/api/unit/7"})"
                 "\n"
                 R"j({"notice":"<-- 404 {url}/api/unit/7 (<*>)"})j"
                 "\n" +
                 notFoundObject,
         .run = {.env = {{"DEBUG", "true"}}}},
        {.name = "a success with its note",
         .args = {"group", "delete", "--group-ids=3"},
         .stubs = {reply("DELETE", "/api/groups/", 200, "")},
         .code = 0,
         .err = "Successfully deleted groups\n",
         .json = R"({"notice":"Successfully deleted groups"})"},
    };
    // For the success row the status is 0 in all four modes, and its "{code}" step changes nothing
    // because a notice carries no exit code.
    for (const auto& row : rows) runRow(row);
}

// The token never reaches an error object, wherever the failure quotes it: a query value the
// line gave, or a server that echoes it. (The plain line keeps the message as it always was.)
TEST(ExitCodes, TheErrorObjectNeverShowsTheToken) {
    // The text pattern demands that the token does appear, which proves that the run really had
    // something to hide; the JSON pattern demands *** in both the message and the body. The path
    // in the object is given without the query, so the value cannot come back through it. A 400
    // belongs to the other 4xx answers, hence code 6.
    const Row row{"token in the query and in the reply",
                  {"api", "GET", "api/unit", "--query", "key=secret"},
                  {reply("GET", "/api/unit", 400, "no unit for key secret")},
                  6,
                  "<*>secret<*>",
                  R"({"error":"<*>key=***<*>","exitCode":{code},"method":"GET","path":"api/unit","status":400,)"
                  R"("body":"no unit for key ***"})"};
    runRow(row);
}

// A server may echo the token in any form it writes text in; the error object hides each
// whole occurrence, and a short token leaves the words it is part of alone.
TEST(ExitCodes, TheErrorObjectHidesEveryFormOfTheToken) {
    struct Case {
        const char* name;
        std::string tokenYaml;  // the token as the configuration file writes it
        std::string reply;      // the server's answer to GET api/unit/7 (status 400)
        std::string shown;      // the answer as the error object writes it
    };
    const Case cases[] = {
        {"JSON-escaped slash", "abc/def+ghi=", R"({"detail":"token abc\/def+ghi= refused"})",
         R"({\"detail\":\"token *** refused\"})"},
        {"\\u escapes", "abc/def+ghi=", R"(["abc\u002fdef\u002bghi\u003d"])", R"([\"***\"])"},
        {"percent-encoded", "abc/def+ghi=", "see /api/unit/7?access_token=abc%2Fdef%2Bghi%3D&x=1",
         "see /api/unit/7?access_token=***&x=1"},
        {"holding a quote and a backslash", R"('p"q\r')", R"({"echo":"p\"q\\r"} and p"q\r)",
         R"({\"echo\":\"***\"} and ***)"},
        {"one letter", "a", "a bad token: a", "*** bad token: ***"},
    };
    // runRow does not fit here, because it takes the token from the setup and looks for one fixed
    // word, while each of these cases has a token of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubServer server;
        server.reply("GET", "/api/unit/7", 400, c.reply);
        Sandbox box;
        // The token is inserted as raw YAML, so a case must bring whatever quoting its characters
        // need.
        box.writeFile(".zem.yaml", "host: " + server.url() + "\ntoken: " + c.tokenYaml + "\n");
        const auto r = box.run({"unit", "get", "7", "--error-format=json"});
        // Only the error format is set, so a 400 ends with the general 1 and not with 6; the
        // exitCode inside the object below has to say the same.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // An exact comparison and not a pattern, so that no leftover piece of a token can hide
        // behind a wildcard. The reply appears twice, in the message and in "body", and both
        // places must be masked alike.
        EXPECT_EQ(r.err, R"({"error":"Error running GET api/unit/7: The server returned the following error: )" + c.shown +
                             R"(\nRequest url: )" + server.url() +
                             R"(/api/unit/7","exitCode":1,"method":"GET","path":"api/unit/7","status":400,"body":")" +
                             c.shown + "\"}\n");
        server.verify();
    }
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
    // When --error-format is wrong, detailed codes are already in force and give 2, but the
    // message stays text, as no usable format was given. When --exit-codes is wrong after a valid
    // --error-format=json, the object is still used and reports 1. In the last case both words
    // behind "--" count as arguments, so there are two where one is allowed, and the status is 1
    // because detailed codes were never switched on.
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
        // The sandbox is fully configured, so a refusal cannot be mistaken for a missing host or
        // token, and the empty request list at the end shows that the line was rejected before a
        // usable server was contacted.
        box.configure(server);
        const auto r = box.run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(matches(c.err, r.err)) << r.err;
        EXPECT_TRUE(server.requests().empty());
    }

    // Both runs share one server and one sandbox, so their output can be compared directly,
    // without replacing the host. That is why the same reply is registered twice, once for each
    // run.
    StubServer server;
    server.reply("GET", "/api/unit/7", 200, R"({"id":7,"name":"kg"})");
    server.reply("GET", "/api/unit/7", 200, R"({"id":7,"name":"kg"})");
    Sandbox box;
    box.configure(server);
    const auto without = box.run({"unit", "get", "7"});
    const auto with = box.run({"unit", "get", "7", "--exit-codes=detailed", "--error-format=json"});
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(with.status, 0) << with.err;
    // A success without notices must leave stderr completely empty in the JSON format, with no
    // object that merely reports status 0. A script can then take every line it finds there as a
    // message.
    EXPECT_EQ(with.err, "");
    EXPECT_EQ(with.out, without.out);
}

// The help topic shows the table scripts rely on, and says what stays plain text.
TEST(ExitCodes, HelpTopic) {
    // The sandbox is left without host and token on purpose: a user must be able to read this
    // topic before zem is configured.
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
    // Only these fragments are required, so the sentences around them can be reworded freely. They
    // cover the flags, the fields of the error object, the form of a notice and the special cases.
    // The fragment is printed on failure to show which one is gone.
    for (const char* part :
         {"--exit-codes=detailed", "--error-format=json", "\"error\"", "\"exitCode\"", "\"method\"", "\"path\"",
          "\"status\"", "\"body\"", "64 KiB", "written as ***", "{\"notice\":\"text\"}", "a retry line of --retry",
          "Partial means some of the work was done", "ping --all-profiles"}) {
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
    // The run flags' help points to it.
    const auto help = box.run({"unit", "get", "--help"});
    // The flags are looked for in the help of an ordinary command, where someone would meet them
    // without knowing the topic. The word "string" belongs to the expected text: it shows that
    // each flag takes a value.
    EXPECT_NE(help.out.find("--exit-codes string"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--error-format string"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace zem::e2e
