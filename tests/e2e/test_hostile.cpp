// A hostile caller and a hostile server: mistyped and odd command lines, closed standard
// descriptors, text meant for the terminal, and a machine without the default CA bundle.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cases.hpp"
#include "tls_kit.hpp"

namespace zem::e2e {
namespace {

TEST(HostileArguments, IntegerFlagsAreReadAsDecimalOnly) {
    const auto invalid = [](const std::string& value, const std::string& flag, const std::string& reason) {
        return usageError("invalid argument \"" + value + "\" for \"" + flag + "\" flag: " + reason);
    };
    const std::vector<Case> cases = {
        {.name = "leading zeros in the flag are decimal, as in the argument",
         .args = {"unit", "delete", "--unit-id=0123"},
         .stubs = {reply("DELETE", "/api/unit/123", 204, "")},
         .requests = {{"DELETE", "/api/unit/123"}}},
        {.name = "leading zeros in the argument",
         .args = {"unit", "delete", "0123"},
         .stubs = {reply("DELETE", "/api/unit/123", 204, "")},
         .requests = {{"DELETE", "/api/unit/123"}}},
        {.name = "a plus sign",
         .args = {"unit", "get", "--unit-id", "+7"},
         .stubs = {reply("GET", "/api/unit/7", 200, R"({"id":7})")},
         .out = "{\n  \"id\": 7,\n  \"name\": \"\",\n  \"type\": \"\"\n}\n",
         .requests = {{"GET", "/api/unit/7"}}},
        {.name = "digit separators",
         .args = {"unit", "delete", "--unit-id=0_1_000"},
         .err = invalid("0_1_000", "--unit-id", "not a decimal integer"),
         .status = 1},
        {.name = "a hexadecimal prefix",
         .args = {"unit", "delete", "--unit-id=0x10"},
         .err = invalid("0x10", "--unit-id", "not a decimal integer"),
         .status = 1},
        {.name = "letters",
         .args = {"instruction", "get", "--instruction-id=abc"},
         .err = invalid("abc", "--instruction-id", "not a decimal integer"),
         .status = 1},
        {.name = "beyond 64 bits",
         .args = {"unit", "delete", "--unit-id=99999999999999999999"},
         .err = invalid("99999999999999999999", "--unit-id", "out of range"),
         .status = 1},
        {.name = "a list element",
         .args = {"group", "archive", "--group-ids=1,010,0x3"},
         .err = invalid("1,010,0x3", "--group-ids", "element \"0x3\" is not a decimal integer"),
         .status = 1},
        {.name = "a boolean",
         .args = {"classifier", "ls", "--all=yes"},
         .err = invalid("yes", "-a, --all", "not true or false"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
    RecordProperty("cells", static_cast<int>(cases.size()));
}

TEST(HostileArguments, AWordNamingNoCommandOfAGroupFails) {
    struct Row {
        std::vector<std::string> args;
        std::string path;         // the group's command path
        std::string word;         // the word named in the message
        std::string suggestions;  // the "Did you mean this?" lines, or ""
    };
    const Row rows[] = {
        {{"order", "lst"}, "zem order", "lst", "\tls\n\tget\n"},
        {{"instr", "lst"}, "zem instruction", "lst", "\tls\n\tget\n"},
        {{"order", "lst", "--help"}, "zem order", "lst", "\tls\n\tget\n"},
        {{"order", "--config", "c.yaml", "lst"}, "zem order", "lst", "\tls\n\tget\n"},
        {{"order", "xyzzy"}, "zem order", "xyzzy", ""},
        {{"completion", "tcsh"}, "zem completion", "tcsh", "\tbash\n\tzsh\n\tfish\n"},
        {{"gimage", "get", "3"}, "zem gimage get", "3", ""},
    };
    Sandbox box;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args[1]);
        auto r = box.run(row.args);
        const std::string message = "unknown command \"" + row.word + "\" for \"" + row.path + "\"" +
                                    (row.suggestions.empty() ? "" : "\n\nDid you mean this?\n" + row.suggestions);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error: " + message + "\nRun '" + row.path + " --help' for usage.\n" + message +
                             (row.suggestions.empty() ? "\n" : ""));
    }

    // Without a word, a group still shows its help.
    const std::vector<std::vector<std::string>> groups = {{"completion"}, {"gimage", "get"}, {"order"}};
    RecordProperty("cells", static_cast<int>(std::size(rows) + groups.size()));
    for (const auto& args : groups) {
        SCOPED_TRACE(args.back());
        auto help = box.run(args);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_NE(help.out.find("Available Commands:"), std::string::npos) << help.out;
    }
}

// A 500 reply whose body would retitle the window, clear the screen and move the cursor.
const std::string kHostileBody = "\x1b]0;owned\x07\x1b[2J\rnext\x9b \xc2\x9b \xc3\xa9\ttab\nline\x7f";

TEST(HostileTerminal, ServerTextIsShownEscapedOnATerminalOnly) {
    struct Row {
        bool terminal;
        std::string body;  // as the fatal line shows it
    };
    const Row rows[] = {
        {true, "\\x1b]0;owned\\x07\\x1b[2J\\x0dnext\\x9b \\u009b \xc3\xa9\ttab\nline\\x7f"},
        {false, kHostileBody},
    };
    RecordProperty("cells", static_cast<int>(std::size(rows)));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.terminal ? "terminal" : "pipe");
        StubServer server;
        server.add(Stub{.method = "GET", .path = "/api/groups", .status = 500, .body = kHostileBody});
        Sandbox box;
        box.configure(server);
        auto r = box.run({"group", "ls"}, {.stderrTerminal = row.terminal});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error running GET api/groups: The server returned the following error: " + row.body +
                             "\nRequest url: " + server.url() + "/api/groups?pageIndex=0&pageSize=100\n");
        server.verify();
    }
}

