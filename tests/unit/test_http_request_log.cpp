/*
 * Checks the two notations for time spans: `formatElapsed` shortens to two decimals,
 * `formatDuration` keeps full nanosecond precision.
 */
#include <gtest/gtest.h>

#include "http/request_log.hpp"

namespace zem::http {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Digits are cut, not rounded: 153,279,999 ns gives `153.27ms`. Zeros left at the end are dropped,
// so 2,005,000 ns, cut to 2.00, reads `2ms`. The bytes `\xC2\xB5` are the micro sign in UTF-8.
TEST(FormatElapsed, CutsToTwoDecimalsOfTheLargestSmallerUnit) {
    const std::pair<nanoseconds, std::string> cases[] = {
        {153'279'999ns, "153.27ms"},
        {1'500'000'000ns, "1.5s"},
        {1'509'999'999ns, "1.5s"},
        {123'456'789'012ns, "2m3.45s"},
        {12'345ns, "12.34\xC2\xB5s"},
        {999ns, "999ns"},
        {1'000ns, "1\xC2\xB5s"},
        {1'000'000ns, "1ms"},
        {1'000'000'000ns, "1s"},
        {1'000'001'999ns, "1s"},
        {60s, "1m0s"},
        {3'723'999'999'999ns, "1h2m3.99s"},
        {0ns, "0s"},
        {2'005'000ns, "2ms"},
    };
    for (const auto& [elapsed, want] : cases) {
        SCOPED_TRACE(want);
        EXPECT_EQ(formatElapsed(elapsed), want);
    }
}

TEST(FormatDuration, WritesTheShortNotationWithoutTrailingZeros) {
    EXPECT_EQ(formatDuration(1'234'567ns), "1.234567ms");
    // Once hours appear, zero minutes and seconds are still written; only zeros at the end of a
    // fraction vanish.
    EXPECT_EQ(formatDuration(3600s), "1h0m0s");
    EXPECT_EQ(formatDuration(-1500ms), "-1.5s");
    EXPECT_EQ(formatDuration(61'000'000'001ns), "1m1.000000001s");
}

}  // namespace
}  // namespace zem::http
