/*
 * Pins how configuration text in seven formats turns into a nested Map and back. The reader tests
 * pass literal documents through mustDecode, which lower-cases the keys of the decoded map, and
 * then look values up by dotted path with textAt. The writer tests compare encode's output byte
 * for byte or feed it back to the reader. Malformed documents go straight to decode, because
 * mustDecode reports a refusal as a test failure. The later tests cover limits: nesting depth,
 * YAML key length, the characters TOML accepts and numbers a format cannot hold.
 */
#include "config/codec.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zem::config {
namespace {

// Decodes and lower-cases the way the store does, failing the test on a decode error.
Map mustDecode(Format format, std::string_view text) {
    // A failed decode is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value. The caller then goes on with an empty Map, so its lookups show up as
    // "<missing>" instead of crashing.
    auto map = decode(format, text);
    EXPECT_TRUE(map.has_value()) << (map ? "" : map.error().message);
    return map ? lowerCaseKeys(*map) : Map{};
}

// Looks up a dotted path such as "server.name" and gives the value's text form. An absent key
// gives "<missing>", so it cannot be confused with a key whose value is the empty string.
std::string textAt(const Map& map, std::string_view key) {
    const Value* value = lookup(map, key);
    return value ? textForm(*value) : "<missing>";
}

struct FormatCase {
    // Put into the failure trace, so that a failing check inside the loop tells which format it
    // was.
    const char* name;
    Format format;
};

// clang-format off
const FormatCase kFormats[] = {
    {"json", Format::json}, {"toml", Format::toml}, {"yaml", Format::yaml}, {"properties", Format::properties},
    {"hcl", Format::hcl},   {"dotenv", Format::dotenv}, {"ini", Format::ini},
};
// clang-format on

TEST(ConfigCodec, ExtensionsMapToFormats) {
    // Several extensions share a format, and the argument comes without its leading dot.
    EXPECT_EQ(formatForExtension("yml"), Format::yaml);
    EXPECT_EQ(formatForExtension("tfvars"), Format::hcl);
    EXPECT_EQ(formatForExtension("env"), Format::dotenv);
    EXPECT_EQ(formatForExtension("prop"), Format::properties);
    // The match is case-sensitive. Unknown and empty extensions give nullopt and not some default
    // format.
    EXPECT_EQ(formatForExtension("YAML"), std::nullopt);
    EXPECT_EQ(formatForExtension("xml"), std::nullopt);
    EXPECT_EQ(formatForExtension(""), std::nullopt);
}

TEST(ConfigCodec, WritesTheSimpleConfigurationInEachLayout) {
    // One string that looks like a URL, one boolean and one plain word are enough to show which
    // formats quote: JSON, TOML and HCL quote strings and leave true bare, while the other four
    // write all three values bare.
    Map map{{"host", "https://server.example"}, {"insecure", true}, {"token", "abc"}};
    struct Case {
        Format format;
        const char* want;
    };
    const Case cases[] = {
        {Format::json, "{\n  \"host\": \"https://server.example\",\n  \"insecure\": true,\n  \"token\": \"abc\"\n}\n"},
        {Format::toml, "host = \"https://server.example\"\ninsecure = true\ntoken = \"abc\"\n"},
        {Format::yaml, "host: https://server.example\ninsecure: true\ntoken: abc\n"},
        {Format::properties, "host = https://server.example\ninsecure = true\ntoken = abc\n"},
        {Format::hcl, "host = \"https://server.example\"\ninsecure = true\ntoken = \"abc\"\n"},
        // Keys as the map spells them: the store spells a key it adds in upper case.
        {Format::dotenv, "host=https://server.example\ninsecure=true\ntoken=abc\n"},
        {Format::ini, "host = https://server.example\ninsecure = true\ntoken = abc\n"},
    };
    for (const auto& c : cases) {
        auto text = encode(c.format, map);
        // ASSERT stops here on an error, before *text is read from a result that holds no text.
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.want);
    }
}

