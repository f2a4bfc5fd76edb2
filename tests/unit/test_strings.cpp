/*
 * Checks the parsing, splitting, terminal-escaping and UTF-8 helpers against literal inputs and
 * expected results. Most cases sit in tables walked by a loop, with SCOPED_TRACE or a streamed
 * value naming the failing input. No state is shared between the tests, so they can run in any
 * order.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "util/strings.hpp"
#include "util/terminal.hpp"
#include "util/utf8.hpp"

namespace zem {
namespace {

TEST(Strings, ParseDecimalAcceptsOnlySignAndDigits) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> want;
    };
    // The last three rows sit on the 64-bit limits: 9223372036854775807 still parses, one more
    // gives nullopt instead of wrapping, and the lowest negative value is accepted.
    const Case cases[] = {
        {"0", 0},
        {"-12", -12},
        {"+7", 7},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
        {" 1", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDecimal(c.text), c.want);
    }
}

TEST(Strings, ParseBoolKnowsTheTextForms) {
    for (const char* t : {"1", "t", "T", "true", "TRUE", "True"}) EXPECT_EQ(parseBool(t), true) << t;
    for (const char* f : {"0", "f", "F", "false", "FALSE", "False"}) EXPECT_EQ(parseBool(f), false) << f;
    for (const char* x : {"yes", "tRUE", "", "2"}) EXPECT_EQ(parseBool(x), std::nullopt) << x;
}

TEST(Terminal, ShowControlsEscapesWhatActsOnATerminal) {
    // Literals such as "\x9b" "31m" are split because a hex escape would otherwise swallow the
    // digits after it. The NUL case passes its length, 8, since a plain literal would end at the
    // NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text, tabs\tand\nline breaks", "plain text, tabs\tand\nline breaks"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
        {"over\rwrite\b\x7f", "over\\x0dwrite\\x08\\x7f"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\xc2\x9b" "31m", "\\u009b31m"},                 // C1 control as UTF-8
        {"\x9b" "31m", "\\x9b31m"},                        // C1 control as a lone byte
        {"\xc2\xa0\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80", "\xc2\xa0\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80"},
        {"\xff\xc3 latin-1 \xe9", "\xff\xc3 latin-1 \xe9"},  // other invalid bytes stay
        {"a\\x1b stays", "a\\x1b stays"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(showControls(text), shown);
    }
}

TEST(Strings, SplitKeepsEmptyParts) {
    EXPECT_EQ(split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    // An empty input gives one empty part, not an empty list.
    EXPECT_EQ(split("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(trim("  x y \n"), "x y");
}

}  // namespace
}  // namespace zem

namespace zem {
namespace {

// Valid exactly when every character decodes, wherever the sequence sits against the
// eight-byte steps over ASCII.
TEST(Utf8, IsValidAgreesWithTheDecoderAtEveryPosition) {
    // The refused pieces include a lone continuation byte, overlong forms, a surrogate (ED A0 80),
    // a value just past U+10FFFF and cut-off sequences.
    const std::vector<std::pair<std::string, bool>> pieces = {
        {"\xC3\xA4", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\x80", false},
        {"\xC0\xAF", false},
        {"\xC3", false},
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF0\x9F\x98", false},
        {"\xFF", false},
    };
    for (const auto& [piece, valid] : pieces) {
        // Offsets 0 to 17 move the piece across two eight-byte boundaries; at 7, a two-byte piece
        // straddles the first one.
        for (std::size_t before = 0; before < 18; ++before) {
            for (std::size_t after : {0u, 1u, 7u, 9u}) {
                const std::string text = std::string(before, 'a') + piece + std::string(after, 'b');
                SCOPED_TRACE(testing::PrintToString(text));
                EXPECT_EQ(utf8::isValid(text), valid);
            }
        }
    }
    EXPECT_TRUE(utf8::isValid(""));
    EXPECT_TRUE(utf8::isValid(std::string(1000, 'x')));
}

}  // namespace
}  // namespace zem
