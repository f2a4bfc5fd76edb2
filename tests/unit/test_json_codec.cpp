// The generic decoder and encoder: validation, kind and range checks, key matching, lists,
// maps, generic values, and the reply/print helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "json/output.hpp"
#include "records/admin.hpp"
#include "records/classifier.hpp"
#include "records/paging.hpp"
#include "records/ping.hpp"

namespace zem::json {

// Two members whose keys differ only in letter case, to see which one a key reaches.
struct caseProbe {
    std::string lower;
    std::string upper;
    // The 64-bit and floating-point members let the number tests reach limits that int32 and
    // uint32 fields cannot hold.
    std::int64_t wide = 0;
    std::uint64_t wideUnsigned = 0;
    double real = 0;
};
// Order matters here: "name" stands before "NAME", and a key that matches neither exactly, such as
// "Name", goes to the earlier entry. Swapping the two would break the folding expectations in
// MatchesKeysExactlyFirstThenIgnoringCase.
constexpr auto fieldTable(Tag<caseProbe>) {
    return Fields{
        field("name", &caseProbe::lower),
        field("NAME", &caseProbe::upper),
        field("wide", &caseProbe::wide),
        field("wideUnsigned", &caseProbe::wideUnsigned),
        field("real", &caseProbe::real),
    };
}
// Declares that this table holds keys which fold to the same text, "name" and "NAME". A
// specialization has to precede the first use that would instantiate the primary template, so it
// stands ahead of the tests that decode into the probe.
template <>
inline constexpr bool detail::kKeysMayFoldTogether<caseProbe> = true;

namespace {

using records::group;
using records::paginatedGroup;

// Two families of messages are pinned down. Text that is not JSON gives "invalid JSON" with a
// zero-based byte offset, or "end of input" when the text stops early. Well-formed text that does
// not fit gives "cannot decode", with the offending value as written, its JSON kind, the field
// path and the target type.
TEST(JsonDecode, FailsWithClearMessages) {
    struct Case {
        const char* name;
        const char* reply;
        const char* message;  // the whole message, or its start when `prefixOnly`
        bool prefixOnly = false;
    };
    // Range cases sit one step outside the limits: 2147483648 is INT32_MAX + 1 and 4294967296 is
    // UINT32_MAX + 1. Integers are judged by spelling, so 1.0 and 1e3 fail although their values
    // are whole. A long value is cut after 40 bytes, here the opening quote and 39 digits. In
    // {"id":"x","y":01} the number ends after its leading zero, which makes the 1 at offset 15 the
    // unexpected byte, and that fault outranks the string in "id".
    const Case cases[] = {
        {"string into int", R"({"id":"5"})", R"(cannot decode "5" (string) into field id of type int32)"},
        {"int32 too large", R"({"id":2147483648})",
         "cannot decode 2147483648 (number) into field id of type int32: out of range"},
        {"int32 too small", R"({"id":-2147483649})",
         "cannot decode -2147483649 (number) into field id of type int32: out of range"},
        {"negative into uint32", R"({"numOfUser":-1})",
         "cannot decode -1 (number) into field numOfUser of type uint32: negative"},
        {"uint32 too large", R"({"numOfUser":4294967296})",
         "cannot decode 4294967296 (number) into field numOfUser of type uint32: out of range"},
        {"fraction into int", R"({"id":1.5})",
         "cannot decode 1.5 (number) into field id of type int32: not a whole number"},
        {"whole fraction into int", R"({"id":1.0})",
         "cannot decode 1.0 (number) into field id of type int32: not a whole number"},
        {"exponent into int", R"({"id":1e3})",
         "cannot decode 1e3 (number) into field id of type int32: not a whole number"},
        {"number into text", R"({"name":5})", "cannot decode 5 (number) into field name of type string"},
        {"text into boolean", R"({"archived":"true"})",
         R"(cannot decode "true" (string) into field archived of type boolean)"},
        {"text into nullable int", R"({"createdBy":"7"})",
         R"(cannot decode "7" (string) into field createdBy of type JSONNullInt64)"},
        {"list into record", "[]", "cannot decode a list into value of type object"},
        {"record into text", R"({"description":{"a":1}})",
         "cannot decode an object into field description of type string"},
        {"long value shortened", R"({"id":"0123456789012345678901234567890123456789xyz"})",
         R"(cannot decode "012345678901234567890123456789012345678... (string) into field id of type int32)"},
        {"malformed inside an ignored key", R"({"id":1,"ignored":{"a":[1,2,]}})",
         "invalid JSON: unexpected ']' at offset 28"},
        {"bad literal in an ignored key", R"({"ignored":tru,"id":"x"})", "invalid JSON: unexpected ',' at offset 14"},
        {"syntax beats kind", R"({"id":"x","y":01})", "invalid JSON: unexpected '1' at offset 15"},
        {"trailing content", R"({"id":1} {})", "invalid JSON: unexpected '{' at offset 9"},
        {"cut off", R"({"id":1)", "invalid JSON: unexpected end of input"},
        {"empty", "", "invalid JSON: unexpected end of input"},
        {"blank", " \n ", "invalid JSON: unexpected end of input"},
        {"control character in string", "{\"name\":\"a\tb\"}", "invalid JSON: unexpected byte 0x09 at offset 10"},
        {"bad escape", R"({"name":"a\qb"})", "invalid JSON: unexpected 'q' at offset 11"},
        {"single quotes", "{'id':1}", "invalid JSON: unexpected ''' at offset 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case keeps fields filled before an earlier failure out of the next
        // decode.
        group g;
        const auto result = decode(c.reply, g);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, c.message);
    }
}

// The path in a message is built from the key, a zero-based index in brackets and the inner key,
// so the second record's field reads items[1].numOfUser. When the list itself has the wrong kind
// there is no index to give, and the path stops at items.
TEST(JsonDecode, NamesTheFailingElementOfNestedLists) {
    paginatedGroup page;
    const auto result = decode(R"({"pageIndex":0,"items":[{"id":1},{"numOfUser":-3}]})", page);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "cannot decode -3 (number) into field items[1].numOfUser of type uint32: negative");