TEST(ConfigCodec, AwkwardTextsSurviveARoundTripInEveryFormat) {
    // Each text collides with the syntax of some format: outer blanks that trimming would lose,
    // comment signs, separators, quotes, escapes, line breaks, and words or digits that a reader
    // could take for a boolean, a number or null.
    const std::string texts[] = {
        "",        "a b",          " leading and trailing ", "x#y",        "x ;y",     "a=b:c",
        "q\"uo'te", "back\\slash",  "$HOME and ${X}",         "two\nlines", "ünïcödé",  "true",
        "8443",    "null",         "- dash",                 "key: value", "#comment", "[section]",
        "`tick`",  "tab\there",
    };
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.name);
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            // The text is stored at the top level and inside a nested map, because a format may
            // write the two places differently.
            Map map{{"token", text}, {"server", Map{{"name", text}}}};
            auto encoded = encode(f.format, map);
            ASSERT_TRUE(encoded.has_value()) << encoded.error().message;
            Map back = mustDecode(f.format, *encoded);
            // Text forms are compared, not values, because the line formats read everything back
            // as text.
            EXPECT_EQ(textAt(back, "token"), text) << *encoded;
            EXPECT_EQ(textAt(back, "server.name"), text) << *encoded;
        }
    }
}

TEST(ConfigCodec, StructuredFormatsKeepTypesAndNesting) {
    // Holds a string, an integer, a fraction, a boolean, a mixed list and maps two levels down, so
    // that a type lost on the way makes the maps differ.
    Map map{{"host", "h"},
            {"port", 8443},
            {"ratio", 0.5},
            {"insecure", false},
            {"list", List{Value("a"), Value(2), Value(true)}},
            {"server", Map{{"inner", Map{{"deep", "x"}}}, {"port", 1}}}};
    // These four formats carry types. Properties and INI would return 8443 as the text "8443", so
    // they have their own test with string values.
    for (Format format : {Format::json, Format::toml, Format::yaml, Format::hcl}) {
        auto encoded = encode(format, map);
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(mustDecode(format, *encoded), map) << *encoded;
    }
}

TEST(ConfigCodec, LineFormatsNestDottedKeysAndSections) {
    // The values are strings even where they look like numbers, since these two readers do not
    // turn "1" into an integer.
    Map want{{"host", "h"}, {"server", Map{{"port", "1"}, {"tls", Map{{"on", "yes"}}}}}};
    for (Format format : {Format::properties, Format::ini}) {
        auto encoded = encode(format, want);
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(mustDecode(format, *encoded), want) << *encoded;
    }
    // Top-level keys must come before the first section header, or they would be read as part of
    // that section. A nested map gets its own section under its full path, here [server.tls].
    EXPECT_EQ(*encode(Format::ini, want), "host = h\n\n[server]\nport = 1\n\n[server.tls]\non = yes\n");
}

TEST(ConfigCodec, JsonReaderFollowsTheGrammar) {
    Map map = mustDecode(Format::json,
                         R"({"Host": "h\u00e9\ud83d\ude00", "n": -12, "f": 1.5e2, "b": false, "z": null,
                             "o": {"a": [1, {"k": "v"}]}, "lone": "\ud800"})");
    EXPECT_EQ(textAt(map, "host"), "h\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(lookup(map, "n")->data, Value(-12).data);
    EXPECT_EQ(textAt(map, "f"), "150");
    EXPECT_EQ(textAt(map, "b"), "false");
    EXPECT_TRUE(lookup(map, "z")->isNull());
    // Half a surrogate pair has no UTF-8 form, so U+FFFD takes its place and the document is still
    // accepted.
    EXPECT_EQ(textAt(map, "lone"), "\xEF\xBF\xBD");
    // The top level must be an object, so "[]" and empty input fail too. The last entry is valid
    // grammar, but 1e999 is beyond the range of a double.
    for (const char* bad : {"", "[]", "{", "{\"a\": 1,}", "{\"a\" 1}", "{\"a\": 01}", "{\"a\": tru}",
                            "{\"a\": \"x\ny\"}", "{\"a\": 1} x", "{\"a\": \"\\q\"}", "{\"a\": 1e999}"}) {
        EXPECT_FALSE(decode(Format::json, bad).has_value()) << bad;
    }
    // A hundred thousand open brackets must come back as an error; a reader that recursed into
    // each without a limit would exhaust the stack first.
    std::string deep(100000, '[');
    EXPECT_FALSE(decode(Format::json, "{\"a\": " + deep).has_value());
}

