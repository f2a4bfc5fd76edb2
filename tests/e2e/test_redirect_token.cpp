// Redirects through the built binary, with made-up Tarvello host names reaching the stub
// server as an HTTP proxy: which redirects are refused and which are followed, what the
// follow-up request carries, where the token goes, how the configuration file changes, and
// how long a chain may be. Then tokens that cannot travel in a header, and path arguments that try to
// break out of their path segment.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cases.hpp"
#include "harness.hpp"
#include "invariants.hpp"

namespace zem::e2e {
namespace {

const std::string kToken = "tok-Redirect-3b7d-e21a";
const std::vector<int> kRedirectCodes = {301, 302, 303, 307, 308};

// The assistant host of instance "acme" (the redirect rule matches it) and the instance host.
const std::string kAssistant = "http://assistant.acme." ZEM_SERVICE_DOMAIN ".io:8443";
const std::string kInstance = "http://acme." ZEM_SERVICE_DOMAIN ".io";
const std::string kRewritten = "https://acme." ZEM_SERVICE_DOMAIN ".io";

const std::string kUnitReply = R"({"id":7,"name":"kg","type":"mass"})";
const std::string kUnitPrinted = "{\n  \"id\": 7,\n  \"name\": \"kg\",\n  \"type\": \"mass\"\n}\n";

struct Command {
    std::string name;
    std::vector<std::string> args;
    std::string method;
    std::string path;
    std::string body;        // the request body it sends
    std::string prefix;      // its words before a transport error
    std::string successOut;  // stdout after a 200 with kUnitReply
    std::string successErr;  // stderr then
};

const std::vector<Command>& commands() {
    // clang-format off
    static const std::vector<Command> kCommands = {
        {"get", {"unit", "get", "7"}, "GET", "/api/unit/7", "", "Error running GET api/unit/7: Get ", kUnitPrinted, ""},
        {"create", {"unit", "create", "--name=x"}, "POST", "/api/unit", R"({"name":"x"})", "Error creating unit: Post ",
         kUnitPrinted, ""},
        {"groupDelete", {"group", "delete", "--group-ids=4"}, "DELETE", "/api/groups/", R"({"groupIds":[4]})",
         "Error occurred while deleting groups: Delete ", "", "Successfully deleted groups\n"},
        {"groupArchive", {"group", "archive", "--group-ids=4"}, "PATCH", "/api/groups", R"({"archiveGroupIds":[4]})",
         "Error occurred while archived groups: Patch ", "", "Successfully archived groups\n"},
    };
    // clang-format on
    return kCommands;
}

std::string configFor(const std::string& host) { return "host: " + host + "\ntoken: " + kToken + "\n"; }

RunOptions withEnv(const std::string& proxy, bool debug) {
    RunOptions options;
    if (!proxy.empty()) options.env["HTTP_PROXY"] = proxy;
    if (debug) options.env["DEBUG"] = "true";
    return options;
}

// Returns the number of requests that carry an Authorization header to a host other than `host`.
std::size_t authorizationsLeaving(const std::vector<RecordedRequest>& requests, const std::string& host) {
    std::size_t count = 0;
    for (const auto& r : requests)
        if (!r.path.starts_with(host + "/") && r.hasHeader("Authorization")) ++count;
    return count;
}

// A redirect from a host the rule does not match is refused, whatever its code and target: the
// target sees nothing, the token stays, the file stays, and the refusal is the one fatal line.
TEST(RedirectMatrix, RefusedFromAHostTheRuleDoesNotMatch) {
    std::size_t cells = 0, tokenLeaks = 0, leavingAuth = 0;
    for (int code : kRedirectCodes) {
        for (const auto& command : commands()) {
            for (bool named : {false, true}) {
                for (bool debug : {false, true}) {
                    SCOPED_TRACE(std::to_string(code) + " " + command.name + (named ? " named" : " loopback") +
                                 (debug ? " DEBUG" : ""));
                    StubServer origin;  // the configured host itself, or the proxy for named hosts
                    StubServer target;
                    const std::string host = named ? kInstance : origin.url();
                    const std::string location = named ? "http://evil.example/steal" : target.url() + "/steal";
                    origin.add({command.method,
                                (named ? host : "") + command.path,
                                std::nullopt,
                                code,
                                "",
                                {{"Location", location}}});
                    Sandbox box;
                    box.writeFile(".zem.yaml", configFor(host));
                    auto run = box.run(command.args, withEnv(named ? origin.url() : "", debug));
                    ++cells;

                    EXPECT_EQ(run.status, 1);
                    EXPECT_EQ(run.out, "");
                    auto split = splitRequestLog(run.err);
                    EXPECT_EQ(split.rest,
                              command.prefix + "\"" + host + command.path + "\": bad redirect. Tokens not forwarded\n");
                    if (debug)
                        expectRequestLog(split.log, {{command.method, host + command.path, code}});
                    else
                        EXPECT_TRUE(split.log.empty());

                    const auto requests = origin.requests();
                    ASSERT_EQ(requests.size(), 1u);
                    EXPECT_EQ(requests[0].body, command.body);
                    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + kToken);
                    EXPECT_TRUE(target.requests().empty());
                    leavingAuth += authorizationsLeaving(requests, named ? host : "") + target.requests().size();
                    EXPECT_EQ(box.readFile(".zem.yaml"), configFor(host));
                    tokenLeaks += tokenShows(run, kToken);
                }
            }
        }
    }
    ::testing::Test::RecordProperty("cells", static_cast<int>(cells));
    ::testing::Test::RecordProperty("tokenLeaks", static_cast<int>(tokenLeaks));
    EXPECT_EQ(tokenLeaks, 0u);
    EXPECT_EQ(leavingAuth, 0u);
}

// From the assistant host to the instance host: followed with the token, `host` rewritten in the
// file, and the follow-up's method and body set by the code (301, 302 and 303 turn every method
// into a GET without a body; 307 and 308 repeat the request as it was).
TEST(RedirectMatrix, InstanceHostRewriteAndFollowUpRequest) {
    std::size_t cells = 0, tokenLeaks = 0;
    for (int code : kRedirectCodes) {
        for (const auto& command : commands()) {
            for (bool debug : {false, true}) {
                SCOPED_TRACE(std::to_string(code) + " " + command.name + (debug ? " DEBUG" : ""));
                const bool repeats = code == 307 || code == 308;
                const std::string followMethod = repeats ? command.method : "GET";
                StubServer proxy;
                proxy.add({command.method,
                           kAssistant + command.path,
                           std::nullopt,
                           code,
                           "",
                           {{"Location", kInstance + command.path}}});
                proxy.add({followMethod, kInstance + command.path, std::nullopt, 200, kUnitReply});
                Sandbox box;
                box.writeFile(".zem.yaml", configFor(kAssistant));
                auto run = box.run(command.args, withEnv(proxy.url(), debug));
                ++cells;

                EXPECT_EQ(run.status, 0);
                EXPECT_EQ(run.out, command.successOut);
                auto split = splitRequestLog(run.err);
                EXPECT_EQ(split.rest, command.successErr);
                if (debug)
                    expectRequestLog(split.log, {{command.method, kAssistant + command.path, code},
                                                 {followMethod, kInstance + command.path, 200}});
                else
                    EXPECT_TRUE(split.log.empty());

                const auto requests = proxy.requests();
                ASSERT_EQ(requests.size(), 2u);
                EXPECT_EQ(requests[0].body, command.body);
                EXPECT_EQ(requests[1].method, followMethod);
                EXPECT_EQ(requests[1].body, repeats ? command.body : "");
                EXPECT_EQ(requests[1].header("Host"), "acme." ZEM_SERVICE_DOMAIN ".io");
                for (const auto& request : requests) {
                    EXPECT_EQ(request.header("Authorization"), "Bearer " + kToken);
                    EXPECT_EQ(request.header("User-Agent"), kUserAgent);
                }
                EXPECT_EQ(box.readFile(".zem.yaml"), configFor(kRewritten));
                tokenLeaks += tokenShows(run, kToken);
            }
        }
    }
    ::testing::Test::RecordProperty("cells", static_cast<int>(cells));
    ::testing::Test::RecordProperty("tokenLeaks", static_cast<int>(tokenLeaks));
    EXPECT_EQ(tokenLeaks, 0u);
}

// From the assistant host to a foreign host: the rule follows it and rewrites `host`, but the
// token stays behind.
TEST(RedirectMatrix, FollowedToAForeignHostWithoutTheToken) {
    std::size_t cells = 0, tokenLeaks = 0, leavingAuth = 0;
    const std::string foreign = "http://evil.example";
    for (int code : kRedirectCodes) {
        for (bool debug : {false, true}) {
            SCOPED_TRACE(std::to_string(code) + (debug ? " DEBUG" : ""));
            StubServer proxy;
            proxy.add({"GET", kAssistant + "/api/unit/7", std::nullopt, code, "", {{"Location", foreign + "/u/7"}}});
            proxy.add({"GET", foreign + "/u/7", std::nullopt, 200, kUnitReply});
            Sandbox box;
            box.writeFile(".zem.yaml", configFor(kAssistant));
            auto run = box.run({"unit", "get", "7"}, withEnv(proxy.url(), debug));
            ++cells;

            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, kUnitPrinted);
            EXPECT_EQ(splitRequestLog(run.err).rest, "");
            const auto requests = proxy.requests();
            ASSERT_EQ(requests.size(), 2u);
            EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + kToken);
            EXPECT_FALSE(requests[1].hasHeader("Authorization"));
            EXPECT_EQ(requests[1].header("User-Agent"), kUserAgent);
            leavingAuth += authorizationsLeaving(requests, kAssistant);
            EXPECT_EQ(box.readFile(".zem.yaml"), configFor(kRewritten));
            tokenLeaks += tokenShows(run, kToken);
        }
    }
    ::testing::Test::RecordProperty("cells", static_cast<int>(cells));
    ::testing::Test::RecordProperty("tokenLeaks", static_cast<int>(tokenLeaks));
    EXPECT_EQ(tokenLeaks, 0u);
    EXPECT_EQ(leavingAuth, 0u);
}

