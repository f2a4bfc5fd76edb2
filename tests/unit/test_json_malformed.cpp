// Malformed replies with status 200, generated across the record types: each must be refused
// by the decoder with "Error parsing response from server: …" and the whole reply after
// "Original response: ", and nothing may reach standard output. A parity set of odd but
// legal replies must decode.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "capture.hpp"
#include "json/output.hpp"
#include "records/admin.hpp"
#include "records/paging.hpp"
#include "records/progress.hpp"

namespace zem {
namespace {

// One record type with one valid reply and, per field, replies of the wrong kind.
struct Kind {
    std::string name;
    // Must be an object with at least one member, or a list whose first element is such an object,
    // because withMember puts a new member and a comma in front of the first one. It must also
    // hold each key named in badFields, or withValue throws.
    std::string valid;
    // Decodes and prints `body` as this record type; returns the error text, if any.
    std::function<Result<void>(std::string_view)> parseAndPrint;
    // field key -> bad values of that field
    std::vector<std::pair<std::string, std::vector<std::string>>> badFields;
};

template <class T>
std::function<Result<void>(std::string_view)> parser() {
    // The model is built anew on each call, so no field decoded from an earlier reply can show up
    // in a later one.
    return [](std::string_view body) {
        T model{};
        return json::parseAndPrintJSON(body, model);
    };
}

// JSON texts to put in place of a text field. null is in none of these lists: the valid replies
// carry null themselves, such as the user's email, and still decode.
const std::vector<std::string> kNotText = {"1", "true", "[]", "{}", "-0.5"};
const std::vector<std::string> kNotBool = {"1", "0", "\"true\"", "[]", "{}"};
const std::vector<std::string> kNotList = {"{}", "\"x\"", "1", "true"};
// Besides the other kinds, whole numbers in fraction or exponent form such as 1.0 and 1e3 count as
// wrong. 2147483648 and -2147483649 lie one step outside the 32-bit range, and the last value does
// not fit 64 bits either.
const std::vector<std::string> kNotInt32 = {"\"1\"", "true", "[]", "{}", "1.5", "1e3", "1.0", "-1.0e0",
                                            "2147483648", "-2147483649", "99999999999999999999"};
const std::vector<std::string> kNotUint32 = {"\"1\"", "true", "[]", "{}", "1.5", "-1", "4294967296", "1e2", "-0.0"};
const std::vector<std::string> kNotInt64 = {"\"1\"", "true", "[]", "{}", "0.5", "9223372036854775808",
                                            "-9223372036854775809", "1E1"};
// 1e400 is well-formed JSON but larger than the greatest double, about 1.8e308, so it must be an
// error and not infinity.
const std::vector<std::string> kNotDouble = {"\"1\"", "true", "[]", "{}", "1e400", "-1e400"};
// The last text has the shape of a timestamp but month 13 and day 45, so checking the layout alone
// would let it through.
const std::vector<std::string> kNotTime = {"1", "true", "[]", "{}", "\"yesterday\"", "\"2021-13-45T00:00:00Z\""};

// Built on the first call and kept for the whole run. Malformed stores positions in this table, so
// its order must stay the same between generating the replies and checking them. unitList names no
// bad fields and so adds nothing to the wrong kinds category.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> kKinds = {
        {"group",
         R"({"id":3,"name":"Ops","description":"d","createdAt":"c","createdBy":7,"createdByUserName":"ann","updatedAt":"u","updatedBy":null,"updatedByUserName":null,"numOfUser":4,"archived":false})",
         parser<records::group>(),
         {{"id", kNotInt32},
          {"name", kNotText},
          {"createdBy", kNotInt64},
          {"createdByUserName", kNotText},
          {"numOfUser", kNotUint32},
          {"archived", kNotBool}}},
        {"paginatedGroup", R"({"pageIndex":0,"pageSize":100,"items":[{"id":1,"name":"a"},{"id":2,"name":"b"}]})",
         parser<records::paginatedGroup>(),
         {{"pageIndex", kNotUint32}, {"pageSize", kNotUint32}, {"items", kNotList}}},
        {"user", R"({"id":5,"name":"bob","archived":true,"displayName":"Bob","email":null})", parser<records::user>(),
         {{"id", kNotInt32}, {"archived", kNotBool}, {"displayName", kNotText}, {"email", kNotText}}},
        {"role", R"({"id":2,"name":"admin","permissions":[{"id":1,"name":"read"}]})", parser<records::role>(),
         {{"id", kNotInt32}, {"permissions", kNotList}}},
        {"unitList", R"([{"id":1,"name":"kg","type":"mass"},{"id":2,"name":"m","type":"length"}])",
         parser<json::List<records::unit>>(), {}},
        {"progressHistory",
         R"({"id":9,"progressId":4,"fromState":"a","toState":"b","updatedAt":"2022-11-16T10:15:30.987654Z","updatedBy":3,"updatedByUserName":"ann"})",
         parser<records::progressHistory>(),
         {{"id", kNotUint32}, {"progressId", kNotUint32}, {"fromState", kNotText}, {"updatedAt", kNotTime},
          {"updatedBy", kNotInt64}}},
        {"stepLog",
         R"({"id":1,"stepId":2,"timestamp":"2021-05-05T08:44:30.12+02:00","stepPosition":3,"progressPercentage":12.5,"passed":"yes"})",
         parser<records::stepLog>(),
         {{"stepId", kNotUint32}, {"timestamp", kNotTime}, {"progressPercentage", kNotDouble}, {"passed", kNotText}}},
    };
    return kKinds;
}