TEST(ConfigCodec, JsonIsWrittenAsTheStandardEncoderLaysItOut) {
    Map map{{"url", "https://h/?a=1&b=<2>"},
            {"empty", Map{}},
            {"none", List{}},
            {"tiny", 1e-7},
            {"big", 1e21},
            {"nested", Map{{"k", List{Value(1), Value("x"), Value()}}}}};
    auto text = encode(Format::json, map);
    ASSERT_TRUE(text.has_value()) << text.error().message;
    EXPECT_EQ(*text, R"({
  "big": 1e+21,
  "empty": {},
  "nested": {
    "k": [
      1,
      "x",
      null
    ]
  },
  "none": [],
  "tiny": 1e-7,
  "url": "https://h/?a=1\u0026b=\u003c2\u003e"
}
)");
    EXPECT_EQ(mustDecode(Format::json, *text), map);
    // A byte that is not valid UTF-8 is replaced by U+FFFD on reading instead of failing the
    // document.
    EXPECT_EQ(textAt(mustDecode(Format::json, "{\"a\": \"x\xFFy\"}"), "a"), "x\xEF\xBF\xBDy");
}

TEST(ConfigCodec, YamlReaderResolvesPlainScalarsOnly) {
    Map map = mustDecode(Format::yaml,
                         "a: true\nb: 'true'\nc: \"8443\"\nd: 8443\ne: 0x10\nf: 1.5\ng: ~\nh: yes\n"
                         "i: !!str 12\nlist:\n  - x\n  - k: v\n");
    // Quotes or a !!str tag keep a scalar as text, so 'true' and "8443" stay strings while their
    // bare forms get a type. The bare word yes stays text as well, and 0x10 is read as 16.
    EXPECT_EQ(lookup(map, "a")->data, Value(true).data);
    EXPECT_EQ(lookup(map, "b")->data, Value("true").data);
    EXPECT_EQ(lookup(map, "c")->data, Value("8443").data);
    EXPECT_EQ(lookup(map, "d")->data, Value(8443).data);
    EXPECT_EQ(lookup(map, "e")->data, Value(16).data);
    EXPECT_EQ(lookup(map, "f")->data, Value(1.5).data);
    EXPECT_TRUE(lookup(map, "g")->isNull());
    EXPECT_EQ(lookup(map, "h")->data, Value("yes").data);
    EXPECT_EQ(lookup(map, "i")->data, Value("12").data);
    EXPECT_EQ(lookup(map, "list")->data, Value(List{Value("x"), Value(Map{{"k", "v"}})}).data);
    // Unlike JSON, an empty YAML document is valid and gives an empty map.
    EXPECT_EQ(mustDecode(Format::yaml, ""), Map{});

    for (const char* bad : {"- a\n- b\n", "a: [1, 2\n", "just text", "a: b\n  c: d\n: x: y"})
        EXPECT_FALSE(decode(Format::yaml, bad).has_value()) << bad;
    // Aliases that multiply on every level must not expand without bound.
    std::string laughs = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
    std::string previous = "a";
    // The list a has 10 items and each of the ten letters from b to k refers ten times to the one
    // before, so b would expand to 100 items and k to 10^11 from a text of a few hundred bytes.
    for (char name = 'b'; name <= 'k'; ++name) {
        std::string current(1, name);
        laughs += current + ": &" + current + " [";
        for (int i = 0; i < 10; ++i) laughs += (i ? ", *" : "*") + previous;
        laughs += "]\n";
        previous = current;
    }
    EXPECT_FALSE(decode(Format::yaml, laughs).has_value());
}

TEST(ConfigCodec, PropertiesReaderKnowsSeparatorsEscapesAndContinuations) {
    Map map = mustDecode(Format::properties,
                         "# comment\n! also comment\n  host=h\ntoken : t \\\n   continued\n"
                         "insecure true\nesc\\ aped\\:key = \\u00e9\\tx\nempty\n");
    // Equals sign, colon and blank all separate a key from its value. A backslash at the line end
    // joins the next line without its indentation, so "t " and "continued" make "t continued".
    EXPECT_EQ(textAt(map, "host"), "h");
    EXPECT_EQ(textAt(map, "token"), "t continued");
    EXPECT_EQ(textAt(map, "insecure"), "true");
    // An escaped blank or colon belongs to the key and does not end it.
    EXPECT_EQ(textAt(map, "esc aped:key"), "\xC3\xA9\tx");
    EXPECT_EQ(textAt(map, "empty"), "");
    EXPECT_FALSE(decode(Format::properties, "a = \\u12").has_value());
}

