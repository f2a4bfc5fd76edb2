// Redirects through the built binary, with made-up Tarvello host names reaching the stub
// server as an HTTP proxy: which redirects are refused and which are followed, what the
// follow-up request carries, where the token goes, how the configuration file changes, and
// how a loop ends. Then tokens that cannot travel in a header, and path arguments that try to
// break out of their path segment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    static const std::vector<Command> kCommands = {
        {"get", {"unit", "get", "7"}, "GET", "/api/unit/7", "", "Error running GET api/unit/7: Get ", kUnitPrinted, ""},
        {"create", {"unit", "create", "--name=x"}, "POST", "/api/unit", R"({"name":"x"})", "Error creating unit: Post ",
         kUnitPrinted, ""},
        {"groupDelete", {"group", "delete", "--group-ids=4"}, "DELETE", "/api/groups/", R"({"groupIds":[4]})",
         "Error occurred while deleting groups: Delete ", "", "Successfully deleted groups\n"},
        {"groupArchive", {"group", "archive", "--group-ids=4"}, "PATCH", "/api/groups", R"({"archiveGroupIds":[4]})",
         "Error occurred while archived groups: Patch ", "", "Successfully archived groups\n"},
    };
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
                    origin.add({command.method, (named ? host : "") + command.path, std::nullopt, code, "",
                                {{"Location", location}}});
                    Sandbox box;
                    box.writeFile(".zem.yaml", configFor(host));
                    auto run = box.run(command.args, withEnv(named ? origin.url() : "", debug));
                    ++cells;

                    EXPECT_EQ(run.status, 1);
                    EXPECT_EQ(run.out, "");
                    auto split = splitRequestLog(run.err);
                    EXPECT_EQ(split.rest, command.prefix + "\"" + host + command.path +
                                              "\": bad redirect. Tokens not forwarded\n");
                    if (debug) expectRequestLog(split.log, {{command.method, host + command.path, code}});
                    else EXPECT_TRUE(split.log.empty());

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
                proxy.add({command.method, kAssistant + command.path, std::nullopt, code, "",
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
                else EXPECT_TRUE(split.log.empty());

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

// A chain the rule keeps accepting (a host redirecting to itself, or two hosts to each other)
// ends after 20 redirects, long before the time-out, with the file holding the rewritten host.
TEST(RedirectMatrix, LoopEndsAfterTwentyRedirects) {
    std::size_t cells = 0, tokenLeaks = 0;
    for (int code : kRedirectCodes) {
        for (bool twoHosts : {false, true}) {
            SCOPED_TRACE(std::to_string(code) + (twoHosts ? " between two hosts" : " to itself"));
            const std::string first = kAssistant + "/api/unit/7";
            const std::string second = twoHosts ? kInstance + "/api/unit/7" : first;
            StubServer proxy;
            proxy.add({"GET", first, std::nullopt, code, "", {{"Location", second}}, true});
            if (twoHosts) proxy.add({"GET", second, std::nullopt, code, "", {{"Location", first}}, true});
            Sandbox box;
            box.writeFile(".zem.yaml", configFor(kAssistant));
            auto run = box.run({"unit", "get", "7"}, withEnv(proxy.url(), code == 302));
            ++cells;

            const std::string last = first;  // the 21st request, whose redirect is refused
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            auto split = splitRequestLog(run.err);
            EXPECT_EQ(split.rest, "Error running GET api/unit/7: Get \"" + last + "\": stopped after 20 redirects\n");
            const auto requests = proxy.requests();
            ASSERT_EQ(requests.size(), 21u);
            std::vector<Hop> hops;
            for (std::size_t i = 0; i < requests.size(); ++i) {
                const std::string url = i % 2 == 0 || !twoHosts ? first : second;
                EXPECT_EQ(requests[i].path, url);
                EXPECT_EQ(requests[i].header("Authorization"), "Bearer " + kToken);
                hops.push_back({"GET", url, code});
            }
            if (code == 302) expectRequestLog(split.log, hops);
            EXPECT_EQ(box.readFile(".zem.yaml"), configFor(kRewritten));
            tokenLeaks += tokenShows(run, kToken);
        }
    }
    ::testing::Test::RecordProperty("cells", static_cast<int>(cells));
    ::testing::Test::RecordProperty("tokenLeaks", static_cast<int>(tokenLeaks));
    EXPECT_EQ(tokenLeaks, 0u);
}

}  // namespace
}  // namespace zem::e2e