    const auto notAList = decode(R"({"items":{}})", page);
    ASSERT_FALSE(notAList.has_value());
    EXPECT_EQ(notAList.error().message, "cannot decode an object into field items of type list");
}

TEST(JsonDecode, AcceptsWhatTheGrammarAllowsBeyondTheFastParser) {
    // Integers past 64 bits, numbers beyond the double range, unpaired surrogate escapes and
    // deep nesting are valid JSON; they only matter where a field has to hold them.
    std::string deep = std::string(3000, '[') + std::string(3000, ']');
    // The numbers and the 3000 nested lists sit under keys that group has no field for, so they
    // need to be valid JSON but need not fit a type. The name that follows shows that decoding
    // resumes correctly after them.
    const std::string reply = R"({"id":5,"big":123456789012345678901234567890,"huge":1e400,"deep":)" + deep +
                              R"(,"name":"\ud800x\udc00\ud83d\ude00\ud83dA"})";
    group g;
    ASSERT_TRUE(decode(reply, g).has_value());
    EXPECT_EQ(g.ID, 5);
    EXPECT_EQ(g.Name, "\xef\xbf\xbdx\xef\xbf\xbd\xf0\x9f\x98\x80\xef\xbf\xbd" "A");

    // A raw field keeps the text of its value, so the 30-digit number comes through without
    // passing through a 64-bit integer or a double.
    records::classifierEntry entry;
    ASSERT_TRUE(decode(R"({"data":{"partNo":123456789012345678901234567890}})", entry).has_value());
    EXPECT_EQ(entry.Data.Raw, R"({"partNo":123456789012345678901234567890})");

    // Ten thousand levels are the most a document may nest; a generic value, built by
    // recursion, takes a thousand.
    ASSERT_TRUE(decode(R"({"deep":)" + std::string(9999, '[') + std::string(9999, ']') + "}", g).has_value());
    // The outermost list counts as level one: 1000 brackets are accepted below and 1001 are
    // refused, although both are far under the 10000 levels allowed for a document.
    Value deepest;
    ASSERT_TRUE(decode(std::string(1000, '[') + std::string(1000, ']'), deepest).has_value());
    EXPECT_EQ(deepest.asArray()[0].kind(), Value::Kind::array);
    const auto valueTooDeep = decode(std::string(1001, '[') + std::string(1001, ']'), deepest);
    ASSERT_FALSE(valueTooDeep.has_value());
    EXPECT_EQ(valueTooDeep.error().message, "cannot decode a value nested deeper than 1000 levels");
    // Raw values print re-indented, so they are bounded like generic values; brackets inside
    // strings do not count.
    ASSERT_TRUE(decode(R"({"data":)" + std::string(1000, '[') + R"("[[[{{")" + std::string(1000, ']') + "}", entry)
                    .has_value());
    // The raw limit counts from the raw value and not from the document. The accepted reply above
    // has 1000 lists inside the outer object, 1001 levels in total; here the value alone reaches
    // 1001.
    const auto rawTooDeep = decode(R"({"data":)" + std::string(1001, '[') + std::string(1001, ']') + "}", entry);
    ASSERT_FALSE(rawTooDeep.has_value());
    EXPECT_EQ(rawTooDeep.error().message, "cannot decode a value nested deeper than 1000 levels");
    // A list does not fit a group either, yet the nesting message is the one expected: the
    // document limit is reported like a syntax error, ahead of a mismatch of kind.
    const std::string tooDeep = std::string(10001, '[') + std::string(10001, ']');
    const auto refused = decode(tooDeep, g);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "invalid JSON: nesting deeper than 10000 levels");
}

// Skipped values must share one depth count with the records around them. If the count restarted
// at an unknown key, the refused reply below, with 9998 lists under that key, would pass.
TEST(JsonDecode, CountsNestingFromTheRootAlsoUnderSkippedKeys) {
    // The page, its list and the record open three levels before the unknown key's value.
    const auto page = [](int levels) {
        return R"({"items":[{"id":1,"deep":)" + std::string(levels, '[') + std::string(levels, ']') + "}]}";
    };
    // Three enclosing levels and 9997 lists make exactly 10000, the deepest document accepted; one
    // more list gives 10001.
    paginatedGroup accepted;
    ASSERT_TRUE(decode(page(9997), accepted).has_value());
    ASSERT_EQ(accepted.Items->size(), 1u);
    EXPECT_EQ((*accepted.Items)[0].ID, 1);
    paginatedGroup refused;
    const auto tooDeep = decode(page(9998), refused);
    ASSERT_FALSE(tooDeep.has_value());
    EXPECT_EQ(tooDeep.error().message, "invalid JSON: nesting deeper than 10000 levels");
}

// After a value fails to fit, the rest of the text still has to be checked for syntax before the
// error is chosen. Otherwise the message would blame a field in a reply that is not JSON at all,
// for instance one that was cut off.
TEST(JsonDecode, ReportsSyntaxErrorsBeforeWhatDidNotFitAnywhereInTheReply) {
    // The decoder stops at the first value that does not fit; a syntax error later in the
    // reply, in another record or after the end, is still the one reported.
    const struct {
        const char* reply;
        const char* message;
    } cases[] = {
        {R"({"items":[{"id":"x"},{"id":2,"name":"a\qb"}]})", "invalid JSON: unexpected 'q' at offset 39"},
        {R"({"items":[{"numOfUser":-1}],"pageSize":1})" "]", "invalid JSON: unexpected ']' at offset 41"},
        {R"({"items":[{"id":1.5}]} x)", "invalid JSON: unexpected 'x' at offset 23"},
        {R"({"items":[{"id":1}],"pageIndex":"0","pageSize":)", "invalid JSON: unexpected end of input"},
        // Without a syntax error anywhere, the value that did not fit is named.
        {R"({"items":[{"id":1},{"id":"2"}],"pageSize":[1,2,{"a":null}]})",
         R"(cannot decode "2" (string) into field items[1].id of type int32)"},
    };
    // The reply serves as the trace label because these cases carry no name of their own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        paginatedGroup page;
        const auto result = decode(c.reply, page);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, c.message);
    }
}

TEST(JsonDecode, ReadsAndChecksStringsWhateverTheirLengthAndWhereTheSpecialBytesSit) {
    // Strings are scanned several bytes at a time; each special piece is tried at every
    // position of a run of plain text that spans more than two such blocks, in a field that
    // is read and under a key that is skipped.
    const std::string plain = "abcdefghij !#[]^~\x7f" "klmnopq";
    const struct {
        const char* name;
        // Bytes as they stand in the reply. The doubled backslashes of the literals leave single
        // ones there, so the decoder sees an escape and not the finished character.
        std::string written;
        // What the piece must become in a field that is read; an invalid byte or a lone surrogate
        // becomes U+FFFD.
        std::string decoded;
    } pieces[] = {
        {"escaped line break", "\\n", "\n"},
        {"escaped quote and backslash", "\\\"\\\\", "\"\\"},
        {"escaped slash and controls", "\\/\\b\\f\\r\\t", "/\b\f\r\t"},
        {"BMP escape", "\\u00e9", "\xc3\xa9"},
        {"surrogate pair", "\\ud83d\\ude00", "\xf0\x9f\x98\x80"},
        {"lone high surrogate", "\\ud800", "\xef\xbf\xbd"},
        {"lone low surrogate", "\\udc00", "\xef\xbf\xbd"},
        {"two-byte UTF-8", "\xc3\xa9", "\xc3\xa9"},
        {"four-byte UTF-8", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"invalid byte", "\xff", "\xef\xbf\xbd"},
        {"space and delete", " \x7f", " \x7f"},
    };
    for (const auto& piece : pieces) {
        // The bound is inclusive so that the piece is also tried after the last plain byte,
        // directly before the closing quote. That gives 26 positions for a run of 25 bytes.
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            SCOPED_TRACE(std::string(piece.name) + " at " + std::to_string(at));
            const std::string text = plain.substr(0, at) + piece.written + plain.substr(at);
            group g;
            // The same text goes first under an unknown key and then into "name". If the skipping
            // scan ended a string too early or too late, the field after it would not be read
            // correctly.
            ASSERT_TRUE(decode(R"({"skipped":")" + text + R"(","name":")" + text + R"("})", g).has_value());
            EXPECT_EQ(g.Name, plain.substr(0, at) + piece.decoded + plain.substr(at));
            // The same text as a key, which is read in place when it has no escape.
            group keyed;
            // Used as a key, the text matches no field and its 7 is skipped; "name" arriving
            // intact shows that the end of the key was found.
            ASSERT_TRUE(decode(R"({")" + text + R"(":7,"name":"x"})", keyed).has_value());
            EXPECT_EQ(keyed.Name, "x");
        }
    }
    // Faults are reported at the same offset however much plain text precedes them.
    const std::string prefix = R"({"name":")";
    for (std::size_t at = 0; at <= plain.size(); ++at) {
        SCOPED_TRACE(at);
        const std::string before = prefix + plain.substr(0, at);
        // The first byte after the plain text has this offset. The prefix is 9 bytes long, so it
        // runs from 9 to 34 as the loop advances.
        const std::string offset = std::to_string(before.size());
        const struct {
            std::string reply;
            std::string message;
        } faults[] = {
            {before + "\x1f" + plain + "\"}", "invalid JSON: unexpected byte 0x1f at offset " + offset},
            {before + "\n\"}", "invalid JSON: unexpected byte 0x0a at offset " + offset},
            {before + "\\x\"}", "invalid JSON: unexpected 'x' at offset " + std::to_string(before.size() + 1)},
            {before + "\\u12g4\"}", "invalid JSON: unexpected 'g' at offset " + std::to_string(before.size() + 4)},
            {before + "\\ud800\\u12\"}",
             "invalid JSON: unexpected '\"' at offset " + std::to_string(before.size() + 10)},
            {before, "invalid JSON: unexpected end of input"},
            {before + "\\", "invalid JSON: unexpected end of input"},
        };
        for (const auto& fault : faults) {
            SCOPED_TRACE(fault.reply);
            group read;
            const auto result = decode(fault.reply, read);
            ASSERT_FALSE(result.has_value()) << fault.reply;
            EXPECT_EQ(result.error().message, fault.message) << fault.reply;
            // The same fault under a key that is skipped.
            std::string skipped = fault.reply;
            // The replacement is as long as "name", so it turns the key into an unknown one
            // without moving any offset, and the expected message can be reused unchanged.
            skipped.replace(2, 4, "zzzz");
            group unread;
            const auto result2 = decode(skipped, unread);
            ASSERT_FALSE(result2.has_value()) << skipped;
            EXPECT_EQ(result2.error().message, fault.message) << skipped;
            // The same fault inside a key: `{"name":"` becomes `{"name` followed by the text.
            if (fault.reply.size() >= prefix.size()) {
                std::string inKey = fault.reply;
                // Removes the three bytes that close the key, separate it and open the value, so
                // the plain text and the fault now continue the key itself.
                inKey.erase(6, 3);
                group keyed;
                const auto result3 = decode(inKey, keyed);
                ASSERT_FALSE(result3.has_value()) << inKey;
                // With three bytes gone, the offset after the last space of the message drops by
                // three: a fault at offset 9 is now expected at 6. Messages about the end of input
                // carry no offset and stay as they are.
                const std::string shifted = fault.message.ends_with("end of input")
                                                ? fault.message
                                                : fault.message.substr(0, fault.message.rfind(' ') + 1) +
                                                      std::to_string(std::stoul(fault.message.substr(
                                                          fault.message.rfind(' ') + 1)) - 3);
                EXPECT_EQ(result3.error().message, shifted) << inKey;
            }
        }
    }
}

TEST(JsonDecode, ReplacesInvalidUTF8) {
    group g;
    // Splitting the literal after \xff keeps the b, a hex digit, out of the escape. The bytes e2
    // 82 begin a three-byte character that the closing quote cuts short.
    ASSERT_TRUE(decode("{\"name\":\"a\xff" "b\xe2\x82\",\"description\":\"ok\"}", g).has_value());
    // Replacement goes byte by byte: the cut-off sequence e2 82 yields two U+FFFD, not one for the
    // pair.
    EXPECT_EQ(g.Name, "a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(g.Description, "ok");

    records::user u;
    ASSERT_TRUE(decode("{\"roles\":[\"r\xc0\"]}", u).has_value());
    // Raw text is kept as written except for invalid bytes, which are replaced here too, so the
    // stored JSON is valid UTF-8.
    EXPECT_EQ(u.Roles.Raw, "[\"r\xef\xbf\xbd\"]");
}

TEST(JsonDecode, MatchesKeysExactlyFirstThenIgnoringCase) {
    caseProbe probe;
    // The keys arrive in the opposite order to the table, which shows that an exact match decides
    // and not the position in the reply.
    ASSERT_TRUE(decode(R"({"NAME":"upper","name":"lower"})", probe).has_value());
    EXPECT_EQ(probe.lower, "lower");
    EXPECT_EQ(probe.upper, "upper");

    // No exact match: the first field in table order whose key folds equal takes it.
    caseProbe folded;
    // "Name" equals neither key exactly, so it lands in lower and leaves upper empty. The number
    // lies below the int32 range, which shows that a folded match reaches the full 64-bit field.
    ASSERT_TRUE(decode(R"({"Name":"mixed","WIDE":-9000000000})", folded).has_value());
    EXPECT_EQ(folded.lower, "mixed");
    EXPECT_EQ(folded.upper, "");
    EXPECT_EQ(folded.wide, -9000000000);

    records::VersionInfo version;
    ASSERT_TRUE(decode(R"({"build":"b7","VERSION":"1.2.3","dB":"pg","other":1})", version).has_value());
    EXPECT_EQ(version.Build, "b7");
    EXPECT_EQ(version.Version, "1.2.3");
    EXPECT_EQ(version.Db, "pg");

    // Keys are compared after their escapes are undone.
    records::VersionInfo escaped;
    ASSERT_TRUE(decode(R"({"\u0056ersion":"9"})", escaped).has_value());
    EXPECT_EQ(escaped.Version, "9");
}

TEST(JsonDecode, HandlesWideNumbersAndFloats) {
    caseProbe probe;
    // Both integers are the outermost values of their types. Reading them by way of a double would
    // lose digits, since a double holds 53 significant bits.
    ASSERT_TRUE(decode(R"({"wide":-9223372036854775808,"wideUnsigned":18446744073709551615,"real":2.5e-3})", probe)
                    .has_value());
    EXPECT_EQ(probe.wide, INT64_MIN);
    EXPECT_EQ(probe.wideUnsigned, UINT64_MAX);
    EXPECT_DOUBLE_EQ(probe.real, 0.0025);

    // Too small is not an error: 1e-400 rounds to zero, while 1e400 below is refused because it
    // has no finite double.
    ASSERT_TRUE(decode(R"({"real":1e-400})", probe).has_value());
    EXPECT_EQ(probe.real, 0.0);

    // A minus sign is refused for an unsigned field even in -0, whose value would fit. The last
    // reply is INT64_MAX + 1.
    const char* failing[] = {R"({"real":1e400})", R"({"real":-1.5e309})", R"({"real":"1"})",
                             R"({"wideUnsigned":-0})", R"({"wide":9223372036854775808})"};
    for (const char* reply : failing) EXPECT_FALSE(decode(reply, probe).has_value()) << reply;
}

TEST(JsonDecode, NullLeavesPlainFieldsAndMakesListsAbsent) {
    group g;
    // Non-default values are set beforehand, because a null that reset the fields would otherwise
    // look the same as one that left them alone.
    g.ID = 7;
    g.Name = "kept";
    g.Archived = true;
    ASSERT_TRUE(decode(R"({"id":null,"name":null,"archived":null,"numOfUser":null})", g).has_value());
    EXPECT_EQ(g.ID, 7);
    EXPECT_EQ(g.Name, "kept");
    EXPECT_TRUE(g.Archived);

    paginatedGroup page;
    ASSERT_TRUE(decode(R"({"items":[{"id":1}]})", page).has_value());
    ASSERT_TRUE(page.Items.has_value());
    // The same page is decoded into again: null has to remove the list left by the previous reply,
    // and an empty list has to bring it back as present with no elements.
    ASSERT_TRUE(decode(R"({"items":null})", page).has_value());
    EXPECT_FALSE(page.Items.has_value());
    ASSERT_TRUE(decode(R"({"items":[]})", page).has_value());
    ASSERT_TRUE(page.Items.has_value());
    EXPECT_TRUE(page.Items->empty());

    // A null element of a list of records leaves that element empty.
    ASSERT_TRUE(decode(R"({"items":[null,{"id":2}]})", page).has_value());
    ASSERT_EQ(page.Items->size(), 2u);
    EXPECT_EQ((*page.Items)[0].ID, 0);
    EXPECT_EQ((*page.Items)[1].ID, 2);
}

TEST(JsonDecode, ReadsTopLevelScalarsListsAndMaps) {
    std::int32_t i = 0;
    // Whitespace is accepted on both sides of a top-level value.
    ASSERT_TRUE(decode(" -12 ", i).has_value());
    EXPECT_EQ(i, -12);
    std::uint32_t u = 0;
    EXPECT_FALSE(decode("-1", u).has_value());
    bool b = false;
    ASSERT_TRUE(decode("true", b).has_value());
    EXPECT_TRUE(b);
    std::string s;
    ASSERT_TRUE(decode(R"("tab\there \/ \u00e9")", s).has_value());
    EXPECT_EQ(s, "tab\there / \xc3\xa9");

    std::vector<group> groups;
    ASSERT_TRUE(decode(R"([{"id":1},{"id":2}])", groups).has_value());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].ID, 2);