TEST(ConfigCodec, DotenvReaderTakesValuesLiterally) {
    Map map = mustDecode(Format::dotenv,
                         "# comment\nexport HOST=https://h\nTOKEN=\"a \\\"b\\\" $X\" # note\n"
                         "INSECURE='t'\nPLAIN=some value # trailing\nMULTI=\"one\ntwo\"\nEMPTY=\n");
    EXPECT_EQ(textAt(map, "host"), "https://h");
    // $X stays as it is, even inside double quotes: no variable is expanded.
    EXPECT_EQ(textAt(map, "token"), "a \"b\" $X");
    EXPECT_EQ(textAt(map, "insecure"), "t");
    EXPECT_EQ(textAt(map, "plain"), "some value");
    // A quoted value may run over a line end, which is why the unclosed quote in the list below is
    // an error.
    EXPECT_EQ(textAt(map, "multi"), "one\ntwo");
    EXPECT_EQ(textAt(map, "empty"), "");
    for (const char* bad : {"NOEQUALS\n", "=x\n", "A=\"open\n", "A=\"x\" y\n"})
        EXPECT_FALSE(decode(Format::dotenv, bad).has_value()) << bad;
}

TEST(ConfigCodec, IniReaderKnowsSectionsQuotesAndComments) {
    Map map = mustDecode(Format::ini,
                         "; comment\nhost = h ; note\n[DEFAULT]\ntoken: \"t;x\"\n[server]\nport=1\n"
                         "[a.b]\nc = `v`\nlong = \"\"\"one\ntwo\"\"\"\n");
    EXPECT_EQ(textAt(map, "host"), "h");
    // Keys under [DEFAULT] land at the top level, with no "default." in front. The semicolon
    // inside quotes is kept, while the one after host starts a comment.
    EXPECT_EQ(textAt(map, "token"), "t;x");
    EXPECT_EQ(textAt(map, "server.port"), "1");
    EXPECT_EQ(textAt(map, "a.b.c"), "v");
    EXPECT_EQ(textAt(map, "a.b.long"), "one\ntwo");
    for (const char* bad : {"[open\n", "novalue\n", " = x\n", "a = \"\"\"never closed\n"})
        EXPECT_FALSE(decode(Format::ini, bad).has_value()) << bad;
    // This text contains a backtick, both kinds of quote and a comment sign, and the writer
    // reports an error instead of writing it. An empty key is refused as well, matching the
    // reader, which rejects a line with no name before its equals sign.
    EXPECT_FALSE(encode(Format::ini, Map{{"token", "`a'b\"#"}}).has_value());
    EXPECT_FALSE(encode(Format::ini, Map{{"s", Map{{"", "x"}}}}).has_value());
}

TEST(ConfigCodec, HclReaderReadsAttributesAndBlocks) {
    Map map = mustDecode(Format::hcl, R"(# comment
host = "https://h" // note
insecure = true
port = 8443
ratio = -0.5
/* block
   comment */
list = ["a", 1,
        true,]
server "main" {
  name = "x"
}
server "main" {
  port = 2
}
obj = { a = 1, b = "two" }
"quoted key" = "\u00e9"
)");
    EXPECT_EQ(textAt(map, "host"), "https://h");
    EXPECT_EQ(lookup(map, "insecure")->data, Value(true).data);
    EXPECT_EQ(lookup(map, "port")->data, Value(8443).data);
    EXPECT_EQ(lookup(map, "ratio")->data, Value(-0.5).data);
    EXPECT_EQ(lookup(map, "list")->data, Value(List{Value("a"), Value(1), Value(true)}).data);
    // The two blocks with the same type and label merge into one map, so name from the first and
    // port from the second are both found under server.main.
    EXPECT_EQ(textAt(map, "server.main.name"), "x");
    EXPECT_EQ(textAt(map, "server.main.port"), "2");
    EXPECT_EQ(textAt(map, "obj.b"), "two");
    EXPECT_EQ(textAt(map, "quoted key"), "\xC3\xA9");
    // Values must be literals: a reference such as var.x is refused, as is a number with letters
    // attached.
    for (const char* bad : {"host = ", "host = \"open", "a = var.x", "a {", "}", "a = [1, 2", "a = 1x", "= 1"})
        EXPECT_FALSE(decode(Format::hcl, bad).has_value()) << bad;
}

