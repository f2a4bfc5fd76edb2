/*
 * Checks how a response status becomes success or an error text, and how caller-supplied headers
 * combine with the fixed ones. `checkRespCode` is run in its default mode and with
 * `Success::any2xx`, and the second test ties both modes together by comparing their messages.
 */
#include <gtest/gtest.h>


#include "http/request.hpp"

namespace zem::http {
namespace {

TEST(CheckRespCode, AcceptsOnlySuccessCodesAndWordsTheRest) {
    struct Case {
        long status;
        std::string body;
        std::optional<std::string> want;
    };
    // By default 202 is a failure although it is a 2xx code. The 401 text drops the body, 403 and
    // 404 append it to their own wording, and the other failures share one general text, which
    // ends in a blank when the body is empty.
    const Case cases[] = {
        {200, "{}", std::nullopt},
        {201, "{}", std::nullopt},
        {204, "", std::nullopt},
        {202, "queued", "The server returned the following error: queued"},
        {401, "ignored", "Not authenticated. Maybe token expired or got revoked?"},
        {403, "{\"error\":\"no\"}", "No permissions for this request. Original error: {\"error\":\"no\"}"},
        {404, "gone", "Requested resource not found. Original error: gone"},
        {500, "boom", "The server returned the following error: boom"},
        {302, "", "The server returned the following error: "},
        {400, "bad\nrequest", "The server returned the following error: bad\nrequest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto result = checkRespCode(Response{c.status, "http://h/api", c.body});
        if (c.want) {
            // `ASSERT_FALSE` leaves the test at once on an unexpected success, because the next
            // line reads `error()`, which needs a failed result.
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message, *c.want);
        } else {
            // The streamed operand is evaluated only when the expectation fails, so `error()` is
            // not touched on a successful result.
            EXPECT_TRUE(result.has_value()) << result.error().message;
        }
    }
}

// A request zem has no command for takes every 2xx; the failures keep their usual texts.
TEST(CheckRespCode, AnySuccessTakesEvery2xx) {
    struct Case {
        long status;
        bool success;
    };
    // 199 and 300 lie just outside the accepted range, 200 and 299 on its edges.
    const Case cases[] = {{200, true}, {202, true}, {203, true}, {206, true}, {299, true},
                          {199, false}, {300, false}, {304, false}, {404, false}, {500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(isSuccessStatus(c.status, Success::any2xx), c.success);
        auto result = checkRespCode(Response{c.status, "http://h/api", "body"}, Success::any2xx);
        EXPECT_EQ(result.has_value(), c.success);
        if (!c.success) {
            // The reference call has an empty URL and the default mode, so neither may influence
            // the wording of a failure.
            EXPECT_EQ(result.error().message, checkRespCode(Response{c.status, "", "body"}).error().message);
        }
    }
}

TEST(ExtraHeaders, ReplaceTheFixedHeaderOfTheirNameOrFollowThem) {
    const std::vector<Header> fixed = {{"Authorization", "Bearer t"}, {"User-Agent", "zem"}, {"Content-Type", "json"}};
    // Names compare without regard to case: `content-type` takes the place of `Content-Type`, in
    // the same position but with its own spelling. Extra headers replace only fixed ones, not each
    // other, so both `X-Trace` lines survive in their given order.
    auto merged = withExtraHeaders(fixed, {{"X-Trace", "1"}, {"content-type", "text/plain"}, {"X-Trace", "2"}});
    std::vector<std::string> lines;
    for (const auto& h : merged) lines.push_back(h.name + ": " + h.value);
    EXPECT_EQ(lines, (std::vector<std::string>{"Authorization: Bearer t", "User-Agent: zem", "content-type: text/plain",
                                               "X-Trace: 1", "X-Trace: 2"}));
}

}  // namespace
}  // namespace zem::http