// Replaces the value of the first `"key":` in `json` (a scalar or a bracketed value).
std::string withValue(const std::string& json, const std::string& key, const std::string& value) {
    // With both quotes and the colon in the marker, a key is not found inside a longer one. The
    // search is textual, so a nested key of the same name would match if it came first.
    const std::string marker = "\"" + key + "\":";
    auto start = json.find(marker);
    // A key missing from the valid reply is a mistake in the table. Returning the reply unchanged
    // would leave it valid and put the blame on the decoder.
    if (start == std::string::npos) throw std::logic_error("no key " + key + " in " + json);
    start += marker.size();
    std::size_t end = start;
    int depth = 0;
    bool inText = false;
    // Walks to the end of the old value: a comma at depth 0, or the bracket that closes the
    // surrounding object. In paginatedGroup the items value goes to depth 2 at its first record
    // and back to 0 at its ], and the } after that stops the walk.
    for (; end < json.size(); ++end) {
        char c = json[end];
        if (inText) {
            // Skips the escaped character, so that \" does not end the text.
            if (c == '\\') ++end;
            else if (c == '"') inText = false;
            continue;
        }
        if (c == '"') inText = true;
        else if (c == '[' || c == '{') ++depth;
        else if (c == ']' || c == '}') {
            if (depth == 0) break;
            --depth;
        } else if (c == ',' && depth == 0) break;
    }
    return json.substr(0, start) + value + json.substr(end);
}

// Inserts `member` ("key":value) as the first member of the object `json`.
std::string withMember(const std::string& json, const std::string& member) {
    // For a list, the first object is cut out up to its first }, extended by the object branch and
    // put back. In [{"a":1},2] the } is at index 7, so substr(1, 7) is exactly {"a":1}. The first
    // element must therefore hold no nested object.
    if (json.front() == '[') return "[" + withMember(json.substr(1, json.find('}') - 1 + 1), member) + json.substr(json.find('}') + 1);
    return "{" + member + "," + json.substr(1);
}

struct Malformed {
    std::string category;
    std::size_t kind;
    std::string body;
};