// Repeats `part` `count` times.
std::string repeat(std::string_view part, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += part;
    return out;
}

// "a.a.a" with `levels` names.
std::string dottedKey(int levels) {
    // The first name needs no dot, so the loop starts at 1.
    std::string key = "a";
    for (int i = 1; i < levels; ++i) key += ".a";
    return key;
}

// A document whose one value lies `levels` levels deep, written in each format's own way of
// nesting: objects, flow mappings, table headers, blocks, dotted keys and section names.
struct DepthCase {
    const char* name;
    Format format;
    // A plain function pointer is enough, as the lambdas in the table capture nothing. The
    // builders count the final key as a level: for 5 levels, the labels case writes the block type
    // a, three labels and the attribute a. That case needs at least 2 levels.
    std::string (*document)(int levels);
};

// clang-format off
const DepthCase kDepthCases[] = {
    {"json", Format::json, [](int n) { return repeat("{\"a\": ", n) + "1" + repeat("}", n); }},
    {"yaml", Format::yaml, [](int n) { return "a: " + repeat("{a: ", n - 1) + "1" + repeat("}", n - 1) + "\n"; }},
    {"hcl", Format::hcl, [](int n) { return repeat("a {\n", n - 1) + "a = 1\n" + repeat("}\n", n - 1); }},
    {"hcl labels", Format::hcl, [](int n) { return "a" + repeat(" \"a\"", n - 2) + " {\na = 1\n}\n"; }},
    {"toml table", Format::toml, [](int n) { return "[" + dottedKey(n - 1) + "]\na = 1\n"; }},
    {"toml dotted key", Format::toml, [](int n) { return dottedKey(n) + " = 1\n"; }},
    {"properties", Format::properties, [](int n) { return dottedKey(n) + "=1\n"; }},
    {"ini", Format::ini, [](int n) { return "[" + dottedKey(n - 1) + "]\na = 1\n"; }},
};
// clang-format on

