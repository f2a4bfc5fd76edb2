// The run flags of unattended runs: --timeout (and ZEM_TIMEOUT) in place of the request
// budgets, --retry (ZEM_RETRY) and --retry-max-time, and where help lists them.

#include <gtest/gtest.h>

#include <regex>

#include "cases.hpp"
#include "fault_server.hpp"
#include "harness.hpp"
#include "ports.hpp"

namespace zem::e2e {
namespace {

using namespace std::chrono_literals;

// A silent server ends a run only at the budget: the run's own time-out replaces the 60 s of
// a request and the 600 s of a media upload, from the flag or from the environment (the flag
// wins).
TEST(RunTimeout, EndsASilentExchangeAtTheGivenBudget) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string prefix;
        std::chrono::milliseconds budget;
    };
    const std::string list = "Error running GET api/groups: Get \"{url}/api/groups?pageIndex=0&pageSize=100\": ";
    const std::vector<Row> rows = {
        {"flag", {"group", "ls", "--timeout=1s"}, {}, list, 1s},
        {"flagSeparateValue", {"group", "ls", "--timeout", "1500ms"}, {}, list, 1500ms},
        {"environment", {"group", "ls"}, {{"ZEM_TIMEOUT", "1s"}}, list, 1s},
        {"flagOverEnvironment", {"group", "ls", "--timeout=1s"}, {{"ZEM_TIMEOUT", "1h"}}, list, 1s},
        {"mediaUpload", {"gimage", "create", "-f", "big.bin", "--timeout=1s"}, {},
         "Error creating media: Post \"{url}/api/global-image\": ", 1s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FaultServer server(Fault::silent, "{}");
        const FaultCommand command{row.name, row.args, "{}", row.prefix, ""};
        const auto outcome = runFaultCell(server, command, row.env);
        expectFatalCell(outcome, command, server.url());
        EXPECT_NE(outcome.run.err.find("timed out"), std::string::npos) << outcome.run.err;
        EXPECT_GE(outcome.run.elapsed, row.budget - 100ms);
        EXPECT_LT(outcome.run.elapsed, row.budget + 2s);
    }
}

// An answer inside the given budget prints exactly what it prints without the flag.
TEST(RunTimeout, AnswerWithinTheBudgetPrintsAsWithout) {
    FaultServer server(Fault::delayedAnswer, R"({"pageIndex":0,"pageSize":100,"items":[{"id":3,"name":"g"}]})",
                       "application/json", 300ms);
    const FaultCommand plain{"plain", {"group", "ls"}, "", "", ""};
    const FaultCommand timed{"timed", {"group", "ls", "--timeout=5s"}, "", "", ""};
    const auto without = runFaultCell(server, plain, {});
    const auto with = runFaultCell(server, timed, {});
    EXPECT_EQ(without.run.status, 0) << without.run.err;
    EXPECT_EQ(with.run.status, 0) << with.run.err;
    EXPECT_EQ(with.run.err, "");
    EXPECT_EQ(with.run.out, without.run.out);
    EXPECT_NE(with.run.out.find("\"name\": \"g\""), std::string::npos) << with.run.out;
}

// A value that is no duration or count is refused before any request, naming the flag or
// variable.
TEST(RunFlags, BadValueIsRefusedBeforeAnyRequest) {
    const std::string form = "use a number and a unit (ms, s, m or h), such as 30s, 2m or 1h";
    const std::string count = "use a whole number from 0 to 100";
    struct Row {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string lastLine;
        bool usage;  // a flag's value is refused with the command's usage, as every bad flag value
    };
    const std::vector<Row> rows = {
        {{"group", "ls", "--timeout=30"}, {}, "invalid argument \"30\" for \"--timeout\" flag: " + form, true},
        {{"group", "ls", "--timeout", "soon"}, {}, "invalid argument \"soon\" for \"--timeout\" flag: " + form, true},
        {{"group", "ls", "--timeout=0s"}, {}, "invalid argument \"0s\" for \"--timeout\" flag: must be at least 1ms", true},
        {{"group", "ls", "--timeout=-1s"}, {}, "invalid argument \"-1s\" for \"--timeout\" flag: " + form, true},
        {{"group", "ls"}, {{"ZEM_TIMEOUT", "5x"}}, "invalid ZEM_TIMEOUT \"5x\": " + form, false},
        {{"group", "ls"}, {{"ZEM_TIMEOUT", "0ms"}}, "invalid ZEM_TIMEOUT \"0ms\": must be at least 1ms", false},
        {{"group", "ls", "--retry=-1"}, {}, "invalid argument \"-1\" for \"--retry\" flag: " + count, true},
        {{"group", "ls", "--retry", "many"}, {}, "invalid argument \"many\" for \"--retry\" flag: " + count, true},
        {{"group", "ls", "--retry=101"}, {}, "invalid argument \"101\" for \"--retry\" flag: " + count, true},
        {{"group", "ls", "--retry-max-time=2"}, {}, "invalid argument \"2\" for \"--retry-max-time\" flag: " + form, true},
        {{"group", "ls"}, {{"ZEM_RETRY", "3x"}}, "invalid ZEM_RETRY \"3x\": " + count, false},
        {{"group", "ls"}, {{"ZEM_RETRY", "-2"}}, "invalid ZEM_RETRY \"-2\": " + count, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lastLine);
        StubServer server;
        Sandbox box;
        box.configure(server);
        RunOptions options;
        options.env = row.env;
        auto r = box.run(row.args, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.ends_with("\n" + row.lastLine + "\n") || r.err == row.lastLine + "\n") << r.err;
        if (row.usage) {
            EXPECT_TRUE(r.err.starts_with("Error: " + row.lastLine + "\nUsage:\n  zem group ls [flags]\n")) << r.err;
        } else {
            EXPECT_EQ(r.err, row.lastLine + "\n");
        }
        EXPECT_TRUE(server.requests().empty());
    }
}

// Help lists the run flags under their own heading on commands that send requests, and not
// on groups or on the framework's own commands; a bad ZEM_TIMEOUT does not stop those.
TEST(RunTimeout, HelpListsRunFlagsOnCommandsThatSend) {
    Sandbox box;
    const std::string section =
        "\n\nRun Flags:\n"
        "      --error-format string     How a failure is written on stderr: text (one line) or json (one object; see "
        "zem help exit-codes) (default \"text\")\n"
        "      --exit-codes string       Exit status of a failure: plain (always 1) or detailed (a code for each kind of "
        "failure; see zem help exit-codes) (default \"plain\")\n"
        "      --no-input                Never wait for input on a terminal: fail at once, naming the value that is "
        "missing\n"
        "      --retry int               Try a request that failed for a passing cause (connection refused or cut, "
        "time-out, 429, 502, 503, 504) up to N more times; POST and PATCH only when nothing was sent; default from "
        "ZEM_RETRY\n"
        "      --retry-max-time string   Stop retrying once this much time has passed since the first try (default "
        "\"2m\")\n"
        "      --timeout string          Time limit of each request, such as 30s, 2m or 1h, instead of 60s (600s for "
        "media uploads); default from ZEM_TIMEOUT\n";
    // Commands that change something also take --dry-run, listed first.
    const std::string dryRun =
        "      --dry-run                 Send no change: print the requests that would change something as a JSON "
        "list (reads are sent)\n";
    const std::string heading = "\n\nRun Flags:\n";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"group", "delete", "--help"}, {"login", "--help"}, {"gimage", "create", "--help"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        auto help = box.run(args);
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(heading + dryRun + section.substr(heading.size())), std::string::npos) << help.out;
    }
    auto reading = box.run({"group", "ls", "--help"});
    EXPECT_NE(reading.out.find(section), std::string::npos) << reading.out;
    RunOptions badTimeout;
    badTimeout.env = {{"ZEM_TIMEOUT", "never"}};
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"group", "--help"}, {"help", "--help"}, {"completion", "bash", "--help"}}) {
        SCOPED_TRACE(args[0]);
        auto help = box.run(args, badTimeout);
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.out.find("Run Flags:"), std::string::npos) << help.out;
    }
    auto completion = box.run({"completion", "bash"}, badTimeout);
    EXPECT_EQ(completion.status, 0) << completion.err;
    EXPECT_FALSE(completion.out.empty());
}