std::vector<Malformed> malformedReplies() {
    std::vector<Malformed> out;
    for (std::size_t k = 0; k < kinds().size(); ++k) {
        const auto& kind = kinds()[k];
        const std::string& v = kind.valid;
        auto add = [&](const std::string& category, std::string body) { out.push_back({category, k, std::move(body)}); };
        // A valid reply is one object or list, complete only with its last byte, so each shorter
        // prefix must fail. The first one, n = 0, is the empty body.
        for (std::size_t n = 0; n < v.size(); ++n) add("prefix", v.substr(0, n));
        // The last tail is a NUL byte. char_traits::length sees it as an empty string, so the
        // length is forced to 1; without that the reply would stay valid.
        for (const char* tail : {"x", "}", "]", ",", " {}", "[]", "\"", "null", "\n\n{", "\0"})
            add("trailing garbage", v + std::string(tail, std::char_traits<char>::length(tail) == 0 ? 1 : std::char_traits<char>::length(tail)));
        add("BOM", "\xEF\xBB\xBF" + v);
        add("BOM", "\xFE\xFF" + v);
        // The bad number goes under a key the records do not have, so the decoder must check
        // values it skips too. A 0 in first or second place picks the category: 01, 00, 0x10 and
        // -01 count as leading zeros, the rest as bad numbers.
        for (const char* bad : {"NaN", "Infinity", "-Infinity", "+1", "01", "-01", "00", ".5", "1.", "0x10", "1e", "--1"})
            add(std::string(bad)[0] == '0' || std::string(bad)[1] == '0' ? "leading zeros" : "NaN and bad numbers",
                withMember(v, std::string("\"zzUnknown\":") + bad));
        for (char c : std::string("\x01\x08\n\r\t\x1f", 6))
            add("control characters", withMember(v, std::string("\"zzUnknown\":\"a") + c + "b\""));
        for (const char* esc : {"\\x", "\\u12G4", "\\", "\\'", "\\U0041"})
            add("bad escapes", withMember(v, std::string("\"zzUnknown\":\"") + esc + "\""));
        for (const auto& [key, values] : kind.badFields)
            for (const auto& value : values) add("wrong kinds and ranges", withValue(v, key, value));
        // In an object reply the object itself is level 1 and the 10,000 brackets bring the depth
        // to 10,001, one more than ParitySetDecodes accepts.
        add("depth 10,001", withMember(v, "\"zzUnknown\":" + std::string(10000, '[') + std::string(10000, ']')));
        for (const char* junk : {"[1,2,}", "{\"a\" 1}", "{a:1}", "[1 2]", "{\"a\":}", "tru", "'x'", "{\"a\":1,}"})
            add("malformed under an unknown key", withMember(v, std::string("\"zzUnknown\":") + junk));
    }
    // These bodies replace the reply altogether and owe nothing to the valid text, but each record
    // type must refuse them in its own decoder.
    for (std::size_t k = 0; k < kinds().size(); ++k) {
        for (const char* body : {"", " ", "\n", "null x", "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>"
                                 "<body><h1>Bad Gateway</h1></body></html>\n",
                                 "OK", "\"{}\"x", "{}{}"})
            out.push_back({"empty, HTML and text bodies", k, body});
    }
    return out;
}

TEST(MalformedReplies, AreRefusedWithTheReplyAndNoOutput) {
    const auto replies = malformedReplies();
    // Guards the generator: if it came to produce few replies, the loop below would pass while
    // checking little.
    ASSERT_GE(replies.size(), 1000u);
    std::map<std::string, int> perCategory;
    for (const auto& reply : replies) {
        ++perCategory[reply.category];
        const auto& kind = kinds()[reply.kind];
        Result<void> result;
        auto captured = testing::capture([&] { result = kind.parseAndPrint(reply.body); });
        SCOPED_TRACE(kind.name + " / " + reply.category + ": " + reply.body.substr(0, 200));
        ASSERT_FALSE(result.has_value()) << "decoded; printed " << captured.out;
        EXPECT_EQ(captured.out, "");
        const auto& message = result.error().message;
        EXPECT_TRUE(message.starts_with("Error parsing response from server: ")) << message;
        EXPECT_TRUE(message.ends_with("\nOriginal response: " + reply.body)) << message.substr(0, 300);
        // The decoder's own text sits on the first line.
        auto firstLine = message.substr(0, message.find("\nOriginal response: "));
        EXPECT_GT(firstLine.size(), std::string("Error parsing response from server: ").size());
        EXPECT_EQ(firstLine.find('\n'), std::string::npos) << firstLine;
    }
    for (const auto& [category, count] : perCategory) ::testing::Test::RecordProperty(category, count);
    std::printf("malformed replies: %zu\n", replies.size());
    for (const auto& [category, count] : perCategory) std::printf("  %s: %d\n", category.c_str(), count);
}