// The rule sets no limit on the number of redirects (the client's overall budget bounds a
// chain, proved at the client layer): a chain of 30 redirects the rule accepts is followed to
// its end, every hop with the token, and the file holds the rewritten host.
TEST(RedirectMatrix, LongChainIsFollowedToItsEnd) {
    constexpr int kHops = 30;
    std::size_t cells = 0, tokenLeaks = 0;
    for (int code : {302, 308}) {
        SCOPED_TRACE(code);
        const std::string path = kAssistant + "/api/unit/7";
        StubServer proxy;
        for (int hop = 0; hop < kHops; ++hop) {
            proxy.add({"GET", path, hop == 0 ? "" : "hop=" + std::to_string(hop), code, "",
                       {{"Location", path + "?hop=" + std::to_string(hop + 1)}}});
        }
        proxy.add({"GET", path, "hop=" + std::to_string(kHops), 200, kUnitReply});
        Sandbox box;
        box.writeFile(".zem.yaml", configFor(kAssistant));
        auto run = box.run({"unit", "get", "7"}, withEnv(proxy.url(), false));
        ++cells;

        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, kUnitPrinted);
        EXPECT_EQ(run.err, "");
        const auto requests = proxy.requests();
        ASSERT_EQ(requests.size(), static_cast<std::size_t>(kHops + 1));
        for (const auto& request : requests) EXPECT_EQ(request.header("Authorization"), "Bearer " + kToken);
        EXPECT_EQ(box.readFile(".zem.yaml"), configFor(kRewritten));
        tokenLeaks += tokenShows(run, kToken);
    }
    ::testing::Test::RecordProperty("cells", static_cast<int>(cells));
    ::testing::Test::RecordProperty("tokenLeaks", static_cast<int>(tokenLeaks));
    EXPECT_EQ(tokenLeaks, 0u);
}

