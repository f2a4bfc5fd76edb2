/*
 * Checks the texts of the progress line and the switch that turns the line on. The text tests pass
 * fixed counts and elapsed times and compare the complete result, so they need neither a terminal
 * nor a clock. The last test works on state that configure changes and enabled reads back, and it
 * leaves that state off.
 */
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "util/progress.hpp"

namespace zem::progress {
namespace {

using namespace std::chrono_literals;

TEST(Progress, ByteCountsUseBinaryUnitsWithOneDecimal) {
    struct Case {
        std::uint64_t bytes;
        const char* want;
    };
    // Units step by 1024: 5 GiB plus 2^29 bytes, half a GiB, gives 5.5 GiB, and 2048 TiB keeps its
    // unit.
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {1048575, "1.0 MiB"},  // would round to "1024.0 KiB"
        {std::uint64_t{3} << 20, "3.0 MiB"},
        {(std::uint64_t{5} << 30) + (std::uint64_t{1} << 29), "5.5 GiB"},
        {std::uint64_t{2048} << 40, "2048.0 TiB"},
    };
    for (const auto& c : cases) EXPECT_EQ(byteCount(c.bytes), c.want) << c.bytes;
}

TEST(Progress, LineTexts) {
    struct Case {
        std::string got;
        const char* want;
    };
    // A total of 0 stands for an unknown size, so "of" and the percentage are left out. 512 KiB in
    // 2 s gives 256.0 KiB/s, but 400 ms shows no rate, and neither do 0 bytes in 3 s. 900 of 600
    // is capped at 100%.
    const Case cases[] = {
        {pagesText(1, 1), "Fetched 1 page, 1 record"},
        {pagesText(3, 0), "Fetched 3 pages, 0 records"},
        {pagesText(2, 400), "Fetched 2 pages, 400 records"},
        {transferText("Downloading", 512 << 10, 2 << 20, 0ms), "Downloading 512.0 KiB of 2.0 MiB (25%)"},
        {transferText("Downloading", 512 << 10, 2 << 20, 2s), "Downloading 512.0 KiB of 2.0 MiB (25%), 256.0 KiB/s"},
        {transferText("Uploading", 1 << 20, 0, 400ms), "Uploading 1.0 MiB"},
        {transferText("Uploading", 3 << 20, 0, 1500ms), "Uploading 3.0 MiB, 2.0 MiB/s"},
        {transferText("Downloading", 900, 600, 0ms), "Downloading 900 B of 600 B (100%)"},
        {transferText("Downloading", 0, 10, 0ms), "Downloading 0 B of 10 B (0%)"},
        {transferText("Downloading", 0, 0, 3s), "Downloading 0 B"},
        {pollsText(3, 10), "Waiting for the report PDF: poll 3 of 10"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Progress, OffUnlessConfiguredOnATerminal) {
    EXPECT_FALSE(enabled());
    // The test's standard error is no terminal under ctest: asking for the line changes nothing.
    if (isatty(2) == 0) {
        configure(true);
        EXPECT_FALSE(enabled());
    }
    configure(false);
    EXPECT_FALSE(enabled());
}

}  // namespace
}  // namespace zem::progress
