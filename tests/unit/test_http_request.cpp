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
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message, *c.want);
        } else {
            EXPECT_TRUE(result.has_value()) << result.error().message;
        }
    }
}

}  // namespace
}  // namespace zem::http