// Location values a server should not send, from the assistant host (whose redirects the rule
// accepts): the token goes to no other host, however the target is written; a target that
// cannot be followed fails the command with one line, and the file is rewritten only when the
// rule ran (it runs once the target is a usable address).
TEST(RedirectMatrix, HostileLocations) {
    const std::string first = kAssistant + "/api/unit/7";
    const std::string firstErr = "Error running GET api/unit/7: Get \"" + first + "\": ";
    struct Row {
        std::string location;
        std::string followedTo;  // the follow-up request's target; empty: none
        bool carriesToken;       // the follow-up carries the bearer token
        int status;
        std::string err;  // "<*>" stands for the transport's own words
        bool rewritten;
    };
    const std::vector<Row> rows = {
        {"//evil.example/u/7", "http://evil.example/u/7", false, 0, "", true},
        {"/api/unit/8?x=1", kAssistant + "/api/unit/8?x=1", true, 0, "", true},
        {"http://u:pw@evil.example/u/7", "http://evil.example/u/7", false, 0, "", true},
        {"ftp://evil.example/x", "", false, 1, "Error running GET api/unit/7: Get \"ftp://evil.example/x\": <*>\n",
         true},
        {"file:///etc/passwd", "", false, 1, firstErr + "http: no Host in request URL\n", false},
        {"http://evil.example/%zz", "", false, 1,
         firstErr + "failed to parse Location header \"http://evil.example/%zz\": parse \"http://evil.example/%zz\": "
                    "invalid URL escape \"%zz\"\n",
         false},
        {"http://evil.example/a\x01z", "", false, 1, firstErr + "malformed HTTP response header \"Location\"\n", false},
    };
    std::size_t cells = 0, tokenLeaks = 0, leavingAuth = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.location));
        StubServer proxy;
        proxy.add({"GET", first, std::nullopt, 302, "", {{"Location", row.location}}});
        if (!row.followedTo.empty()) {
            const auto q = row.followedTo.find('?');
            proxy.add({"GET", row.followedTo.substr(0, q),
                       q == std::string::npos ? std::optional<std::string>() : row.followedTo.substr(q + 1), 200,
                       kUnitReply});
        }
        Sandbox box;
        box.writeFile(".zem.yaml", configFor(kAssistant));
        auto run = box.run({"unit", "get", "7"}, withEnv(proxy.url(), false));
        ++cells;

        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, row.status == 0 ? kUnitPrinted : "");
        EXPECT_TRUE(matches(row.err, run.err)) << run.err;
        const auto requests = proxy.requests();
        ASSERT_EQ(requests.size(), row.followedTo.empty() ? 1u : 2u);
        if (!row.followedTo.empty()) {
            EXPECT_EQ(requests[1].header("Authorization") == "Bearer " + kToken, row.carriesToken);
        }
        for (const auto& request : requests)
            if (!request.path.starts_with(kAssistant + "/") &&
                request.header("Authorization").find(kToken) != std::string::npos)
                ++leavingAuth;
        EXPECT_EQ(box.readFile(".zem.yaml"), configFor(row.rewritten ? kRewritten : kAssistant));
        tokenLeaks += tokenShows(run, kToken);
    }
    ::testing::Test::RecordProperty("cells", static_cast<int>(cells));
    ::testing::Test::RecordProperty("tokenLeaks", static_cast<int>(tokenLeaks));
    EXPECT_EQ(tokenLeaks, 0u);
    EXPECT_EQ(leavingAuth, 0u);
}

