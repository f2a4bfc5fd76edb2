// The client's one overall budget, at the client layer with short budgets: a trickling body,
// a silent server or a redirect chain cannot extend an exchange past it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "fault_server.hpp"
#include "http/client.hpp"

namespace zem::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kBudget = 1500ms;
// The issue's bound for ending a run: its time-out plus 2 s.
constexpr auto kBound = kBudget + 2s;

http::Request get(const std::string& url) {
    return http::Request{.method = "GET", .url = url, .headers = {{"Authorization", "Bearer t"}}, .body = {}};
}

struct Timed {
    Result<http::Response> response;
    Clock::duration elapsed;
};

Timed sendTimed(const http::Request& request) {
    http::Client client(http::ClientSettings{.timeout = kBudget});
    auto start = Clock::now();
    auto response = client.send(request);
    return {std::move(response), Clock::now() - start};
}

TEST(ClientBudget, EndsSlowServersAtTheBudget) {
    struct Row {
        Fault fault;
        std::string body;
    };
    const std::vector<Row> rows = {
        {Fault::trickleBody, R"({"pageIndex":0,"pageSize":100,"items":[]})"},
        {Fault::silent, "{}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(faultName(row.fault));
        FaultServer server(row.fault, row.body);
        auto timed = sendTimed(get(server.url() + "/api/groups"));
        ASSERT_FALSE(timed.response.has_value());
        EXPECT_TRUE(timed.response.error().message.starts_with("Get \"" + server.url() + "/api/groups\": "))
            << timed.response.error().message;
        EXPECT_NE(timed.response.error().message.find("timed out"), std::string::npos)
            << timed.response.error().message;
        EXPECT_LT(timed.elapsed, kBound);
        EXPECT_EQ(server.connections(), 1u);
    }
}

TEST(ClientBudget, AnswerWithinTheBudgetSucceeds) {
    FaultServer server(Fault::delayedAnswer, R"({"id":1})", "application/json", 300ms);
    auto timed = sendTimed(get(server.url() + "/api/unit/1"));
    ASSERT_TRUE(timed.response.has_value()) << timed.response.error().message;
    EXPECT_EQ(timed.response->status, 200);
    EXPECT_EQ(timed.response->body, R"({"id":1})");
}

// Redirects from an editor host are followed (the instance rule), here through a proxy that
// answers every hop with a slow 302 back to itself: the chain ends at the one budget.
TEST(ClientBudget, RedirectChainCannotExtendIt) {
    FaultServer proxy(Fault::slowRedirect, "", "application/json", 200ms);
    ::setenv("HTTP_PROXY", proxy.url().c_str(), 1);
    auto timed = sendTimed(get("http://editor.acme." ZEM_SERVICE_DOMAIN ".io/api/groups"));
    ::unsetenv("HTTP_PROXY");
    ASSERT_FALSE(timed.response.has_value());
    EXPECT_NE(timed.response.error().message.find("timed out"), std::string::npos) << timed.response.error().message;
    EXPECT_LT(timed.elapsed, kBound);
    EXPECT_GE(proxy.requestHeads().size(), 3u) << "the chain was not followed";
}

}  // namespace
}  // namespace zem::e2e
