// jq filters on printed results: compile and run-time errors, results written by our writer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/jq.hpp"

namespace zem::json {
namespace {

// Compiles jq filters with JqFilter::compile and runs them over JSON text, comparing the result
// strings or the error message with exact expected text. A filter must compile before run can be
// called, so compile errors and run-time errors arrive as two separate failures. run takes the
// input text, a layout and a raw switch, and returns a vector with one string per jq result.
TEST(JsonJq, RefusesFiltersThatDoNotCompileWithJqsFirstMessage) {
    struct Case {
        const char* filter;
        const char* message;
    };
    const Case cases[] = {
        {".[", "Invalid --jq filter: syntax error, unexpected $end (Unix shell quoting issues?) at <top-level>, line 1"},
        {"nosuchfunction", "Invalid --jq filter: nosuchfunction/0 is not defined at <top-level>, line 1"},
        {".a | map(", "Invalid --jq filter: syntax error, unexpected $end (Unix shell quoting issues?) at <top-level>, line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const auto filter = JqFilter::compile(c.filter);
        ASSERT_FALSE(filter.has_value());
        EXPECT_EQ(filter.error().message, c.message);
    }
}

TEST(JsonJq, WritesResultsWithOurWriter) {
    struct Case {
        const char* name;
        const char* filter;
        std::string input;
        JqLayout layout;
        JqRaw raw;
        std::vector<std::string> want;
    };
    const std::string list = R"([{"id":1,"name":"A & B <x>","tag":"\u003cb\u003e"},{"id":2,"name":"tab\there","tag":null}])";
    // Numbers lose what a double cannot hold: 9007199254740993 is 2^53 + 1 and has no double of
    // its own, so it prints as 9007199254740992. A plain halt ends the run as a success, so 1,
    // halt, 2 yields just 1.
    const Case cases[] = {
        {"identity keeps key order", ".[0]", list, JqLayout::indented, JqRaw::no,
         {"{\n  \"id\": 1,\n  \"name\": \"A & B <x>\",\n  \"tag\": \"<b>\"\n}"}},
        {"one result per element", ".[].id", list, JqLayout::indented, JqRaw::no, {"1", "2"}},
        {"compact layout", "map({id})", list, JqLayout::compact, JqRaw::no, {R"([{"id":1},{"id":2}])"}},
        {"strings escaped as we escape them", ".[1].name, \"\\u2028\\u0001\"", list, JqLayout::indented, JqRaw::no,
         {R"("tab\there")", R"("\u2028\u0001")"}},
        {"raw strings bare", ".[].name", list, JqLayout::indented, JqRaw::yes, {"A & B <x>", "tab\there"}},
        {"raw leaves other values JSON", ".[].tag", list, JqLayout::indented, JqRaw::yes, {"<b>", "null"}},
        {"no result", "empty", list, JqLayout::indented, JqRaw::no, {}},
        {"empty containers", "{}, []", "null", JqLayout::indented, JqRaw::no, {"{}", "[]"}},
        {"integral numbers without fraction or exponent", "1e3, 4294967296, -0, 1e21, 2.5, 0.1, 1e-7", "null",
         JqLayout::indented, JqRaw::no, {"1000", "4294967296", "0", "1000000000000000000000", "2.5", "0.1", "1e-7"}},
        {"integers beyond 2^53 lose digits", ".[]", "[12345678901234567891,-1234567890123456789,9007199254740993]",
         JqLayout::indented, JqRaw::no, {"12345678901234567000", "-1234567890123456800", "9007199254740992"}},
        {"numbers without JSON form are null", "nan, infinite", "null", JqLayout::indented, JqRaw::no, {"null", "null"}},
        {"halt ends the results", "1, halt, 2", "null", JqLayout::indented, JqRaw::no, {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto filter = JqFilter::compile(c.filter);
        // Stops the test when compile failed, since filter-> below needs a value.
        ASSERT_TRUE(filter.has_value()) << filter.error().message;
        const auto results = filter->run(c.input, c.layout, c.raw);
        ASSERT_TRUE(results.has_value()) << results.error().message;
        EXPECT_EQ(*results, c.want);
    }
}

TEST(JsonJq, RunTimeErrorsGiveJqsMessageAndNoResults) {
    struct Case {
        const char* filter;
        std::string message;
    };
    // The input is [1,2] for each row. In the second row 1 has already been produced when error is
    // raised, yet the run returns the error alone and the 1 is lost. An error value that is not a
    // string is shown as compact JSON, and the newline ending the halt_error text is dropped.
    const Case cases[] = {
        {".[] | .id", "jq: error: Cannot index number with string \"id\""},
        {"1, error(\"stop here\")", "jq: error: stop here"},
        {"error({\"a\":1})", "jq: error: (not a string): {\"a\":1}"},
        {"\"bye\\n\" | halt_error", "jq: error: bye"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const auto filter = JqFilter::compile(c.filter);
        ASSERT_TRUE(filter.has_value()) << filter.error().message;
        const auto results = filter->run("[1,2]", JqLayout::indented, JqRaw::no);
        ASSERT_FALSE(results.has_value());
        EXPECT_EQ(results.error().message, c.message);
    }
}

TEST(JsonJq, OneFilterRunsOnManyInputs) {
    // --ndjson runs the filter once per record.
    const auto filter = JqFilter::compile(".id");
    ASSERT_TRUE(filter.has_value());
    // A good and a failing run alternate on the same compiled filter: .id gives 5 for the object
    // and an error for the array [1]. Repeating the pair shows that a failed run leaves nothing
    // behind that spoils the next.
    for (int i = 0; i < 3; ++i) {
        const auto first = filter->run(R"({"id":5})", JqLayout::compact, JqRaw::no);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(*first, std::vector<std::string>{"5"});
        EXPECT_FALSE(filter->run("[1]", JqLayout::compact, JqRaw::no).has_value());
    }
}

}  // namespace
}  // namespace zem::json