// A token that holds CR, LF, NUL or another control character cannot travel in a header
// without splitting it: the command stops with one fatal line before anything is sent, and the
// token shows nowhere, also with the request log on.
TEST(TokenHygiene, ControlCharactersInTheTokenStopBeforeSending) {
    struct Source {
        std::string name;
        std::string file;                 // the configuration file's name, empty: none
        std::string content;              // its content; "{url}" stands for the server
        std::string envToken;             // ZEM_TOKEN, empty: unset
        std::vector<std::string> pieces;  // parts of the token that must not show
    };
    const std::vector<Source> sources = {
        {"yaml CR LF", ".zem.yaml", "host: {url}\ntoken: \"tokA\\r\\nX-Injected: 1\"\n", "", {"tokA", "X-Injected"}},
        {"yaml LF", ".zem.yaml", "host: {url}\ntoken: \"tokB\\nsecond\"\n", "", {"tokB", "second"}},
        {"yaml CR", ".zem.yaml", "host: {url}\ntoken: \"tokC\\rsecond\"\n", "", {"tokC", "second"}},
        {"yaml NUL", ".zem.yaml", "host: {url}\ntoken: \"tokD\\0second\"\n", "", {"tokD", "second"}},
        {"yaml DEL", ".zem.yaml", "host: {url}\ntoken: \"tokE\\x7fsecond\"\n", "", {"tokE", "second"}},
        {"json NUL", ".zem.json", "{\"host\": \"{url}\", \"token\": \"tokF\\u0000second\"}", "", {"tokF", "second"}},
        {"json CR LF",
         ".zem.json",
         "{\"host\": \"{url}\", \"token\": \"tokG\\r\\nX-Injected: 1\"}",
         "",
         {"tokG", "X-Injected"}},
        {"environment LF", ".zem.yaml", "host: {url}\ntoken: fine\n", "tokH\nsecond", {"tokH", "second"}},
        {"environment CR LF",
         ".zem.yaml",
         "host: {url}\ntoken: fine\n",
         "tokI\r\nX-Injected: 1",
         {"tokI", "X-Injected"}},
    };
    std::size_t cells = 0, tokenLeaks = 0;
    for (const auto& source : sources) {
        for (std::size_t c = 0; c < 2; ++c) {
            const auto& command = commands()[c];  // get, create
            for (bool debug : {false, true}) {
                SCOPED_TRACE(source.name + " " + command.name + (debug ? " DEBUG" : ""));
                StubServer server;
                Sandbox box;
                box.writeFile(source.file, fill(source.content, server.url()));
                auto options = withEnv("", debug);
                if (!source.envToken.empty()) options.env["ZEM_TOKEN"] = source.envToken;
                auto run = box.run(command.args, options);
                ++cells;

                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.out, "");
                EXPECT_EQ(run.err, command.prefix + "\"" + server.url() + command.path +
                                       "\": header \"Authorization\" holds a control character\n");
                EXPECT_TRUE(server.requests().empty());
                EXPECT_EQ(box.readFile(source.file), fill(source.content, server.url()));
                for (const auto& piece : source.pieces) tokenLeaks += tokenShows(run, piece);
            }
        }
    }
    ::testing::Test::RecordProperty("cells", static_cast<int>(cells));
    ::testing::Test::RecordProperty("tokenLeaks", static_cast<int>(tokenLeaks));
    EXPECT_EQ(tokenLeaks, 0u);
}