// A page of `count` groups with ids from 1.
std::string groupPage(int index, int count) {
    std::string items;
    for (int i = 1; i <= count; ++i) items += (i > 1 ? "," : "") + ("{\"id\":" + std::to_string(i) + "}");
    return "{\"pageIndex\":" + std::to_string(index) + ",\"pageSize\":200,\"items\":[" + items + "]}";
}

TEST(HostileDescriptors, ClosedStandardDescriptorsAreNotReused) {
    struct Row {
        std::string name;
        std::vector<int> closed;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::vector<Stub> stubs;
        std::vector<std::string> requests;  // "METHOD path?query"
        std::string body;                   // of the last request
        int status;
        std::string out;
        std::string err;
    };
    const Row rows[] = {
        {"closed stdout: a result that cannot be written fails", {1}, {"unit", "ls"}, {},
         {reply("GET", "/api/unit", 200, "[]")}, {"GET /api/unit"}, "", 1, "",
         "Error writing output: Bad file descriptor\n"},
        {"closed stdout: nothing to write succeeds", {1}, {"unit", "delete", "4"}, {},
         {reply("DELETE", "/api/unit/4", 204, "")}, {"DELETE /api/unit/4"}, "", 0, "", ""},
        {"closed stdin: no body is read from what takes its place", {0}, {"unit", "create", "--name=x"}, {},
         {reply("POST", "/api/unit", 200, R"({"id":3,"name":"x"})")}, {"POST /api/unit"}, R"({"name":"x"})", 0,
         "{\n  \"id\": 3,\n  \"name\": \"x\",\n  \"type\": \"\"\n}\n", ""},
        {"all three closed: the request log stays out of the connection", {0, 1, 2},
         {"group", "ls", "--page-size=all"}, {{"DEBUG", "true"}},
         {Stub{.method = "GET", .path = "/api/groups", .query = "pageIndex=0&pageSize=200", .body = groupPage(0, 200)},
          Stub{.method = "GET", .path = "/api/groups", .query = "pageIndex=1&pageSize=200", .body = groupPage(1, 0)}},
         {"GET /api/groups?pageIndex=0&pageSize=200", "GET /api/groups?pageIndex=1&pageSize=200"}, "", 1, "", ""},
    };
    RecordProperty("cells", static_cast<int>(std::size(rows)));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StubServer server;
        for (const auto& stub : row.stubs) server.add(stub);
        Sandbox box;
        box.configure(server);
        auto r = box.run(row.args, {.env = row.env, .closedFds = row.closed});
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(server.requestLines(), row.requests);
        if (!server.requests().empty()) {
            EXPECT_EQ(server.requests().back().body, row.body);
        }
        EXPECT_EQ(server.connections(), 1u);
        server.verify();
    }
}

// Runs zem where /etc/ssl/certs is an empty folder, so libcurl's own bundle is missing: in a
// mount namespace of its own, which needs the right to mount (root in a container that allows it).
bool canHideTheSystemTrustStore() {
    return std::system("unshare -m sh -c 'mount -t tmpfs none /etc/ssl/certs' >/dev/null 2>&1") == 0;
}

TEST(HostileTrustStore, AFolderAloneServesWhenTheDefaultBundleIsMissing) {
    if (!canHideTheSystemTrustStore()) GTEST_SKIP() << "no mount namespace to hide /etc/ssl/certs in";
    RecordProperty("cells", 2);
    const auto& certs = testCertificates();
    StubServer server(certs.server);
    server.add(Stub{.method = "GET", .path = "/api/unit", .body = "[]", .repeat = true});
    Sandbox box;
    box.configure(server);
    const std::vector<std::string> hideCertificates = {
        "/usr/bin/unshare", "-m", "/bin/sh", "-c", "mount -t tmpfs none /etc/ssl/certs && exec \"$@\"", "sh"};

    auto trusted = box.run({"unit", "ls"}, {.env = {{"SSL_CERT_DIR", certs.hashedDir.string()}}, .launcher = hideCertificates});
    EXPECT_EQ(trusted.status, 0) << trusted.err;
    EXPECT_EQ(trusted.out, "[]\n");
    EXPECT_EQ(trusted.err, "");

    // Without the test CA anywhere, the server is refused for its certificate, not for a file.
    auto untrusted = box.run({"unit", "ls"}, {.env = {{"SSL_CERT_DIR", certs.folder.string()}}, .launcher = hideCertificates});
    EXPECT_EQ(untrusted.status, 1);
    EXPECT_EQ(untrusted.out, "");
    EXPECT_EQ(untrusted.err.find("certificate file"), std::string::npos) << untrusted.err;
    EXPECT_NE(untrusted.err.find("certificate"), std::string::npos) << untrusted.err;
    EXPECT_EQ(server.requestLines(), std::vector<std::string>{"GET /api/unit"});
}

}  // namespace
}  // namespace zem::e2e
