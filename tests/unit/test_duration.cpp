/*
 * Checks the parser for durations such as 1h30m: accepted texts must give an exact count of
 * milliseconds, and refused ones one of three fixed messages.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "util/duration.hpp"

namespace zem {
namespace {

using std::chrono::milliseconds;

TEST(Duration, ParsesNumbersWithUnits) {
    struct Case {
        const char* text;
        std::int64_t ms;
    };
    // Parts with units add up, and each may have a fraction: 1h30m is 3,600,000 plus 1,800,000,
    // and 1m0.25s is 60,000 plus 250. The digit before the point may be absent, as in .5s.
    const Case cases[] = {
        {"30s", 30'000},   {"2m", 120'000},      {"1h", 3'600'000}, {"500ms", 500},
        {"1.5s", 1'500},   {"0.5m", 30'000},     {"1h30m", 5'400'000}, {"1m0.25s", 60'250},
        {"90s", 90'000},   {"1ms", 1},           {"2h1s", 7'201'000},  {".5s", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = parseDuration(c.text);
        ASSERT_TRUE(d) << d.error().message;
        EXPECT_EQ(d->count(), c.ms);
    }
}

TEST(Duration, RefusesWithTheReason) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A missing unit, a sign or a stray blank or newline gets the advice on the form. Well-formed
    // values under 1ms, such as 0.4ms, have their own message. 300000h is 1,080,000,000,000 ms,
    // which fits in 64 bits, so "too long" is a chosen limit and not just an overflow check.
    const Case cases[] = {
        {"", "use a number and a unit (ms, s, m or h), such as 30s, 2m or 1h"},
        {"30", "use a number and a unit (ms, s, m or h), such as 30s, 2m or 1h"},
        {"10x", "use a number and a unit (ms, s, m or h), such as 30s, 2m or 1h"},
        {"s", "use a number and a unit (ms, s, m or h), such as 30s, 2m or 1h"},
        {"-5s", "use a number and a unit (ms, s, m or h), such as 30s, 2m or 1h"},
        {"1s ", "use a number and a unit (ms, s, m or h), such as 30s, 2m or 1h"},
        {" 1s", "use a number and a unit (ms, s, m or h), such as 30s, 2m or 1h"},
        {"1.s.", "use a number and a unit (ms, s, m or h), such as 30s, 2m or 1h"},
        {"0s", "must be at least 1ms"},
        {"0.4ms", "must be at least 1ms"},
        {"99999999999999h", "too long"},
        {"300000h", "too long"},
        {"1h\n", "use a number and a unit (ms, s, m or h), such as 30s, 2m or 1h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = parseDuration(c.text);
        // Prints the parsed count if a text is accepted by mistake.
        ASSERT_FALSE(d) << d->count();
        EXPECT_EQ(d.error().message, c.message);
    }
}

}  // namespace
}  // namespace zem