// Identifiers and codes that commands write into their paths as text: each is escaped into the
// path exactly (the stub sees the raw path), adds no query key and no header, and dot segments
// go as typed, except in a locale code, which must stay one path segment.
TEST(HostilePaths, ArgumentsStayInsideTheirPath) {
    struct Arg {
        std::string text;
        std::string escaped;
        bool oneSegment;  // fits into one path segment
    };
    const std::vector<Arg> args = {
        {"a?b=c", "a%3Fb=c", true},
        {"a#b", "a%23b", true},
        {"a b", "a%20b", true},
        {"%2F", "%252F", true},
        {"a\r\nX-Injected: 1", "a%0D%0AX-Injected:%201", true},
        {"\xC3\xA4", "%C3%A4", true},
        {"..", "..", false},
        {".", ".", false},
        {"../x", "../x", false},
        {"a/../../b", "a/../../b", false},
    };
    struct Target {
        std::string name;
        std::vector<std::string> args;  // "{}" stands for the argument
        std::string method;
        std::string path;  // "{}" stands for the escaped argument
        int status;
        std::string reply;
        std::string out;
        std::string err;                                // "{}" stands for the argument as typed, "{url}" for the server
        std::pair<std::string, std::string> file = {};  // written on success
        bool needsOneSegment = false;
    };
    const std::vector<Target> targets = {
        {"user delete", {"user", "delete", "{}"}, "DELETE", "/api/user/{}", 204, "", "", ""},
        {"user get",
         {"user", "get", "{}"},
         "GET",
         "/api/user/{}",
         404,
         "gone",
         "",
         "Error running GET api/user/{}: Requested resource not found. Original error: gone\n"
         "Request url: {url}/api/user/{escaped}\n"},
        {"progress download-csv",
         {"progress", "download-csv", "{}", "--filepath=out.csv"},
         "GET",
         "/api/progress/{}/csv",
         200,
         R"({"progressId":1,"csv":"a,b\n"})",
         "",
         "",
         {"out.csv", "a,b\n"}},
        {"report-pdf download",
         {"report-pdf", "download", "{}", "--filepath=out.pdf"},
         "GET",
         "/api/report-pdf/{}/file",
         200,
         "%PDF-1.4\n%hostile\n",
         "",
         "",
         {"out.pdf", "%PDF-1.4\n%hostile\n"}},
        {"instruction add language",
         {"instruction", "add", "language", "--instruction-id=3", "--locale-code={}"},
         "POST",
         "/api/instruction/3/lang/{}",
         200,
         "",
         "",
         "Successfully added locale to the instruction ID 3.\n",
         {},
         true},
    };
    auto put = [](std::string text, const std::string& marker, const std::string& value) {
        for (auto pos = text.find(marker); pos != std::string::npos; pos = text.find(marker, pos + value.size()))
            text.replace(pos, marker.size(), value);
        return text;
    };
    std::size_t cells = 0, tokenLeaks = 0;
    for (const auto& target : targets) {
        for (const auto& arg : args) {
            SCOPED_TRACE(target.name + " " + testing::PrintToString(arg.text));
            StubServer server;
            const bool refused = target.needsOneSegment && !arg.oneSegment;
            const std::string path = put(target.path, "{}", arg.escaped);
            if (!refused)
                server.add({target.method,
                            path,
                            std::nullopt,
                            target.status,
                            target.reply,
                            {{"Content-Type",
                              target.name == "report-pdf download" ? "application/pdf" : "application/json"}}});
            Sandbox box;
            box.configure(server, kToken);
            std::vector<std::string> argv;
            for (const auto& a : target.args) argv.push_back(put(a, "{}", arg.text));
            auto run = box.run(argv);
            ++cells;

            if (refused) {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err, "Invalid locale code: \"" + arg.text + "\"\n");  // none needs escaping
                EXPECT_TRUE(server.requests().empty());
            } else {
                EXPECT_EQ(run.status, target.err.starts_with("Error") ? 1 : 0);
                EXPECT_EQ(run.err, put(put(fill(target.err, server.url()), "{escaped}", arg.escaped), "{}", arg.text));
                const auto requests = server.requests();
                ASSERT_EQ(requests.size(), 1u);
                EXPECT_EQ(requests[0].method, target.method);
                EXPECT_EQ(requests[0].path, path);
                EXPECT_EQ(requests[0].query, "");
                EXPECT_FALSE(requests[0].hasHeader("X-Injected"));
                if (!target.file.first.empty()) {
                    EXPECT_EQ(box.readFile(target.file.first), target.file.second);
                }
            }
            EXPECT_EQ(run.out, refused ? "" : target.out);
            tokenLeaks += tokenShows(run, kToken);
        }
    }
    ::testing::Test::RecordProperty("cells", static_cast<int>(cells));
    ::testing::Test::RecordProperty("tokenLeaks", static_cast<int>(tokenLeaks));
    EXPECT_EQ(tokenLeaks, 0u);
}

}  // namespace
}  // namespace zem::e2e