    List<std::int32_t> ids;
    ASSERT_TRUE(decode("null", ids).has_value());
    EXPECT_FALSE(ids.has_value());
    ASSERT_TRUE(decode("[3,4]", ids).has_value());
    EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 4}));

    std::map<std::string, std::string> names;
    // The key "en" occurs twice and the later value wins, so the map ends with two entries.
    ASSERT_TRUE(decode(R"({"en":"Pump","de":"Pumpe","en":"Pump 2"})", names).has_value());
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"de", "Pumpe"}, {"en", "Pump 2"}}));
    EXPECT_FALSE(decode(R"({"en":1})", names).has_value());

    // Absent and empty are kept apart for maps as for lists: {} gives a map without entries, null
    // gives none.
    Map<std::string> maybe;
    ASSERT_TRUE(decode("{}", maybe).has_value());
    ASSERT_TRUE(maybe.has_value());
    ASSERT_TRUE(decode("null", maybe).has_value());
    EXPECT_FALSE(maybe.has_value());
}

// Long lists get their room reserved from the size of their first elements; whatever those
// suggest, every element arrives, and only the reply's own list is reserved for.
TEST(JsonDecode, LongListsDecodeWhateverTheirFirstElementsSuggest) {
    // Builds a page whose record i has ID i + 1 and the description returned by the callback, so a
    // lost, repeated or shifted element shows up in the checks below.
    const auto page = [](std::size_t count, auto description) {
        std::string text = R"({"pageIndex":0,"items":[)";
        for (std::size_t i = 0; i < count; ++i) {
            if (i != 0) text += ',';
            text += R"({"id":)" + std::to_string(i + 1) + R"(,"description":")" + description(i) + R"("})";
        }
        return text + "]}";
    };
    struct Case {
        const char* name;
        std::size_t count;
        // A plain function pointer is enough because the lambdas in the table capture nothing. It
        // gives the description length for an index, and the comparison after decoding asks it
        // again.
        std::size_t (*length)(std::size_t index);
    };
    // The first eight elements mislead in both directions. At their average size the first reply
    // would hold over 60000 elements where there are 4000, and the second about 40 where there are
    // 60000. The third is the even case, where such an estimate is close.
    const Case cases[] = {
        {"short first, long later", 4000, [](std::size_t i) -> std::size_t { return i < 8 ? 0 : 400; }},
        {"long first, short later", 60000, [](std::size_t i) -> std::size_t { return i < 8 ? 60000 : 2; }},
        {"alike", 30000, [](std::size_t) -> std::size_t { return 40; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = page(c.count, [&](std::size_t i) { return std::string(c.length(i), 'd'); });
        // Guards the test itself: if someone lowers the counts or lengths, the reply must still be
        // at least 1 MiB, or it would no longer stand for a long list.
        ASSERT_GE(text.size(), std::size_t{1} << 20);
        paginatedGroup decoded;
        ASSERT_TRUE(decode(text, decoded).has_value());
        ASSERT_TRUE(decoded.Items.has_value());
        ASSERT_EQ(decoded.Items->size(), c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ((*decoded.Items)[i].ID, static_cast<std::int32_t>(i + 1));
            ASSERT_EQ((*decoded.Items)[i].Description.size(), c.length(i));
        }
        // Encoding the result and decoding it again checks that a long list also survives the way
        // out.
        auto again = encodeCompact(decoded, EscapeHTML::no);
        paginatedGroup redecoded;
        ASSERT_TRUE(decode(again, redecoded).has_value());
        EXPECT_EQ(redecoded.Items->size(), c.count);
    }

    // The lists inside the elements of a long list grow as they go: none takes room for the
    // rest of the reply.
    std::string nested = "[";
    // An inner list takes 28 bytes and a comma, so 40000 of them come to about 1.16 million bytes,
    // just above the 1 MiB checked below.
    for (int i = 0; i < 40000; ++i) nested += std::string(i == 0 ? "" : ",") + "[1,2,3,4,5,6,7,8,9,10,11,12]";
    nested += "]";
    ASSERT_GE(nested.size(), std::size_t{1} << 20);
    std::vector<std::vector<std::int32_t>> lists;
    ASSERT_TRUE(decode(nested, lists).has_value());
    ASSERT_EQ(lists.size(), 40000u);
    for (const auto& inner : lists) {
        ASSERT_EQ(inner.size(), 12u);
        // Doubling growth reaches a capacity of 16 for 12 numbers. Room sized by the remaining
        // reply would run to many thousands, repeated for each of the 40000 lists.
        ASSERT_LT(inner.capacity(), 64u);
    }
}

TEST(JsonValue, DecodesAndEncodesAnyValueWithSortedKeys) {
    Value v;
    // The input keys are out of order and the numbers awkward on purpose: -0 keeps its sign in the
    // output, 2.50 loses its last zero, and 100000000000000000000 is past 64 bits yet is written
    // out in full.
    ASSERT_TRUE(decode(R"({"b":[1,-0,2.50,100000000000000000000,"x<",true,null],"a":{"y":null,"x":{}},"B":[]})", v)
                    .has_value());
    ASSERT_EQ(v.kind(), Value::Kind::object);
    EXPECT_EQ(v.asObject().at("b").asArray()[0].kind(), Value::Kind::integer);
    EXPECT_EQ(v.asObject().at("b").asArray()[2].kind(), Value::Kind::number);
    EXPECT_EQ(encodeCompact(v, EscapeHTML::no),
              R"({"B":[],"a":{"x":{},"y":null},"b":[1,-0,2.5,100000000000000000000,"x<",true,null]})");
    EXPECT_EQ(encodeCompact(v, EscapeHTML::yes),
              R"({"B":[],"a":{"x":{},"y":null},"b":[1,-0,2.5,100000000000000000000,"x\u003c",true,null]})");

    // Members are given out of order, but the output is sorted by key, so callers cannot rely on
    // insertion order.
    const Value built = Value::Object{
        {"name", "Pump"}, {"id", 7}, {"ratio", 0.5}, {"ids", Value::Array{1, 2}}, {"none", nullptr}, {"ok", false}};
    EXPECT_EQ(encodeCompact(built, EscapeHTML::no), R"({"id":7,"ids":[1,2],"name":"Pump","none":null,"ok":false,"ratio":0.5})");

    Value big;
    // A generic value has to hold the number, so 1e400 fails here, although it is accepted under a
    // skipped key.
    EXPECT_FALSE(decode("[1e400]", big).has_value());
}

// JSON has no spelling for NaN or infinity. marshalCompact returns an error for them, whereas
// encodeCompact has no way to report one and writes null; code that must not lose a value silently
// needs the former.
TEST(JsonValue, NonFiniteNumbersFailOnlyTheCheckedEncoder) {
    const Value v = Value::Array{std::nan(""), 1};
    const auto checked = marshalCompact(v, EscapeHTML::no);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().message, "unsupported value: NaN");
    EXPECT_EQ(encodeCompact(v, EscapeHTML::no), "[null,1]");

    // Printing goes by the checked route: negative infinity yields an error with a prefix of its
    // own instead of a printed null.
    const auto printed = parseModelAndPrintJSON(Value(-HUGE_VAL));
    ASSERT_FALSE(printed.has_value());
    EXPECT_EQ(printed.error().message, "Error generating response: unsupported value: -Inf");
}

TEST(JsonEncode, SortsMapKeysByBytes) {
    const std::map<std::string, std::string> names{{"b", "1"}, {"B", "2"}, {"a", "3"}, {"\xc3\xa9", "4"}, {"_", "5"}};
    // Byte order puts B (42) before _ (5f), then a (61) and b (62), with the two-byte character
    // last since it starts with c3. Sorting by locale or ignoring case would give another order.
    EXPECT_EQ(encodeCompact(names, EscapeHTML::no), "{\"B\":\"2\",\"_\":\"5\",\"a\":\"3\",\"b\":\"1\",\"\xc3\xa9\":\"4\"}");
    const std::map<std::string, std::string> empty;
    EXPECT_EQ(encodeCompact(empty, EscapeHTML::no), "{}");
    EXPECT_EQ(encodeCompact(Map<std::string>{}, EscapeHTML::no), "null");
}

TEST(JsonOutput, ParseErrorCarriesTheWholeReply) {
    group g;
    const std::string body = R"({"id":"5","name":"x"})";
    const auto result = parseJSONResponse(body, g);
    ASSERT_FALSE(result.has_value());
    // The decoder's message gets a prefix, and the reply follows unshortened on a line of its own,
    // so the user can see what the server sent.
    EXPECT_EQ(result.error().message,
              "Error parsing response from server: cannot decode \"5\" (string) into field id of type int32\n"
              "Original response: " + body);
}

TEST(JsonOutput, PrintsIndentedUnescapedWithOneLineBreak) {
    testing::internal::CaptureStdout();
    group g;
    const auto printed = parseAndPrintJSON(R"({"id":3,"name":"A & B <x>","createdBy":null,"extra":[1]})", g);
    // Ends the capture before the first assertion. A failing ASSERT returns from the test at once,
    // and a capture left open would disrupt the next test that starts one.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(printed.has_value()) << printed.error().message;
    // Output follows the field table and not the reply: "extra" is dropped, and fields the reply
    // lacks appear with their defaults. &, < and > stay readable because HTML escaping is off.
    EXPECT_EQ(out,
              "{\n"
              "  \"id\": 3,\n"
              "  \"name\": \"A & B <x>\",\n"
              "  \"description\": \"\",\n"
              "  \"createdAt\": \"\",\n"
              "  \"createdBy\": null,\n"
              "  \"createdByUserName\": null,\n"
              "  \"updatedAt\": \"\",\n"
              "  \"updatedBy\": null,\n"
              "  \"updatedByUserName\": null,\n"
              "  \"numOfUser\": 0,\n"
              "  \"archived\": false\n"
              "}\n");

    testing::internal::CaptureStdout();
    paginatedGroup page;
    ASSERT_TRUE(parseAndPrintJSON(R"({"items": []})", page).has_value());
    // This reply has no "items", so the page keeps the empty list from the call before and prints
    // []. Reusing a record carries old values over, as the fresh page below shows by printing
    // null.
    ASSERT_TRUE(parseAndPrintJSON(R"({"pageSize": 2})", page).has_value());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "{\n  \"pageIndex\": 0,\n  \"pageSize\": 0,\n  \"items\": []\n}\n"
              "{\n  \"pageIndex\": 0,\n  \"pageSize\": 2,\n  \"items\": []\n}\n");

    testing::internal::CaptureStdout();
    paginatedGroup fresh;
    ASSERT_TRUE(parseAndPrintJSON(R"({"pageSize": 2})", fresh).has_value());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "{\n  \"pageIndex\": 0,\n  \"pageSize\": 2,\n  \"items\": null\n}\n");
}

TEST(JsonOutput, DecodeFailurePrintsNothing) {
    testing::internal::CaptureStdout();
    group g;
    const auto printed = parseAndPrintJSON(R"({"numOfUser":-1})", g);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_FALSE(printed.has_value());
    // Searching backwards from position 0 can match at the start alone, so this tests for a prefix
    // without scanning the whole message.
    EXPECT_EQ(printed.error().message.rfind("Error parsing response from server: ", 0), 0u);
}

}  // namespace
}  // namespace zem::json
