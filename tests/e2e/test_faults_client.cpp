// The client's one overall budget, at the client layer with short budgets: a trickling body,
// a silent server or a redirect chain cannot extend an exchange past it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "../gzip_kit.hpp"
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

// Takes each piece of a body slowly, as a busy disk would.
class SlowSink final : public http::BodySink {
public:
    bool accepts(long status) const override { return status == 200; }
    Result<void> write(std::string_view data) override {
        if (bytes == 0) first = Clock::now();
        bytes += data.size();
        std::this_thread::sleep_for(5ms);
        // Ends a run the client no longer bounds, so the test fails instead of hanging.
        if (Clock::now() - first > 10s) return fail("the sink gave up");
        return {};
    }
    std::uint64_t bytes = 0;
    Clock::time_point first;
};

// libcurl looks at its time-out only between reads from the socket, and one read of a
// compressed reply can inflate to thousands of pieces: here each read of 16 KiB makes about
// 16 MiB, some five seconds of the slow sink's time, so only a check for every piece keeps the
// budget.
TEST(ClientBudget, HoldsWhileAReplyInflates) {
    zem::gz::GzipWriter writer;
    const std::string piece = writer.flushed(std::string(1u << 20, '\0'));
    ASSERT_LT(piece.size(), 2048u);
    FaultServer server(Fault::endlessGzip, piece);
    SlowSink sink;
    auto request = get(server.url() + "/api/report-pdf/1/file");
    request.sink = &sink;
    auto timed = sendTimed(request);
    ASSERT_FALSE(timed.response.has_value());
    EXPECT_TRUE(timed.response.error().message.starts_with("Get \"" + server.url() +
                                                           "/api/report-pdf/1/file\": Operation timed out after "))
        << timed.response.error().message;
    EXPECT_GT(sink.bytes, 0u);
    EXPECT_GE(timed.elapsed, kBudget - 100ms);
    EXPECT_LT(timed.elapsed, kBudget + 1s);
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
