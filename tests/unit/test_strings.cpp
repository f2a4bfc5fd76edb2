#include "util/strings.hpp"

#include <gtest/gtest.h>

namespace zem {
namespace {

TEST(Strings, ParseDecimalAcceptsOnlySignAndDigits) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> want;
    };
    const Case cases[] = {
        {"0", 0},         {"-12", -12},    {"+7", 7},
        {"", std::nullopt}, {"-", std::nullopt}, {"1.0", std::nullopt},
        {"0x10", std::nullopt}, {" 1", std::nullopt},
        {"9223372036854775807", INT64_MAX}, {"9223372036854775808", std::nullopt},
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

TEST(Strings, SplitKeepsEmptyParts) {
    EXPECT_EQ(split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(split("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(trim("  x y \n"), "x y");
}

}  // namespace
}  // namespace zem
