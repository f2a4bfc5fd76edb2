// The JSON writer: string escapes, number forms, compaction of raw values and layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "json/writer.hpp"

namespace zem::json {
namespace {

// The input is a std::string and not a C string so that it can hold a zero byte.
struct EscapeCase {
    const char* name;
    std::string input;
    std::string plain;  // EscapeHTML::no
    std::string html;   // EscapeHTML::yes
};

TEST(JsonWriter, EscapesStrings) {
    const EscapeCase cases[] = {
        {"plain", "plain text", R"("plain text")", R"("plain text")"},
        {"named escapes", "a\nb\rc\td", R"("a\nb\rc\td")", R"("a\nb\rc\td")"},
        {"quote and backslash", "q\"b\\", R"("q\"b\\")", R"("q\"b\\")"},
        {"other control characters", std::string("\x01\x1f\b\f\0z", 6), R"("\u0001\u001f\u0008\u000c\u0000z")",
         R"("\u0001\u001f\u0008\u000c\u0000z")"},
        {"delete and slash pass", "\x7f/", "\"\x7f/\"", "\"\x7f/\""},
        {"html characters", "A & B <x>", R"("A & B <x>")", R"("A \u0026 B \u003cx\u003e")"},
        {"lone invalid byte", "a\xff" "b", R"("a\ufffdb")", R"("a\ufffdb")"},
        {"cut-off sequence", "a\xe2\x82", R"("a\ufffd\ufffd")", R"("a\ufffd\ufffd")"},
        {"overlong form", "\xc0\xaf", R"("\ufffd\ufffd")", R"("\ufffd\ufffd")"},
        {"encoded surrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", R"("\ufffd\ufffd\ufffd")"},
        {"line and paragraph separators", "\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")", R"("\u2028|\u2029")"},
        {"valid multi-byte", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd",
         "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd\"", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd\""},
        {"empty", "", R"("")", R"("")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string plain, html;
        appendString(plain, c.input, EscapeHTML::no);
        appendString(html, c.input, EscapeHTML::yes);
        EXPECT_EQ(plain, c.plain);
        EXPECT_EQ(html, c.html);

        // The same text inside longer plain text, at every offset against eight-byte words.
        for (std::size_t before = 0; before <= 17; ++before) {
            // The tails put the text at the very end, before part of a word and before two whole
            // words; with 0 to 17 bytes in front, each offset in an eight-byte word occurs at
            // least twice.
            for (std::size_t after : {std::size_t{0}, std::size_t{5}, std::size_t{16}}) {
                SCOPED_TRACE(std::to_string(before) + " plain bytes before, " + std::to_string(after) + " after");
                // ASCII letters cannot complete a cut-off sequence, so the expected escapes stay
                // those of the input alone.
                const std::string head(before, 'a'), tail(after, 'z');
                // Takes off the outer quotes, so that the wanted text can be joined from the
                // letters and the short result.
                const auto inner = [](const std::string& quoted) { return quoted.substr(1, quoted.size() - 2); };
                std::string longPlain, longHTML;
                appendString(longPlain, head + c.input + tail, EscapeHTML::no);
                appendString(longHTML, head + c.input + tail, EscapeHTML::yes);
                EXPECT_EQ(longPlain, "\"" + head + inner(c.plain) + tail + "\"");
                EXPECT_EQ(longHTML, "\"" + head + inner(c.html) + tail + "\"");
            }
        }
    }
}

TEST(JsonWriter, WritesDoublesInShortestForm) {
    // Plain notation runs from 1e-6 to just below 1e21; outside that range an exponent is used.
    // Large values show their shortest round-trip digits padded with zeros, not their exact
    // digits: 18446744073709551616 prints as the 17 digits 18446744073709552 and three zeros.
    // Negative zero keeps its sign.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {0.1, "0.1"},
        {-1.5, "-1.5"},
        {33.333333333333336, "33.333333333333336"},
        {123456789.125, "123456789.125"},
        {9007199254740992.0, "9007199254740992"},
        {9999999999999998.0, "9999999999999998"},
        {1e16, "10000000000000000"},
        {10000000000000002.0, "10000000000000002"},
        {1.2345678901234567e19, "12345678901234567000"},
        {-1.2345678901234567e19, "-12345678901234567000"},
        {18446744073709551616.0, "18446744073709552000"},
        {1.2345678901234568e20, "123456789012345680000"},
        {9.999999999999999e20, "999999999999999900000"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {-2e300, "-2e+300"},
        {1e-6, "0.000001"},
        {0.000001234, "0.000001234"},
        {1e-7, "1e-7"},
        {-2.5e-8, "-2.5e-8"},
        {1e-10, "1e-10"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto& [value, want] : cases) {
        std::string out;
        appendDouble(out, value);
        EXPECT_EQ(out, want) << value;
    }
}

TEST(JsonWriter, LargeDoublesReadBackFromTheirPlainShortestDigits) {
    // Values spread from 1e16 up to 1e21, with their neighbours, printed in plain notation: it reads back to the same value, and its digits before the trailing zeros are
    // the shortest ones that do.
    for (double base = 1e16; base < 1e21; base *= 1.37) {
        // std::nextafter gives the closest double on either side; 1e300 only sets the direction.
        // The last base is near 8.4e20, so its upper neighbour stays below 1e21, where the
        // exponent form begins.
        for (double value : {base, std::nextafter(base, 0.0), std::nextafter(base, 1e300), -base}) {
            std::string out;
            appendDouble(out, value);
            SCOPED_TRACE(out);
            ASSERT_EQ(out.find_first_not_of("-0123456789"), std::string::npos);
            EXPECT_EQ(std::strtod(out.c_str(), nullptr), value);
            char shortest[64];
            // Without a precision, std::to_chars writes the shortest digits that read back to the
            // same value. It adds no terminating zero, so the end has to come from ptr.
            const auto end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
            // Cutting at the e and then dropping the point leaves the sign and bare digits:
            // 1.5e+20 gives 15.
            std::string digits(shortest, static_cast<std::size_t>(std::find(shortest, end, 'e') - shortest));
            std::erase(digits, '.');
            std::string printed = out;
            while (printed.size() > digits.size() && printed.back() == '0') printed.pop_back();
            // The loop takes off zeros only down to the length of the shortest digits, so
            // 10000000000000000 shrinks to 1. A surplus digit other than zero stops it early, and
            // the texts differ.
            EXPECT_EQ(printed, digits);
        }
    }
}

TEST(JsonWriter, RefusesNonFiniteNumbersUnlessToldToWriteNull) {
    Writer strict(EscapeHTML::no);
    EXPECT_FALSE(strict.number(std::nan("")));
    EXPECT_FALSE(strict.number(std::numeric_limits<double>::infinity()));
    // A refused number must leave the text untouched, with no half-written value behind.
    EXPECT_EQ(strict.text(), "");

    Writer lenient(EscapeHTML::no);
    // Has to be set before the number is written; infinity then becomes null and counts as
    // success.
    lenient.writeNonFiniteAsNull();
    EXPECT_TRUE(lenient.number(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(lenient.text(), "null");
}

TEST(JsonWriter, CompactsAndEscapesRawValues) {
    // White space goes only outside strings, so the scan must know where a string ends: \" does
    // not end one, but the quote after an escaped backslash does, and the blank before 1 is
    // dropped. There is no setting for <, & and >, which are escaped here regardless; an escape
    // already present is not escaped twice.
    const std::pair<std::string, std::string> cases[] = {
        {"{ \"a\" : [1, 2],\n\t\"b\" : {} }", R"({"a":[1,2],"b":{}})"},
        {R"("keeps  inner  blanks")", R"("keeps  inner  blanks")"},
        {R"({"s": "x < y & z > w"})", R"({"s":"x \u003c y \u0026 z \u003e w"})"},
        {R"(["already \u003c escaped", "quote \" and { brace"])", R"(["already \u003c escaped","quote \" and { brace"])"},
        {R"(["ends with backslash \\", 1])", R"(["ends with backslash \\",1])"},
        {"[\"sep\xe2\x80\xa8par\xe2\x80\xa9\"]", R"(["sep\u2028par\u2029"])"},
        {" 1.50 ", "1.50"},
    };
    for (const auto& [raw, want] : cases) {
        std::string out;
        appendCompactEscaped(out, raw);
        EXPECT_EQ(out, want) << raw;
    }
}

TEST(JsonWriter, IndentsLikeTheStandardLayout) {
    EXPECT_EQ(indentJSON(R"({"a":1,"b":[1,2],"c":{},"d":[],"e":{"f":"x,y:{z}[]"}})", "", "  "),
              "{\n"
              "  \"a\": 1,\n"
              "  \"b\": [\n"
              "    1,\n"
              "    2\n"
              "  ],\n"
              "  \"c\": {},\n"
              "  \"d\": [],\n"
              "  \"e\": {\n"
              "    \"f\": \"x,y:{z}[]\"\n"
              "  }\n"
              "}");
    // The prefix starts each line but the first, followed by one indent per level. If the escaped
    // quote ended the string, the comma behind it would break the line.
    EXPECT_EQ(indentJSON(R"([{"q":"a\"b,c"},[]])", ">", "\t"),
              "[\n>\t{\n>\t\t\"q\": \"a\\\"b,c\"\n>\t},\n>\t[]\n>]");
    EXPECT_EQ(indentJSON("5", "", "  "), "5");
    EXPECT_EQ(indentJSON("{}", "", "  "), "{}");
    // Leading white space is dropped, white space inside and trailing after the value kept.
    EXPECT_EQ(indentJSON("  [1, \"a b\"] \n", "", "  "), "[\n  1,\n  \"a b\"\n] \n");
}

TEST(JsonWriter, SeparatesMembersAndElements) {
    // key() and element() write the commas and must come before the value they introduce, key() in
    // objects and element() in lists. key("n") still writes a comma after the inner list closes,
    // so the state of the outer object has to survive nesting.
    Writer w(EscapeHTML::yes);
    w.beginObject();
    w.key("a<b");
    w.beginArray();
    w.element();
    w.integer(-1);
    w.element();
    w.beginObject();
    w.endObject();
    w.element();
    w.unsignedInteger(4294967295u);
    w.endArray();
    w.key("n");
    w.null();
    w.key("s");
    w.string("&");
    w.key("h");
    w.htmlEscapedString(">");
    w.endObject();
    EXPECT_EQ(w.text(), R"({"a\u003cb":[-1,{},4294967295],"n":null,"s":"\u0026","h":"\u003e"})");

    // With HTML escaping off, string() leaves & alone, but htmlEscapedString() and rawValue()
    // still escape, and the raw value is compacted too.
    Writer plain(EscapeHTML::no);
    plain.beginArray();
    plain.element();
    plain.string("&");
    plain.element();
    plain.htmlEscapedString("&");
    plain.element();
    plain.rawValue(R"({ "x" : "<" })");
    plain.endArray();
    EXPECT_EQ(plain.text(), R"(["&","\u0026",{"x":"\u003c"}])");
}

// A writer made with a prefix and an indent must give, in its one pass, exactly the text that
// indentJSON makes of the compact form, also when the text is handed on in pieces.
TEST(JsonWriter, IndentedWriterMatchesTheLayoutOfTheCompactText) {
    // A case is a callback and not a text because the same calls have to run against three
    // writers: compact, indented and streamed.
    struct Case {
        const char* name;
        std::function<void(Writer&)> write;
    };
    const Case cases[] = {
        {"scalar", [](Writer& w) { w.integer(-42); }},
        {"empty object", [](Writer& w) { w.beginObject(); w.endObject(); }},
        {"empty list", [](Writer& w) { w.beginArray(); w.endArray(); }},
        {"nested records and lists",
         [](Writer& w) {
             w.beginObject();
             w.key("a");
             w.unsignedInteger(18446744073709551615u);
             w.key("empty");
             w.beginArray();
             w.endArray();
             w.key("list");
             w.beginArray();
             for (int i = 0; i < 3; ++i) {
                 w.element();
                 w.beginObject();
                 w.key("s");
                 // Brackets, commas, a quote and a backslash in a string are the hard case for
                 // indentJSON, which sees only text and has to tell them from structure.
                 w.string("x,y:{z}[\"]\\ <&> \xc3\xa9\xe2\x80\xa8");
                 w.key("none");
                 w.beginObject();
                 w.endObject();
                 w.key("b");
                 w.boolean(i == 1);
                 w.endObject();
             }
             w.element();
             w.null();
             w.element();
             (void)w.number(-0.5e-7);
             w.endArray();
             w.key("last");
             w.htmlEscapedString("<");
             w.endObject();
         }},
        {"raw values at depth",
         [](Writer& w) {
             w.beginArray();
             w.element();
             // A raw value is laid out anew at the depth where it stands. Blanks inside { } and [
             // ] must not open the empty containers, and the escaped quote before } must not end
             // the string.
             w.rawValue(R"( { "k" : [ 1 , { } , [ ] , "a\"}, <b>" ] , "e" : { "f" : null } } )");
             w.element();
             w.beginArray();
             w.element();
             w.rawValue("[[1],{\"x\":[]}]");
             w.element();
             w.rawValue(" 7 ");
             w.element();
             w.rawValue("{}");
             w.endArray();
             w.endArray();
         }},
    };
    // The last layout has an empty indent, so lines still break but carry only the prefix at any
    // depth.
    const std::pair<const char*, const char*> layouts[] = {{"", "  "}, {">", "\t"}, {"", "    "}, {"  ", ""}};
    for (const auto& c : cases) {
        for (const auto& [prefix, indent] : layouts) {
            for (EscapeHTML esc : {EscapeHTML::no, EscapeHTML::yes}) {
                SCOPED_TRACE(std::string(c.name) + " prefix '" + prefix + "' indent '" + indent + "'");
                Writer compact(esc);
                c.write(compact);
                const std::string want = indentJSON(compact.text(), prefix, indent);

                Writer whole(esc, prefix, indent);
                c.write(whole);
                EXPECT_EQ(whole.text(), want);

                // Handed on whenever more than a few bytes gathered: the pieces join up to the same text.
                std::string joined;
                std::vector<std::string> pieces;
                Writer streamed(esc, prefix, indent);
                // Each piece is copied, so the check does not rely on the view after the callback
                // returns. The list is declared before the writer and so outlives the callback
                // that refers to it.
                streamed.flushTo([&](std::string_view piece) { pieces.emplace_back(piece); }, 8);
                c.write(streamed);
                for (const auto& piece : pieces) joined += piece;
                // What gathered since the last hand-over is still in text() and has to be joined
                // last.
                joined += streamed.text();
                EXPECT_EQ(joined, want);
                // Without this the check could pass with nothing handed on early. Short results
                // such as {} are exempt, as they may never exceed the limit of 8 bytes.
                if (want.size() > 64) {
                    EXPECT_GT(pieces.size(), 1u);
                }
            }
        }
    }
}

}  // namespace
}  // namespace zem::json