// Every valid reply decodes and prints: the malformed ones fail for their flaw alone.
TEST(MalformedReplies, TheirValidSourcesDecode) {
    for (const auto& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Result<void> result;
        auto captured = testing::capture([&] { result = kind.parseAndPrint(kind.valid); });
        EXPECT_TRUE(result.has_value()) << result.error().message;
        EXPECT_FALSE(captured.out.empty());
    }
}

// A legal reply for records::unit and the exact bytes expected on standard output, closing newline
// included.
struct Parity {
    std::string name;
    std::string body;
    std::string printed;
};

TEST(MalformedReplies, ParitySetDecodes) {
    // Inside the object these 9,999 brackets reach depth 10,000, one less than the depth category
    // of malformedReplies.
    const std::string deep = std::string(9999, '[') + std::string(9999, ']');
    // Literals are split after \xfe and \xBD because a hex escape takes in as many hex digits as
    // follow, and the b of the text is one. The bytes ff and fe each become a U+FFFD of their own.
    const std::vector<Parity> cases = {
        {"invalid UTF-8 prints U+FFFD", "{\"id\":1,\"name\":\"a\xff\xfe" "b\",\"type\":\"\xc3\"}",
         "{\n  \"id\": 1,\n  \"name\": \"a\xEF\xBF\xBD\xEF\xBF\xBD" "b\",\n  \"type\": \"\xEF\xBF\xBD\"\n}\n"},
        {"lone surrogates print U+FFFD", R"({"id":1,"name":"x\ud800y","type":"\udc00"})",
         "{\n  \"id\": 1,\n  \"name\": \"x\xEF\xBF\xBDy\",\n  \"type\": \"\xEF\xBF\xBD\"\n}\n"},
        {"the last duplicate key wins", R"({"id":1,"name":"a","id":2,"name":"b","type":"t"})",
         "{\n  \"id\": 2,\n  \"name\": \"b\",\n  \"type\": \"t\"\n}\n"},
        {"keys match ignoring case", R"({"ID":3,"NaMe":"c","TYPE":"t"})",
         "{\n  \"id\": 3,\n  \"name\": \"c\",\n  \"type\": \"t\"\n}\n"},
        {"deep but legal nesting under an unknown key", "{\"id\":4,\"x\":" + deep + ",\"name\":\"d\"}",
         "{\n  \"id\": 4,\n  \"name\": \"d\",\n  \"type\": \"\"\n}\n"},
        {"a surrogate pair is one character", R"({"id":5,"name":"\ud83d\ude00"})",
         "{\n  \"id\": 5,\n  \"name\": \"\xF0\x9F\x98\x80\",\n  \"type\": \"\"\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh unit per case: a field the reply leaves out prints its initial value, which is
        // why type is "" in the last two cases.
        records::unit unit;
        Result<void> result;
        auto captured = testing::capture([&] { result = json::parseAndPrintJSON(c.body, unit); });
        ASSERT_TRUE(result.has_value()) << result.error().message.substr(0, 300);
        EXPECT_EQ(captured.out, c.printed);
    }
}

}  // namespace
}  // namespace zem
