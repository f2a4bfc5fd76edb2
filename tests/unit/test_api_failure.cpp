/*
 * Follows a failure from the error a call returns to the exit status and the line a run ends with.
 * The error's kind or its attached request decides the class, and the run's two modes then choose
 * between plain and detailed codes and between text and JSON. The modes, the last failed request,
 * the known secrets and the noted partial success are kept for the whole process, so tests set
 * them up and put them back instead of relying on a fresh state.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "api/failure.hpp"
#include "api/run_options.hpp"

namespace zem::api {
namespace {

// Builds an error as an HTTP exchange leaves it. A status of 0 means no answer came; only
// `transport` tells whether the exchange itself failed, so 0 without it describes a request that
// went wrong elsewhere.
Error requestError(std::string message, long status, std::string body = "", bool transport = false) {
    Error error;
    error.message = std::move(message);
    auto failure = std::make_shared<RequestFailure>();
    failure->method = "GET";
    failure->path = "api/unit/7";
    failure->status = status;
    failure->body = std::move(body);
    failure->transport = transport;
    error.request = std::move(failure);
    return error;
}

// An error with a kind but neither message nor request, so that nothing except the kind can decide
// the class.
Error kindError(ErrorKind kind) {
    Error error;
    error.kind = kind;
    return error;
}

// Sets the run's modes for one test and puts the defaults back after it.
class Modes {
public:
    Modes(ExitCodes codes, ErrorFormat format) {
        runOptions().exitCodes = codes;
        setErrorFormat(format);
    }
    // Runs when a failed assertion leaves the test early too, so a mode cannot leak into the next
    // test.
    ~Modes() {
        runOptions().exitCodes = ExitCodes::plain;
        setErrorFormat(ErrorFormat::text);
    }
};

// How a run ends in one combination of the two modes.
struct ModeCase {
    ExitCodes codes;
    ErrorFormat format;
    int status;
    std::string line;
};

TEST(Failure, ClassOfAnError) {
    struct Case {
        const char* name;
        Error cause;
        FailureClass failure;
    };
    // Carries a request and a local kind at once, to show that the kind is looked at first.
    Error fileAfterRequest = requestError("m", 0);
    fileAfterRequest.kind = ErrorKind::localFile;  // a download's answer could not be written
    // The kind notFound and status 404 are different things: a missing configuration file ends as
    // `other`, and only the server's 404 gives notFound. The last two rows have the same status,
    // 0, and differ only in the transport flag.
    const Case cases[] = {
        {"plain error", Error{}, FailureClass::other},
        {"usage", kindError(ErrorKind::usage), FailureClass::usage},
        {"not configured", kindError(ErrorKind::notConfigured), FailureClass::notConfigured},
        {"local file", kindError(ErrorKind::localFile), FailureClass::localFile},
        {"local file of a request", fileAfterRequest, FailureClass::localFile},
        {"config file not found", kindError(ErrorKind::notFound), FailureClass::other},
        {"401", requestError("m", 401), FailureClass::notAuthorized},
        {"404", requestError("m", 404), FailureClass::notFound},
        {"422", requestError("m", 422), FailureClass::clientError},
        {"502", requestError("m", 502), FailureClass::serverError},
        {"no answer", requestError("m", 0, "", true), FailureClass::transport},
        {"request that neither failed in the exchange nor was answered", requestError("m", 0), FailureClass::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureClassOf(c.cause), c.failure);
    }
}

TEST(Failure, ReportInEachMode) {
    const Error refused = requestError("Requested resource not found", 404, "gone");
    // The two modes are independent, hence all four combinations. The exitCode in the object
    // always equals the status the process ends with: a 404 gives 1 in plain mode and 5 in
    // detailed mode.
    const ModeCase cases[] = {
        {ExitCodes::plain, ErrorFormat::text, 1, "Error: Requested resource not found"},
        {ExitCodes::detailed, ErrorFormat::text, 5, "Error: Requested resource not found"},
        {ExitCodes::plain, ErrorFormat::json, 1,
         R"({"error":"Error: Requested resource not found","exitCode":1,"method":"GET","path":"api/unit/7",)"
         R"("status":404,"body":"gone"})"},
        {ExitCodes::detailed, ErrorFormat::json, 5,
         R"({"error":"Error: Requested resource not found","exitCode":5,"method":"GET","path":"api/unit/7",)"
         R"("status":404,"body":"gone"})"},
    };
    for (const auto& c : cases) {
        Modes modes(c.codes, c.format);
        const auto report = failureReport("Error: Requested resource not found", refused);
        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(report.line, c.line);
    }
}

// A failure that did not come from the exchange or the answer names no request.
TEST(Failure, LocalAndUsageFailuresNameNoRequest) {
    Modes modes(ExitCodes::detailed, ErrorFormat::json);
    // A request is attached on purpose: because of the local kind, its method, path, status and
    // body must still be missing from the object.
    Error file = requestError("write x: No space left on device", 0);
    file.kind = ErrorKind::localFile;
    EXPECT_EQ(failureReport("write x: No space left on device", file).line,
              R"({"error":"write x: No space left on device","exitCode":9})");
    EXPECT_EQ(failureReport("unknown flag: --x", kindError(ErrorKind::usage)).line,
              R"({"error":"unknown flag: --x","exitCode":2})");
}

// A handler that words a request's failure itself (passing only the text on) still ends with
// that request's class, but only when its message quotes that failure.
TEST(Failure, ALineQuotingTheLastFailedRequestTakesItsClass) {
    Modes modes(ExitCodes::detailed, ErrorFormat::text);
    rememberFailedRequest(requestError("The server returned the following error: busy", 503, "busy"));
    // The cause is empty, but the line contains the remembered message as a part, so the
    // remembered 503 decides: server error, code 7. The next line quotes nothing of it and falls
    // back to 1.
    EXPECT_EQ(failureReport("Error fetching order: The server returned the following error: busy", Error{}).status, 7);
    EXPECT_EQ(failureReport("Error parsing response from server: EOF", Error{}).status, 1);
    // A cause that says what it is wins over the remembered request.
    EXPECT_EQ(failureReport("The server returned the following error: busy", kindError(ErrorKind::localFile)).status, 9);
    // An error without a request clears the memory. The line that gave 7 above now gives 1, and no
    // later test can pick up this failure.
    rememberFailedRequest(Error{});
    EXPECT_EQ(failureReport("Error fetching order: The server returned the following error: busy", Error{}).status, 1);
}

TEST(Failure, TokensAreHidden) {
    forgetSecrets();  // tokens other tests of this process used
    // An empty secret has to be ignored, since it would match at every position of a text. The
    // same token remembered twice must not change the result either.
    rememberSecret("");
    rememberSecret("s3cr3t-token");
    rememberSecret("s3cr3t-token");
    // Each occurrence is replaced on its own, inside a longer word too: two tokens in a row become
    // six asterisks.
    EXPECT_EQ(hideSecrets("a s3cr3t-token b s3cr3t-tokens3cr3t-token"), "a *** b ******");
    EXPECT_EQ(hideSecrets("nothing here"), "nothing here");

    Modes modes(ExitCodes::plain, ErrorFormat::json);
    auto echoed = requestError("bad key s3cr3t-token", 400, "key s3cr3t-token unknown");
    // The request is reached through a pointer to const, but the object was created non-const by
    // make_shared, so writing to it is well defined.
    const_cast<RequestFailure&>(*echoed.request).path = "api/x/s3cr3t-token";
    // The token is hidden in the message, the path and the body alike, because a server may echo
    // it in any of them.
    EXPECT_EQ(failureReport("Error: bad key s3cr3t-token", echoed).line,
              R"({"error":"Error: bad key ***","exitCode":1,"method":"GET","path":"api/x/***","status":400,)"
              R"("body":"key *** unknown"})");
}

TEST(Failure, ScanOfTheRawLine) {
    struct Case {
        cli::Args args;
        ExitCodes codes;
        ErrorFormat format;
    };
    // Both spellings count, --flag=value and --flag value, and an unknown flag before them does
    // not stop the scan. The last occurrence wins, so detailed followed by plain ends as plain. An
    // unknown value, a missing value or a longer flag name leaves the default, and nothing after
    // -- is read as a flag.
    const Case cases[] = {
        {{"unit", "get", "7"}, ExitCodes::plain, ErrorFormat::text},
        {{"--bogus", "unit", "--exit-codes=detailed", "--error-format", "json"}, ExitCodes::detailed, ErrorFormat::json},
        {{"unit", "--exit-codes", "detailed", "--exit-codes=plain"}, ExitCodes::plain, ErrorFormat::text},
        {{"unit", "--exit-codes=loud", "--error-format=xml"}, ExitCodes::plain, ErrorFormat::text},
        {{"unit", "--exit-codes"}, ExitCodes::plain, ErrorFormat::text},
        {{"unit", "--exit-codesx=detailed"}, ExitCodes::plain, ErrorFormat::text},
        {{"unit", "--", "--exit-codes=detailed", "--error-format=json"}, ExitCodes::plain, ErrorFormat::text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // The scan writes into the shared run options, so each row starts from the defaults;
        // otherwise the detailed codes of the second row would still be set in the fourth.
        Modes reset(ExitCodes::plain, ErrorFormat::text);
        EXPECT_EQ(scanFailureOptions(c.args), c.format == ErrorFormat::json);
        EXPECT_EQ(runOptions().exitCodes, c.codes);
        EXPECT_EQ(runOptions().errorFormat, c.format);
    }
}

// The first partial failure is reported: status 0 unless detailed codes were asked for, and an
// error object only in the JSON format. (One test: what a run noted stays noted.)
TEST(Failure, PartialSuccess) {
    // Has to come before the first note, as nothing takes a note back afterwards.
    EXPECT_FALSE(partialSuccessReport());
    {
        // These modes apply only while the failures are noted. They end with the block, and each
        // row below sets its own, so the report must follow the modes in force when it is asked
        // for.
        Modes modes(ExitCodes::plain, ErrorFormat::json);
        notePartialSuccess("Error while publishing: refused", requestError("refused", 409, "no"), PartialLine::shown);
        notePartialSuccess("second", Error{}, PartialLine::shown);
    }
    // A refused request with status 409 would by itself be a client error, code 6; as part of a
    // partial success it gives 10, or 0 with plain codes. In text format the line is empty.
    const ModeCase cases[] = {
        {ExitCodes::plain, ErrorFormat::text, 0, ""},
        {ExitCodes::detailed, ErrorFormat::text, 10, ""},
        {ExitCodes::plain, ErrorFormat::json, 0,
         R"({"error":"Error while publishing: refused","exitCode":0,"method":"GET","path":"api/unit/7","status":409,)"
         R"("body":"no"})"},
        {ExitCodes::detailed, ErrorFormat::json, 10,
         R"({"error":"Error while publishing: refused","exitCode":10,"method":"GET","path":"api/unit/7","status":409,)"
         R"("body":"no"})"},
    };
    for (const auto& c : cases) {
        Modes modes(c.codes, c.format);
        // Asking does not use the note up: all four rows get the first failure, and "second"
        // appears in none of them.
        const auto report = partialSuccessReport();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->status, c.status);
        EXPECT_EQ(report->line, c.line);
    }
}

}  // namespace
}  // namespace zem::api