// YAML lets a key stand before its ":" only up to 1024 characters; longer ones must still
// read back.
TEST(ConfigCodec, YamlWritesLongKeysSoTheyReadBack) {
    const std::string atLimit(1024, 'k');
    // The leading # forces quotes, and 1 + 1021 characters plus the two quotes reach the limit
    // exactly, so the quotes have to be counted in the key's length.
    const std::string quotedAtLimit = "#" + std::string(1021, 'q');  // 1024 with its quotes
    const std::string longer(1025, 'l');
    // One key of 7,999 characters that happens to contain dots. YAML does not split it, so it adds
    // one level of depth, not 4,000.
    const std::string dotted = dottedKey(4'000);
    Map map{{atLimit, "plain"},
            {quotedAtLimit, "quoted"},
            {longer, Map{{"inner", 1}, {longer, List{Value("x"), Value(Map{{"y", true}})}}}},
            {dotted, "deep"},
            {"z", "last"}};
    auto encoded = encode(Format::yaml, map);
    ASSERT_TRUE(encoded.has_value());
    // A key over the limit takes the explicit form, with "? " before it and the colon on a line of
    // its own, and the same must hold one level further in.
    EXPECT_NE(encoded->find("? " + longer + "\n:\n    inner: 1\n    ? " + longer + "\n    :\n        - x\n"),
              std::string::npos);
    // The line break in front proves that the key at the limit starts its line, without the "? "
    // form.
    EXPECT_NE(encoded->find("\n" + atLimit + ": plain\n"), std::string::npos);
    EXPECT_EQ(mustDecode(Format::yaml, *encoded), map);
}

TEST(ConfigCodec, EveryReaderRefusesTheSameDepth) {
    for (const auto& c : kDepthCases) {
        SCOPED_TRACE(c.name);
        // The builders name every level "a", so one dotted path of kMaxDepth names finds the value
        // in any of the formats. This document must pass and the one a single level deeper must
        // fail, which fixes the limit from both sides.
        Map deepest = mustDecode(c.format, c.document(kMaxDepth));
        EXPECT_EQ(textAt(deepest, dottedKey(kMaxDepth)), "1");
        EXPECT_FALSE(decode(c.format, c.document(kMaxDepth + 1)).has_value());
        // Far deeper than any stack would survive by recursion.
        EXPECT_FALSE(decode(c.format, c.document(15'000)).has_value());
    }
}

// The TOML parser recurses per dotted part while it reads, before the depth of its result can be
// checked: a million parts would overflow any stack, so they are refused before parsing.
TEST(ConfigCodec, TomlKeysFarTooDeepAreRefusedBeforeParsing) {
    const std::string header = "[" + dottedKey(1'000'000) + "]\na = 1\n";
    const std::string key = dottedKey(1'000'000) + " = 1\n";
    for (const std::string& document : {header, key}) {
        auto decoded = decode(Format::toml, document);
        ASSERT_FALSE(decoded.has_value());
        // Checking the exact message ties the refusal to the depth limit and not to some other
        // syntax error.
        EXPECT_EQ(decoded.error().message, "invalid TOML: nesting deeper than 200 levels");
    }
    // Dots inside quoted keys and in values do not count.
    const std::string dotted(5'000, '.');
    // The key and the value each hold 5,000 dots, far above the limit of 200, so this is accepted
    // only if quoted text is left out of the count.
    Map quoted = mustDecode(Format::toml, "\"" + dotted + "\" = \"" + dotted + "\"\n");
    EXPECT_EQ(textAt(quoted, dotted), dotted);
}

// The TOML parser's white-space check has undefined behaviour for some non-ASCII characters,
// reachable from malformed files through strings and comments too: TOML configuration files are
// read only when they are printable ASCII with tabs and line ends.
TEST(ConfigCodec, TomlReadsOnlyPrintableAscii) {
    // One entry gives its length, 15, because it contains a zero byte at which a plain literal
    // would end. Its literal is split before the c, which would otherwise be read as part of the
    // hexadecimal escape. The last entry shows that DEL (0x7f) is refused although it is ASCII.
    const std::vector<std::string_view> refused = {
        "x = 9\xcc\x9c\n", "\xc3\xa4 = 1\n", "x = 1 \xe2\x80\x83\n", "[a\xc2\xa0]\n", "# K\xc3\xa4se\nx = 1\n",
        "x = \"\xc3\xa4\"\n", std::string_view("o =8\0\x02So\"x*/\xd1\xa0" "c", 15),
        "host =0ohltt'''https:/s:/So\"JtOSrevco.pl\xce\x8ftps:/", "x = \"a\x7f\"\n"};
    for (std::string_view text : refused) {
        auto decoded = decode(Format::toml, text);
        ASSERT_FALSE(decoded.has_value()) << text;
        EXPECT_EQ(decoded.error().message, "invalid TOML: only printable ASCII, tabs and line ends are read");
    }
    // Tabs and CR LF line ends are control characters too, but they must still be accepted.
    Map map = mustDecode(Format::toml, "# comment\r\nhost = \"https://acme.example\"\t# tab\r\ntoken = 'x'\n");
    EXPECT_EQ(textAt(map, "host"), "https://acme.example");
}

TEST(ConfigCodec, NumbersWithoutTextFormAreRefusedWhereTheFormatCannotHoldThem) {
    // Infinity has no literal in JSON or HCL, so encode returns an error for them, while YAML has
    // .inf.
    Map map{{"x", std::numeric_limits<double>::infinity()}};
    EXPECT_FALSE(encode(Format::json, map).has_value());
    EXPECT_FALSE(encode(Format::hcl, map).has_value());
    EXPECT_EQ(*encode(Format::yaml, map), "x: .inf\n");
}

}  // namespace
}  // namespace zem::config