using Clock = std::chrono::steady_clock;

// The retry line's text, with its wait given as a pattern.
std::regex retryLine(const std::string& request, int attempt, int attempts, const std::string& cause,
                     const std::string& wait = R"(\d+(\.\d+)?m?s)") {
    std::string escaped;
    for (char c : request) {
        if (std::string_view("?.*+()[]{}|^$\\").find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return std::regex("Retrying " + escaped + " \\(attempt " + std::to_string(attempt) + " of " +
                      std::to_string(attempts) + "\\) in " + wait + ": " + cause);
}

// Splits stderr into its lines (without their line breaks).
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

Stub groups(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {}) {
    return Stub{.method = "GET", .path = "/api/groups", .status = status, .body = std::move(body), .headers = std::move(headers)};
}

const std::string kOneGroup = R"({"pageIndex":0,"pageSize":100,"items":[{"id":3,"name":"g"}]})";

// A busy server's answers (429, 502, 503, 504) are tried again and the run ends as a sound
// one does: the same output, one retry line per retry on stderr, never the token; --retry and
// ZEM_RETRY alike.
TEST(RunRetry, PassingAnswersAreTriedAgain) {
    struct Row {
        const char* name;
        std::vector<std::string> extra;
        std::map<std::string, std::string> env;
        std::vector<int> failures;  // statuses answered before the sound reply
        int attempts;
    };
    const std::vector<Row> rows = {
        {"503 then 200", {"--retry", "2"}, {}, {503}, 3},
        {"502 and 504 then 200", {"--retry=3"}, {}, {502, 504}, 4},
        {"429 then 200 from the environment", {}, {{"ZEM_RETRY", "1"}}, {429}, 2},
    };
    Sandbox box;
    StubServer plainServer;
    plainServer.add(groups(200, kOneGroup));
    box.configure(plainServer);
    const auto plain = box.run({"group", "ls"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StubServer server;
        for (int status : row.failures) server.add(groups(status, "busy"));
        server.add(groups(200, kOneGroup));
        box.configure(server);
        std::vector<std::string> args = {"group", "ls"};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        RunOptions options;
        options.env = row.env;
        const auto r = box.run(args, options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, plain.out);
        const auto lines = linesOf(r.err);
        ASSERT_EQ(lines.size(), row.failures.size()) << r.err;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(std::regex_match(lines[i], retryLine("GET api/groups?pageIndex=0&pageSize=100", int(i) + 2,
                                                             row.attempts,
                                                             "the server answered " + std::to_string(row.failures[i]))))
                << lines[i];
        EXPECT_EQ(r.err.find("secret"), std::string::npos);
        EXPECT_EQ(server.requests().size(), row.failures.size() + 1);
    }
}

// Retry-After in seconds is waited for, when it fits in what is left of --retry-max-time;
// beyond it the run ends at once with that answer's error.
TEST(RunRetry, RetryAfterIsHonouredWithinTheMaximumTime) {
    {
        StubServer server;
        server.add(groups(429, "slow down", {{"Retry-After", "2"}}));
        server.add(groups(200, kOneGroup));
        Sandbox box;
        box.configure(server);
        const auto start = Clock::now();
        const auto r = box.run({"group", "ls", "--retry", "1"});
        const auto elapsed = Clock::now() - start;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(std::regex_match(r.err, retryLine("GET api/groups?pageIndex=0&pageSize=100", 2, 2,
                                                      "the server answered 429\n", "2s")))
            << r.err;
        EXPECT_GE(elapsed, 2s);
        EXPECT_EQ(server.requests().size(), 2u);
    }
    {
        StubServer server;
        server.add(groups(503, "down for maintenance", {{"Retry-After", "30"}}));
        Sandbox box;
        box.configure(server);
        const auto start = Clock::now();
        const auto r = box.run({"group", "ls", "--retry=5", "--retry-max-time=10s"});
        EXPECT_LT(Clock::now() - start, 5s);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error running GET api/groups: The server returned the following error: down for maintenance\n"
                         "Request url: " + server.url() + "/api/groups?pageIndex=0&pageSize=100\n");
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

// When every try fails, the run ends with the last try's error line and exit status 1.
TEST(RunRetry, ExhaustedRetriesEndWithTheLastError) {
    StubServer server;
    server.add(groups(503, "first"));
    server.add(groups(503, "second"));
    server.add(groups(504, "last"));
    Sandbox box;
    box.configure(server);
    const auto r = box.run({"group", "ls", "--retry=2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const auto lines = linesOf(r.err);
    ASSERT_EQ(lines.size(), 4u) << r.err;
    EXPECT_TRUE(std::regex_match(lines[0], retryLine("GET api/groups?pageIndex=0&pageSize=100", 2, 3, "the server answered 503")));
    EXPECT_TRUE(std::regex_match(lines[1], retryLine("GET api/groups?pageIndex=0&pageSize=100", 3, 3, "the server answered 503")));
    EXPECT_EQ(lines[2], "Error running GET api/groups: The server returned the following error: last");
    EXPECT_EQ(lines[3], "Request url: " + server.url() + "/api/groups?pageIndex=0&pageSize=100");
    EXPECT_EQ(server.requests().size(), 3u);
}

// A connection cut after the request arrived: a GET is tried again, a POST is not (the server
// may have acted on it), so one create never becomes two.
TEST(RunRetry, AWriteThatMayHaveArrivedIsNotRepeated) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string prefix;
        std::size_t tries;
    };
    const std::vector<Row> rows = {
        {"GET", {"group", "ls", "--retry=1"}, "Error running GET api/groups: Get \"{url}/api/groups?pageIndex=0&pageSize=100\": ", 2},
        {"POST", {"unit", "create", "--name=x", "--retry=3"}, "Error creating unit: Post \"{url}/api/unit\": ", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FaultServer server(Fault::resetAfterRequest, "{}");
        const FaultCommand command{row.name, row.args, "{}", row.prefix, ""};
        auto outcome = runFaultCell(server, command, {});
        EXPECT_EQ(server.requestHeads().size(), row.tries);
        if (row.tries > 1) {
            const auto lines = linesOf(outcome.run.err);
            ASSERT_EQ(lines.size(), 2u) << outcome.run.err;
            EXPECT_TRUE(std::regex_match(lines[0], retryLine("GET api/groups?pageIndex=0&pageSize=100", 2, 2,
                                                             "the connection was cut")))
                << lines[0];
            outcome.run.err = outcome.run.err.substr(lines[0].size() + 1);
        }
        expectFatalCell(outcome, command, server.url());
    }
}

// A refused connection sent nothing: even a POST is tried again.
TEST(RunRetry, ARefusedConnectionIsTriedAgainEvenForAWrite) {
    Sandbox box;
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort());
    box.writeFile(".zem.yaml", "host: " + url + "\ntoken: secret\n");
    const auto r = box.run({"unit", "create", "--name=x", "--retry=1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const auto lines = linesOf(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_TRUE(std::regex_match(lines[0], retryLine("POST api/unit", 2, 2, "the connection was refused"))) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("Error creating unit: Post \"" + url + "/api/unit\": ")) << lines[1];
}

// Fetching every page repeats only the page that failed; an upload sends its whole file again.
TEST(RunRetry, APageOrAnUploadIsRepeatedWhole) {
    {
        std::string full = R"({"pageIndex":0,"pageSize":200,"items":[)";
        for (int id = 1; id <= 200; ++id) full += std::string(id > 1 ? "," : "") + R"({"id":)" + std::to_string(id) + R"(,"name":"g"})";
        full += "]}";
        StubServer server;
        server.add(Stub{.method = "GET", .path = "/api/groups", .query = "pageIndex=0&pageSize=200", .body = full});
        server.add(Stub{.method = "GET", .path = "/api/groups", .query = "pageIndex=1&pageSize=200", .status = 502, .body = "gateway"});
        server.add(Stub{.method = "GET", .path = "/api/groups", .query = "pageIndex=1&pageSize=200",
                        .body = R"({"pageIndex":1,"pageSize":200,"items":[{"id":201,"name":"g"}]})"});
        Sandbox box;
        box.configure(server);
        const auto r = box.run({"group", "ls", "--page-size=all", "--retry=1"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(std::regex_match(r.err, retryLine("GET api/groups?pageIndex=1&pageSize=200", 2, 2,
                                                      "the server answered 502\n")))
            << r.err;
        EXPECT_NE(r.out.find("\"id\": 201"), std::string::npos);
        EXPECT_EQ(server.requestLines(), (std::vector<std::string>{"GET /api/groups?pageIndex=0&pageSize=200",
                                                                   "GET /api/groups?pageIndex=1&pageSize=200",
                                                                   "GET /api/groups?pageIndex=1&pageSize=200"}));
    }
    {
        StubServer server;
        server.add(Stub{.method = "PUT", .path = "/api/global-image/9/original", .status = 503, .body = "busy"});
        server.add(Stub{.method = "PUT", .path = "/api/global-image/9/original", .body = R"({"id":9})"});
        Sandbox box;
        box.configure(server);
        const std::string content(300'000, 'z');
        box.writeFile("pic.png", content);
        const auto r = box.run({"gimage", "replace", "9", "-f", "pic.png", "--retry=1"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(std::regex_match(r.err, retryLine("PUT api/global-image/9/original", 2, 2, "the server answered 503\n")))
            << r.err;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        for (const auto& request : requests) EXPECT_NE(request.body.find(content), std::string::npos);
    }
}

// A POST or PATCH the server answered reached it, whatever the status (a proxy in front of the
// server may pass a write on and then answer 502, 503 or 504): it is never sent again, so one
// create never becomes two. The run fails with the answer's line and no retry line.
TEST(RunRetry, AnAnsweredWriteIsNeverRepeated) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        Stub stub;
        std::vector<std::string> files;  // written into the working folder
        std::string err;
    };
    const std::vector<Row> rows = {
        {"POST answered 502", {"order", "create", "Dup order"}, {{"ZEM_RETRY", "3"}},
         Stub{.method = "POST", .path = "/api/order", .status = 502, .body = "bad gateway"}, {},
         "Error creating order: The server returned the following error: bad gateway\nRequest url: {url}/api/order\n"},
        {"POST answered 503", {"unit", "create", "--name", "X", "--retry", "1"}, {},
         Stub{.method = "POST", .path = "/api/unit", .status = 503, .body = "busy"}, {},
         "Error creating unit: The server returned the following error: busy\nRequest url: {url}/api/unit\n"},
        {"POST answered 429 with Retry-After", {"unit", "create", "--name", "X", "--retry", "2"}, {},
         Stub{.method = "POST", .path = "/api/unit", .status = 429, .body = "slow down", .headers = {{"Retry-After", "0"}}}, {},
         "Error creating unit: The server returned the following error: slow down\nRequest url: {url}/api/unit\n"},
        {"PATCH answered 503", {"order", "update", "8", "--name", "N", "--retry", "1"}, {},
         Stub{.method = "PATCH", .path = "/api/order/8", .status = 503, .body = "busy"}, {},
         "Error updating order: The server returned the following error: busy\nRequest url: {url}/api/order/8\n"},
        {"upload by POST answered 504", {"gimage", "create", "-f", "pic.png", "--retry=2"}, {},
         Stub{.method = "POST", .path = "/api/global-image", .status = 504, .body = "late"}, {"pic.png"},
         "Error creating media: The server returned the following error: late\nRequest url: {url}/api/global-image\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StubServer server;
        server.add(row.stub);
        Sandbox box;
        box.configure(server);
        for (const auto& file : row.files) box.writeFile(file, "picture");
        const auto r = box.run(row.args, {.env = row.env});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, fill(row.err, server.url()));
        EXPECT_EQ(server.requests().size(), 1u);
        server.verify();
    }
}

// A kept connection that the server (or a proxy) closes after reading a write, before its
// answer: the write is not sent a second time on a new connection, with or without --retry.
// A write leaves on a connection of its own, so this cannot happen: the PATCH after the GET is
// answered on its own connection and goes out once.
TEST(RunRetry, AWriteIsNotResentWhenAKeptConnectionCloses) {
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"--retry=2"}}) {
        SCOPED_TRACE(extra.empty() ? "without --retry" : "with --retry");
        FaultServer server(Fault::dropWriteOnKeptConnection, R"({"id":4,"state":"in-edit","name":"N"})");
        std::vector<std::string> args = {"order", "publish", "4"};
        args.insert(args.end(), extra.begin(), extra.end());
        const FaultCommand command{"order publish", args, "", "", ""};
        const auto outcome = runFaultCell(server, command, {});
        std::size_t writes = 0;
        for (const auto& head : server.requestHeads()) writes += head.starts_with("PATCH ") ? 1 : 0;
        EXPECT_EQ(writes, 1u);
        EXPECT_EQ(outcome.run.status, 0) << outcome.run.err;
        EXPECT_EQ(outcome.run.err, "");
        EXPECT_NE(outcome.run.out.find("\"state\": \"in-edit\""), std::string::npos) << outcome.run.out;
    }
}

// A file that cannot be read a second time (a pipe) is sent once: a retry would send it empty.
// The line that would announce the retry says why there is none.
TEST(RunRetry, AnUploadFromAPipeIsNotRepeated) {
    StubServer server;
    server.add(Stub{.method = "PUT", .path = "/api/global-image/1/original", .status = 503, .body = "busy"});
    Sandbox box;
    box.configure(server);
    const auto r = box.run({"gimage", "replace", "1", "--file", "/dev/stdin", "--retry", "2"},
                           {.stdinData = "picture bytes", .stdinKind = StdinKind::pipe});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Not retrying PUT api/global-image/1/original: its file /dev/stdin is no regular file and cannot be "
                     "read a second time; the server answered 503\n"
                     "Error replacing media: The server returned the following error: busy\n"
                     "Request url: " + server.url() + "/api/global-image/1/original\n");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("picture bytes"), std::string::npos);
    server.verify();
}

// With --no-input nothing waits on a terminal: what would be asked for is missing, said at
// once, before any request and without a prompt on stdout.
TEST(RunNoInput, MissingValuesFailInsteadOfWaiting) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        StdinKind stdinKind;
        std::string err;
    };
    const std::string tokenLine = "Missing token: give it with --token or --token-stdin (--no-input forbids asking for it)\n";
    const std::vector<Row> rows = {
        {"login without host", {"login", "--no-input"}, StdinKind::terminal,
         "Missing host: give it with --host (--no-input forbids asking for it)\n"},
        {"login without token", {"login", "--no-input", "--host={url}"}, StdinKind::terminal, tokenLine},
        {"login without token, input piped", {"login", "--no-input", "--host={url}"}, StdinKind::pipe, tokenLine},
        {"token from a terminal", {"login", "--no-input", "--host={url}", "--token-stdin"}, StdinKind::terminal,
         "Missing token: standard input is a terminal and --no-input forbids waiting on it; pipe the token in\n"},
        {"order variables from a terminal", {"order", "add", "variables", "--order-id=4", "--no-input"},
         StdinKind::terminal,
         "Missing request body: standard input is a terminal and --no-input forbids waiting on it; pipe the JSON in\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StubServer server;
        Sandbox box;
        box.configure(server);
        std::vector<std::string> args;
        for (const auto& arg : row.args) args.push_back(fill(arg, server.url()));
        RunOptions options;
        options.stdinKind = row.stdinKind;
        options.stdinData = "typed\n";
        const auto r = box.run(args, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, row.err);
        EXPECT_TRUE(server.requests().empty());
    }
}

// --no-input changes nothing where nothing would be asked: piped input is still read.
TEST(RunNoInput, PipedInputIsStillRead) {
    StubServer server;
    server.reply("PATCH", "/api/order/4/variables", 200, "");
    Sandbox box;
    box.configure(server);
    RunOptions options;
    options.stdinKind = StdinKind::pipe;
    options.stdinData = R"({"shift":"night"})";
    const auto r = box.run({"order", "add", "variables", "--order-id=4", "--no-input"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Successfully attached variables to order\n");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body, R"({"shift":"night"})");
}

}  // namespace
}  // namespace zem::e2e
