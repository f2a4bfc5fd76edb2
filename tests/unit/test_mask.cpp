// Secrets hidden in every form a text can carry them, whole occurrences only.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/mask.hpp"

namespace zem {
namespace {

TEST(MaskSecrets, EveryWrittenFormOfAWholeOccurrence) {
    struct Case {
        const char* name;
        std::vector<std::string> secrets;
        std::string text;
        std::string want;
    };
    // The slash, the plus sign and the equals sign in this secret are what JSON escapes and
    // percent-encoding rewrite, so its encoded forms differ from the plain text.
    const std::string b64 = "abc/def+ghi=";
    // Whether an occurrence is whole depends on its neighbours after decoding. \n and %20 read as
    // a line break and a blank, so the tok behind them is masked, while %41 reads as A and %41tok
    // stays. An underscore is neither letter nor digit, hence ***_x. A neighbouring occurrence
    // does not stand in the way: aa becomes two masks, while the overlapping abc-def and def-ghi
    // share one.
    const Case cases[] = {
        {"as given", {b64}, "token abc/def+ghi= refused", "token *** refused"},
        {"JSON-escaped slash", {b64}, R"({"detail":"token abc\/def+ghi= refused"})", R"({"detail":"token *** refused"})"},
        {"\\u escapes, either case", {b64}, R"("abc\u002fdef\u002Bghi\u003d")", R"("***")"},
        {"percent-encoded, either case", {b64}, "/api/x?t=abc%2Fdef%2bghi%3D&y=1", "/api/x?t=***&y=1"},
        {"percent-encoded inside a JSON string", {b64}, R"({"url":"\/x?t=abc\/def%2Bghi%3D"})", R"({"url":"\/x?t=***"})"},
        {"a token holding a quote and a backslash", {R"(p"q\r)"}, R"({"echo":"p\"q\\r"} p"q\r)", R"({"echo":"***"} ***)"},
        {"non-ASCII, escaped as a surrogate pair and as UTF-8",
         {"k\xF0\x9F\x94\x91y"},
         R"("k\ud83d\udd11y" k%F0%9F%94%91y)",
         R"("***" ***)"},
        {"a one-letter token is a word of its own only", {"a"}, "a bad a, (a) data \"a\" aa", "*** bad ***, (***) data \"***\" ******"},
        {"glued to letters or digits it is another word", {"s3cr3t"}, "xs3cr3t s3cr3t9 s3cr3t_x", "xs3cr3t s3cr3t9 ***_x"},
        {"a neighbour read in the same form", {"tok"}, R"("line\ntok" Bearer%20tok %41tok)", R"("line\n***" Bearer%20*** %41tok)"},
        {"an edge that is no letter glues to nothing", {"+tok="}, "x+tok=y", "x***y"},
        {"occurrences back to back", {"s3cr3t-token"}, "a s3cr3t-token b s3cr3t-tokens3cr3t-token", "a *** b ******"},
        {"two secrets, one inside the other", {"abc", "abcdef"}, "abcdef abc", "*** ***"},
        {"overlapping occurrences take one mask", {"abc-def", "def-ghi"}, "abc-def-ghi", "***"},
        {"a lone backslash and a cut escape stay as they are", {"tok"}, "\\ tok \\u12 %4", "\\ *** \\u12 %4"},
        {"escapes read from left to right", {"tok"}, R"(\\ntok \ntok)", R"(\\ntok \n***)"},
        {"nothing to hide", {"tok"}, "nothing here", "nothing here"},
        {"no secret at all", {}, "tok", "tok"},
        {"an empty secret hides nothing", {""}, "tok", "tok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full text is compared, so a row also shows that what surrounds a mask comes through
        // unchanged, such as &y=1 after the encoded token.
        EXPECT_EQ(maskSecrets(c.text, c.secrets, "***"), c.want);
    }
}

}  // namespace
}  // namespace zem
