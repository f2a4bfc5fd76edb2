// Every status class the server may answer with, crossed with the bodies it may carry (none, a
// short text, a 1 MB record) and the three shapes of command (a GET that prints a record, a
// POST with a body that prints one, a DELETE that prints nothing): the exact fatal line with
// its "Request url" line, the exact output, exit status 0 or 1, one request and no retry, the
// token nowhere in what zem prints (also with the request log on), and the configuration file
// untouched.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cases.hpp"
#include "harness.hpp"
#include "invariants.hpp"

namespace zem::e2e {
namespace {

const std::string kToken = "tok-Status-5c1e-9f3e";

struct Command {
    std::string name;
    std::vector<std::string> args;
    std::string method;
    std::string path;         // as the stub sees it
    std::string requestBody;  // as the server must receive it
    std::string prefix;       // the handler's own words before the error text
    bool printsRecord;
};

const std::vector<Command>& commands() {
    // clang-format off
    static const std::vector<Command> kCommands = {
        {"get", {"unit", "get", "7"}, "GET", "/api/unit/7", "", "Error running GET api/unit/7: ", true},
        {"create", {"unit", "create", "--name=x"}, "POST", "/api/unit", R"({"name":"x"})", "Error creating unit: ", true},
        {"delete", {"unit", "delete", "7"}, "DELETE", "/api/unit/7", "", "Error running DELETE /api/unit/7: ", false},
    };
    // clang-format on
    return kCommands;
}

const std::vector<int> kStatuses = {200, 201, 202, 204, 301, 302, 303, 307, 308,
                                    400, 401, 403, 404, 409, 429, 500, 502, 503};
// The command that prints nothing meets the statuses whose handling differs for it.
const std::vector<int> kDeleteStatuses = {200, 201, 202, 204, 302, 404};

struct Body {
    std::string name;
    std::string text;
    std::string printed;  // the unit record as zem prints it; empty: not a unit record
};

std::string printedUnit(const std::string& name) {
    return "{\n  \"id\": 7,\n  \"name\": \"" + name + "\",\n  \"type\": \"mass\"\n}\n";
}

const std::vector<Body>& bodies() {
    static const std::vector<Body> kBodies = [] {
        const std::string bigName(1 << 20, 'k');
        return std::vector<Body>{
            {"empty", "", ""},
            {"text", "Unit is in use by 3 interactions", ""},
            {"oneMegabyte", R"({"id":7,"name":")" + bigName + R"(","type":"mass"})", printedUnit(bigName)},
        };
    }();
    return kBodies;
}

// Returns the text the status check gives for a status outside the success set.
std::string statusText(int status, const std::string& body) {
    switch (status) {
        case 401: return "Not authenticated. Maybe token expired or got revoked?";
        case 403: return "No permissions for this request. Original error: " + body;
        case 404: return "Requested resource not found. Original error: " + body;
        default: return "The server returned the following error: " + body;
    }
}

bool isSuccess(int status) { return status == 200 || status == 201 || status == 204; }

struct Expected {
    int status = 0;
    std::string out;
    std::string err;  // "<*>" stands for any text (the decoder's own words)
};

Expected expected(const Command& command, int status, const Body& body, const std::string& url) {
    if (!isSuccess(status))
        return {1, "", command.prefix + statusText(status, body.text) + "\nRequest url: " + url + command.path + "\n"};
    // Success at the status check; a command that prints nothing is done. One that prints
    // decodes the content, and a 204 answer has none (whatever the server put after its header
    // block), so an empty 204 fails the decode just like an empty 200.
    if (!command.printsRecord) return {0, "", ""};
    const std::string received = status == 204 ? "" : body.text;
    if (status != 204 && !body.printed.empty()) return {0, body.printed, ""};
    return {1, "", "Error parsing response from server: <*>\nOriginal response: " + received + "\n"};
}

void expectErr(const std::string& want, const std::string& got) {
    if (want.find("<*>") == std::string::npos) {
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "stderr (first 300 bytes):\n"
                                 << got.substr(0, 300) << "\nwant:\n"
                                 << want.substr(0, 300);
    } else {
        EXPECT_TRUE(matches(want, got)) << "stderr (first 300 bytes):\n"
                                        << got.substr(0, 300) << "\nwant:\n"
                                        << want.substr(0, 300);
    }
}

// Runs every cell of `command`: each status with each body, without and with the request log.
void runStatusCells(const Command& command) {
    std::size_t cells = 0, tokenLeaks = 0;
    for (int status : command.printsRecord ? kStatuses : kDeleteStatuses) {
        for (const auto& body : bodies()) {
            for (bool debug : {false, true}) {
                SCOPED_TRACE(command.name + " " + std::to_string(status) + " " + body.name + (debug ? " DEBUG" : ""));
                StubServer server;
                server.add(Stub{.method = command.method,
                                .path = command.path,
                                .status = status,
                                .body = body.text,
                                .headers = {{"Content-Type", "application/json"}}});
                Sandbox box;
                box.configure(server, kToken);
                const std::string config = box.readFile(".zem.yaml");
                RunOptions options;
                if (debug) options.env = {{"DEBUG", "true"}};
                auto run = box.run(command.args, options);
                ++cells;

                const auto want = expected(command, status, body, server.url());
                EXPECT_EQ(run.status, want.status);
                EXPECT_TRUE(run.out == want.out) << "stdout (first 300 bytes):\n" << run.out.substr(0, 300);
                auto split = splitRequestLog(run.err);
                if (debug) {
                    expectRequestLog(split.log, {{command.method, server.url() + command.path, status}});
                } else {
                    EXPECT_TRUE(split.log.empty());
                }
                expectErr(want.err, split.rest);

                const auto requests = server.requests();
                ASSERT_EQ(requests.size(), 1u) << "a retry or a second request";
                EXPECT_EQ(requests[0].method, command.method);
                EXPECT_EQ(requests[0].path, command.path);
                EXPECT_EQ(requests[0].query, "");
                EXPECT_EQ(requests[0].body, command.requestBody);
                EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + kToken);
                EXPECT_EQ(box.readFile(".zem.yaml"), config);
                tokenLeaks += tokenShows(run, kToken);
            }
        }
    }
    ::testing::Test::RecordProperty("cells", static_cast<int>(cells));
    ::testing::Test::RecordProperty("tokenLeaks", static_cast<int>(tokenLeaks));
    EXPECT_EQ(tokenLeaks, 0u);
}

TEST(StatusClasses, GetThatPrintsARecord) { runStatusCells(commands()[0]); }
TEST(StatusClasses, PostWithABodyThatPrintsARecord) { runStatusCells(commands()[1]); }
TEST(StatusClasses, DeleteThatPrintsNothing) { runStatusCells(commands()[2]); }

}  // namespace
}  // namespace zem::e2e
