/*
 * Pins down what a script sees when a command fails: the exit code for each class of failure, the
 * class given to an HTTP status, and the one-line JSON error object. The three build on one
 * another, since a status is turned into a class, the class into a code, and the code is written
 * into the object. Codes and JSON are compared literally, so a reordered key or a changed number
 * fails a test.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "api/exit_codes.hpp"

namespace zem::api {
namespace {

TEST(ExitCodes, TableIsStable) {
    // Scripts branch on these numbers: a change here breaks them.
    struct Case {
        FailureClass failure;
        int code;
    };
    const Case cases[] = {
        {FailureClass::usage, 2},       {FailureClass::notConfigured, 3}, {FailureClass::notAuthorized, 4},
        {FailureClass::notFound, 5},    {FailureClass::clientError, 6},   {FailureClass::serverError, 7},
        {FailureClass::transport, 8},   {FailureClass::localFile, 9},     {FailureClass::partial, 10},
        {FailureClass::other, 1},
    };
    std::set<int> codes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(exitCodeFor(c.failure, ExitCodes::detailed), c.code);
        // Without detailed codes every class listed ends with 1, so the class makes a difference
        // only when the caller asked for it.
        EXPECT_EQ(exitCodeFor(c.failure, ExitCodes::plain), 1);
        codes.insert(c.code);
    }
    // A set drops duplicates, so equal sizes prove that no two classes share a code.
    EXPECT_EQ(codes.size(), std::size(cases));
    // The published table has one row fewer than the cases: `other` is left out because its code,
    // 1, says nothing specific. The loop below also keeps 0 and 1 out of the table.
    EXPECT_EQ(exitCodeTable().size(), std::size(cases) - 1);
    for (const auto& row : exitCodeTable()) {
        EXPECT_NE(row.code, 0);
        EXPECT_NE(row.code, 1);
        // The spaces on both sides make the number match as a whole: "  1 " would not be found in
        // a line that starts with "  10 ".
        EXPECT_NE(exitCodesHelp().find("  " + std::to_string(row.code) + " "), std::string::npos) << row.code;
    }
}

TEST(ExitCodes, StatusClasses) {
    struct Case {
        long status;
        FailureClass failure;
    };
    // 401, 403 and 404 are picked out before the general 4xx range. The rows at 400, 499, 500 and
    // 599 fix the edges of the two ranges; a status outside them, such as 302 or 600, belongs to
    // `other`.
    const Case cases[] = {
        {401, FailureClass::notAuthorized}, {403, FailureClass::notAuthorized}, {404, FailureClass::notFound},
        {400, FailureClass::clientError},   {409, FailureClass::clientError},   {429, FailureClass::clientError},
        {499, FailureClass::clientError},   {500, FailureClass::serverError},   {503, FailureClass::serverError},
        {599, FailureClass::serverError},   {202, FailureClass::other},         {302, FailureClass::other},
        {600, FailureClass::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(classOfStatus(c.status), c.failure);
    }
}

TEST(ExitCodes, ErrorObject) {
    struct Case {
        const char* name;
        std::string message;
        int exitCode;
        std::optional<FailedRequest> request;
        std::string want;
    };
    // Without a request its four keys are left out altogether; with a request that got no answer
    // they are present, and status and body are null. Angle brackets stay as they are, while
    // quotes, line breaks and control bytes are escaped, so the object stays on one line.
    const Case cases[] = {
        {"no request", "Not configured.", 3, std::nullopt, R"({"error":"Not configured.","exitCode":3})"},
        {"refused request, two-line message with <html>",
         "Error running GET api/unit/7: Requested resource not found. Original error: <no>\nRequest url: x",
         5,
         FailedRequest{"GET", "api/unit/7", 404, "<no>"},
         R"({"error":"Error running GET api/unit/7: Requested resource not found. Original error: <no>\nRequest url: x",)"
         R"("exitCode":5,"method":"GET","path":"api/unit/7","status":404,"body":"<no>"})"},
        {"no answer", "Error creating unit: Post \"u\": Connection refused", 8,
         FailedRequest{"POST", "api/unit", std::nullopt, std::nullopt},
         R"({"error":"Error creating unit: Post \"u\": Connection refused","exitCode":8,"method":"POST",)"
         R"("path":"api/unit","status":null,"body":null})"},
        {"body with quotes and a control byte", "e", 1, FailedRequest{"DELETE", "api/group", 500, "{\"a\":\"\x01\"}"},
         R"({"error":"e","exitCode":1,"method":"DELETE","path":"api/group","status":500,"body":"{\"a\":\"\u0001\"}"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorJson(c.message, c.exitCode, c.request), c.want);
    }
}

TEST(ExitCodes, ErrorObjectCutsTheBodyAt64KiBOnACharacterBoundary) {
    const std::string prefix = R"({"error":"e","exitCode":7,"method":"GET","path":"p","status":500,"body":")";
    struct Case {
        const char* name;
        std::string body;
        std::string keptBody;
    };
    // Exactly at the limit, the longest body that has to come through whole.
    const std::string ascii(kErrorBodyLimit, 'a');
    // A two-byte sequence that would straddle the limit is dropped whole.
    const std::string straddling = std::string(kErrorBodyLimit - 1, 'a') + "\xC3\xA9" + "tail";
    const Case cases[] = {
        {"exactly the limit", ascii, ascii},
        {"one byte over", ascii + "b", ascii},
        {"sequence across the limit", straddling, std::string(kErrorBodyLimit - 1, 'a')},
        {"short", "short", "short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A cut body is closed like any other: nothing in the object marks that something was
        // removed.
        EXPECT_EQ(errorJson("e", 7, FailedRequest{"GET", "p", 500, c.body}), prefix + c.keptBody + "\"}");
    }
}

}  // namespace
}  // namespace zem::api
