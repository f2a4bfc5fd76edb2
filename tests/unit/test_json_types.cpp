// Nullable values and time stamps: parsing and printing of date-times, and the round trip
// of each nullable type from a reply value to its printed form.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "json/codec.hpp"
#include "json/types.hpp"

namespace zem::json {
namespace {

// One parse feeds both printers, so a row checks the stored instant and the stored offset
// together: formatRFC3339 keeps the offset as received, formatMillisUTC has to move the time to
// UTC first.
TEST(JsonTime, ParsesAndPrintsRFC3339) {
    struct Case {
        const char* input;
        const char* rfc3339;  // in the received zone, shortest fraction
        const char* millis;   // in UTC, milliseconds cut
    };
    // UTC is the local time minus the offset: 00:10:11-05:30 becomes 05:40:11, and
    // 00:30:00.5+01:00 falls back into the year before. With -23:59 the last second of 9999
    // becomes 23:58:59 a day later, so the UTC form needs a five-digit year. Of ten fraction
    // digits nine are kept, without rounding up. +00:00 prints as Z.
    const Case cases[] = {
        {"2018-10-04T10:35:52.984000Z", "2018-10-04T10:35:52.984Z", "2018-10-04T10:35:52.984Z"},
        {"2018-10-04T10:35:52.98456Z", "2018-10-04T10:35:52.98456Z", "2018-10-04T10:35:52.984Z"},
        {"2019-07-23T13:10:11+02:00", "2019-07-23T13:10:11+02:00", "2019-07-23T11:10:11.000Z"},
        {"2019-07-23T00:10:11-05:30", "2019-07-23T00:10:11-05:30", "2019-07-23T05:40:11.000Z"},
        {"2019-01-01T00:30:00.5+01:00", "2019-01-01T00:30:00.5+01:00", "2018-12-31T23:30:00.500Z"},
        {"2020-02-29T23:59:59.9999999999Z", "2020-02-29T23:59:59.999999999Z", "2020-02-29T23:59:59.999Z"},
        {"2018-10-04T10:35:52+00:00", "2018-10-04T10:35:52Z", "2018-10-04T10:35:52.000Z"},
        {"2000-01-01T00:00:00.000Z", "2000-01-01T00:00:00Z", "2000-01-01T00:00:00.000Z"},
        {"1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59.500Z"},
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z", "0001-01-01T00:00:00.000Z"},
        {"9999-12-31T23:59:59.000000001-23:59", "9999-12-31T23:59:59.000000001-23:59",
         "10000-01-01T23:58:59.000Z"},
        {"2400-02-29T12:00:00Z", "2400-02-29T12:00:00Z", "2400-02-29T12:00:00.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto t = parseRFC3339(c.input);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(formatRFC3339(*t), c.rfc3339);
        EXPECT_EQ(formatMillisUTC(*t), c.millis);
    }
    EXPECT_TRUE(parseRFC3339("0001-01-01T00:00:00Z")->isZero());
    // 13:10:11 at +02:00 and 11:10:11 at Z are one moment, so the comparison must not look at the
    // offset.
    EXPECT_TRUE(parseRFC3339("2019-07-23T13:10:11+02:00")->sameInstant(*parseRFC3339("2019-07-23T11:10:11Z")));
    // A default Timestamp is the first second of year 1, not the Unix epoch of 1970.
    EXPECT_EQ(formatMillisUTC(Timestamp{}), "0001-01-01T00:00:00.000Z");
}

// Time stamps that code sets rather than parses may lie outside the years 0 to 9999 or carry
// fractions and offsets no reply has; they still print every field.
TEST(JsonTime, PrintsTimeStampsOutsideTheParsedRange) {
    struct Case {
        Timestamp time;
        const char* rfc3339;
        const char* millis;
    };
    // Year 0 is a leap year when the Gregorian rules are carried backwards, so it starts 366 days
    // of 86400 seconds before year 1; with 365 the first row would print 2 January.
    constexpr std::int64_t kYearZero = Timestamp::kZeroUnixSeconds - 366 * 86400;
    // The members are Unix seconds, nanoseconds and an offset in seconds. In {0, 120, 90} the 120
    // ns print as .00000012 and the offset moves the clock to 00:01:30, but the zone shows whole
    // minutes only, +00:01. 253402300800 is the first second of year 10000.
    const Case cases[] = {
        {{kYearZero, 0, 0}, "0000-01-01T00:00:00Z", "0000-01-01T00:00:00.000Z"},
        {{kYearZero - 1, 5000000, 0}, "-0001-12-31T23:59:59.005Z", "-0001-12-31T23:59:59.005Z"},
        {{0, 120, 90}, "1970-01-01T00:01:30.00000012+00:01", "1970-01-01T00:00:00.000Z"},
        {{0, 100000000, -36000}, "1969-12-31T14:00:00.1-10:00", "1970-01-01T00:00:00.100Z"},
        {{253402300800, 0, 0}, "10000-01-01T00:00:00Z", "10000-01-01T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rfc3339);
        EXPECT_EQ(formatRFC3339(c.time), c.rfc3339);
        // Each form has a second function that returns a text object, and both must agree. The
        // temporary lives to the end of the full expression, so its view is read in time.
        EXPECT_EQ(rfc3339Text(c.time).view(), c.rfc3339);
        EXPECT_EQ(formatMillisUTC(c.time), c.millis);
        EXPECT_EQ(millisUTCText(c.time).view(), c.millis);
    }
}

// Dates are checked against the calendar: 1900 is divisible by 100 but not by 400 and has no 29
// February, unlike 2400 in the accepted table. Second 60 is refused, so a leap second cannot be
// parsed. A blank or a second Z at the end fails because the whole text has to be used up.
TEST(JsonTime, RefusesAnythingButStrictRFC3339) {
    const char* cases[] = {
        "",
        "2018-10-04",
        "2018-10-04T10:35:52",        // no zone
        "2018-10-04 10:35:52Z",       // blank for T
        "2018-10-04t10:35:52Z",       // lower-case t
        "2018-10-04T10:35:52z",       // lower-case z
        "2018-02-29T10:00:00Z",       // not a leap year
        "1900-02-29T10:00:00Z",       // not a leap year either
        "2018-04-31T10:00:00Z",
        "2018-13-01T00:00:00Z",
        "2018-00-01T00:00:00Z",
        "2018-10-00T00:00:00Z",
        "2018-10-04T24:00:00Z",
        "2018-10-04T10:60:00Z",
        "2018-10-04T10:35:60Z",
        "2018-10-04T1:35:52Z",        // one-digit hour
        "18-10-04T10:35:52Z",
        "+2018-10-04T10:35:52Z",
        "2018-10-04T10:35:52.Z",      // fraction without digits
        "2018-10-04T10:35:52,5Z",     // comma fraction
        "2018-10-04T10:35:52+2:00",
        "2018-10-04T10:35:52+0200",
        "2018-10-04T10:35:52+24:00",
        "2018-10-04T10:35:52+02:60",
        "2018-10-04T10:35:52Z ",
        "2018-10-04T10:35:52ZZ",
        "2018-1a-04T10:35:52Z",
    };
    for (const char* c : cases) EXPECT_FALSE(parseRFC3339(c).has_value()) << c;
}

// Decodes `reply` into a fresh `T` and prints it the way results are printed.
template <class T>
Result<std::string> roundTrip(std::string_view reply) {
    // Value-initialised, so a null reply that leaves the held value alone prints a known start
    // value; for CustomTimeFormat that is year 1.
    T value{};
    if (auto decoded = decode(reply, value); !decoded) return std::unexpected(decoded.error());
    auto printed = JSONMarshalIndentNoEscape(value, "", "  ");
    if (!printed) return printed;
    printed->pop_back();  // the final line break
    return printed;
}

// The types differ from row to row, so each row holds its round trip as a callable with one common
// signature, and a single loop can run them all.
struct RoundTripCase {
    const char* type;
    std::function<Result<std::string>(std::string_view)> run;
    const char* reply;
    const char* printed;  // nullptr: the decode fails
};

TEST(JsonNullTypes, RoundTripFromReplyToOutput) {
    const auto str = roundTrip<JSONNullString>;
    const auto i64 = roundTrip<JSONNullInt64>;
    const auto obj = roundTrip<JSONNullObject>;
    const auto tim = roundTrip<JSONNullTime>;
    const auto cus = roundTrip<CustomTimeFormat>;
    const auto rcv = roundTrip<ReceivedValue>;
    const RoundTripCase cases[] = {
        {"JSONNullString", str, R"("Anna & Ben")", R"("Anna \u0026 Ben")"},
        {"JSONNullString", str, R"("<b>")", R"("\u003cb\u003e")"},
        {"JSONNullString", str, "\"a\xe2\x80\xa8" "b\"", R"("a\u2028b")"},
        {"JSONNullString", str, R"("")", R"("")"},
        {"JSONNullString", str, "null", "null"},
        {"JSONNullString", str, "5", nullptr},
        {"JSONNullString", str, "{}", nullptr},
        {"JSONNullInt64", i64, "42", "42"},
        {"JSONNullInt64", i64, "-9223372036854775808", "-9223372036854775808"},
        {"JSONNullInt64", i64, "null", "null"},
        {"JSONNullInt64", i64, R"("42")", nullptr},
        {"JSONNullInt64", i64, "1.0", nullptr},
        {"JSONNullInt64", i64, "1e3", nullptr},
        {"JSONNullInt64", i64, "9223372036854775808", nullptr},
        {"JSONNullInt64", i64, "true", nullptr},
        {"JSONNullObject", obj, R"({ "a": [1, 2] })", "{\n  \"a\": [\n    1,\n    2\n  ]\n}"},
        {"JSONNullObject", obj, R"("x")", R"("x")"},
        {"JSONNullObject", obj, "false", "false"},
        {"JSONNullObject", obj, "0", "0"},
        {"JSONNullObject", obj, R"("")", R"("")"},
        {"JSONNullObject", obj, "1.50", "1.50"},
        {"JSONNullObject", obj, "[]", "[]"},
        {"JSONNullObject", obj, R"({"h":"<i>\u003e</i>"})", "{\n  \"h\": \"\\u003ci\\u003e\\u003e\\u003c/i\\u003e\"\n}"},
        {"JSONNullObject", obj, "null", "null"},
        {"ReceivedValue", rcv, R"({"z": 1, "a": {"h": "<i>&", "n": [1.50, -0e3, null]}})",
         "{\n  \"z\": 1,\n  \"a\": {\n    \"h\": \"<i>&\",\n    \"n\": [\n      1.50,\n      -0e3,\n      null\n    ]\n  }\n}"},
        {"ReceivedValue", rcv, "\"a\xe2\x80\xa8" "b\\u003c\"", R"("a\u2028b\u003c")"},
        {"ReceivedValue", rcv, "null", "null"},
        {"ReceivedValue", rcv, "{\"a\":", nullptr},
        {"ReceivedValue", rcv, "[1] 2", nullptr},
        {"JSONNullTime", tim, R"("2018-10-04T10:35:52.984000Z")", R"("2018-10-04T10:35:52.984Z")"},
        {"JSONNullTime", tim, R"("2019-07-23T13:10:11+02:00")", R"("2019-07-23T13:10:11+02:00")"},
        {"JSONNullTime", tim, "null", "null"},
        {"JSONNullTime", tim, R"("yesterday")", nullptr},
        {"JSONNullTime", tim, "1538649352", nullptr},
        {"JSONNullTime", tim, R"("2018-10-04T10:35:52\u005a")", R"("2018-10-04T10:35:52Z")"},
        {"JSONNullTime", tim, R"("2019-07-23T13:10:1\u0031+02:00")", R"("2019-07-23T13:10:11+02:00")"},
        {"JSONNullTime", tim, R"("\u0032019-07-23T13:10:11.5\/")", nullptr},
        {"JSONNullTime", tim, R"("2019-07-23T13:10:11Z\n")", nullptr},
        {"JSONNullTime", tim, R"("2019-07-23\t13:10:11Z")", nullptr},
        {"CustomTimeFormat", cus, R"("2018-10-04T10:35:52.98456Z")", R"("2018-10-04T10:35:52.984Z")"},
        {"CustomTimeFormat", cus, R"("2019-07-23T13:10:11+02:00")", R"("2019-07-23T11:10:11.000Z")"},
        {"CustomTimeFormat", cus, R"("2018-10-04T10:35:59.9999Z")", R"("2018-10-04T10:35:59.999Z")"},
        {"CustomTimeFormat", cus, "null", R"("0001-01-01T00:00:00.000Z")"},
        {"CustomTimeFormat", cus, R"("2018-10-04")", nullptr},
        {"CustomTimeFormat", cus, R"("2019-07-23T13:10:1\u0031Z")", R"("2019-07-23T13:10:11.000Z")"},
        {"CustomTimeFormat", cus, R"("2019-07-23T13:10:11\u002e25\u002B02:00")", R"("2019-07-23T11:10:11.250Z")"},
        {"CustomTimeFormat", cus, R"("2019-07-23T13:10:1\u0031Z\u0000")", nullptr},
        {"CustomTimeFormat", cus, R"("2019-07-23T13:10:1\u00311Z")", nullptr},
        {"CustomTimeFormat", cus, "[]", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.reply);
        const auto result = c.run(c.reply);
        if (c.printed == nullptr) {
            // *result is evaluated only when the expectation fails, which is when a value exists.
            EXPECT_FALSE(result.has_value()) << *result;
        } else {
            ASSERT_TRUE(result.has_value()) << result.error().message;
            EXPECT_EQ(*result, c.printed);
        }
    }
}

// A received value is escaped as the writer's own strings are: with HTML escaping only when
// the writer asks for it, unlike the raw values of records.
TEST(JsonNullTypes, AReceivedValueFollowsTheWritersEscaping) {
    const ReceivedValue value{R"({"h": "<&>"})"};
    EXPECT_EQ(encodeCompact(value, EscapeHTML::no), R"({"h":"<&>"})");
    EXPECT_EQ(encodeCompact(value, EscapeHTML::yes), R"({"h":"\u003c\u0026\u003e"})");
    // The same text held by a JSONNullObject comes out escaped even with EscapeHTML::no, as its
    // raw value does not follow the writer's setting.
    EXPECT_EQ(encodeCompact(JSONNullObject{value.Text, true}, EscapeHTML::no), R"({"h":"\u003c\u0026\u003e"})");
}

// Null clears Valid but need not clear the data beside it, so code that reads such a value has to
// look at Valid first.
TEST(JsonNullTypes, NullKeepsTheHeldValueOfPlainAndTimeFields) {
    JSONNullString s{"kept", true};
    ASSERT_TRUE(decode("null", s).has_value());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(s, (JSONNullString{"kept", false}));

    // Starts from a time other than the default, as a reset to the default would otherwise look
    // like an untouched value.
    CustomTimeFormat t{*parseRFC3339("2020-01-02T03:04:05Z")};
    ASSERT_TRUE(decode("null", t).has_value());
    EXPECT_EQ(formatMillisUTC(t.Time), "2020-01-02T03:04:05.000Z");

    JSONNullTime n{*parseRFC3339("2020-01-02T03:04:05Z"), true};
    ASSERT_TRUE(decode("null", n).has_value());
    EXPECT_FALSE(n.Valid);
}

TEST(JsonNullTypes, RawObjectKeepsTheTextAsReceived) {
    JSONNullObject o;
    ASSERT_TRUE(decode(R"(  { "a" :  [1,  2.50e1], "b": "\u00e9<"}  )", o).has_value());
    EXPECT_TRUE(o.Valid);
    EXPECT_EQ(o.Raw, R"({ "a" :  [1,  2.50e1], "b": "\u00e9<"})");

    // A raw value set by code that is not JSON cannot be printed.
    const JSONNullObject broken{"{not json", true};
    // Valid is true, so the printer has to read Raw and meets the bad text there; the failure
    // comes back as an error result.
    const auto printed = JSONMarshalIndentNoEscape(broken, "", "  ");
    ASSERT_FALSE(printed.has_value());
    EXPECT_NE(printed.error().message.find("not valid JSON"), std::string::npos);
}

}  // namespace
}  // namespace zem::json
