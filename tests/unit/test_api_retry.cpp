/*
 * Checks the retry rules first as separate functions and then together in RetryTransport. The
 * functions answer whether a failure is worth another try, whether the request may be sent twice,
 * how long to wait and whether the policy still allows it; others build the log lines. For the
 * whole path, the Failing transport plays back a list of failures made by answered and cut, then
 * succeeds. A callback takes the place of sleeping and records the waits, so no test spends real
 * time on them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "api/retry.hpp"

namespace zem::api {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Retry, RetryableFailures) {
    struct Case {
        const char* name;
        TryOutcome outcome;
        bool retryable;
    };
    // A broken exchange has status 0 and a cause, an HTTP answer has its status and the cause
    // none. Among the answers 429, 502, 503 and 504 may pass with time; 500 and 501 are taken as
    // final, as are the client errors.
    const Case cases[] = {
        {"refused", {0, TransportFailure::refused, false}, true},
        {"reset", {0, TransportFailure::reset, true}, true},
        {"time-out", {0, TransportFailure::timedOut, true}, true},
        {"TLS handshake cut", {0, TransportFailure::tlsHandshake, false}, true},
        {"other transport failure", {0, TransportFailure::other, true}, false},
        {"429", {429, TransportFailure::none, true}, true},
        {"502", {502, TransportFailure::none, true}, true},
        {"503", {503, TransportFailure::none, true}, true},
        {"504", {504, TransportFailure::none, true}, true},
        {"500", {500, TransportFailure::none, true}, false},
        {"501", {501, TransportFailure::none, true}, false},
        {"400", {400, TransportFailure::none, true}, false},
        {"401", {401, TransportFailure::none, true}, false},
        {"404", {404, TransportFailure::none, true}, false},
        {"409", {409, TransportFailure::none, true}, false},
        {"202", {202, TransportFailure::none, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRetryable(c.outcome), c.retryable);
    }
}

TEST(Retry, OnlyRequestsSafeToRepeatAreRepeated) {
    struct Case {
        const char* method;
        bool bytesSent;
        bool safe;
    };
    // GET, PUT, DELETE and HEAD have the same effect when sent twice, so it does not matter how
    // far the first try got. POST and PATCH could be carried out twice, so they are repeated just
    // when no bytes had left.
    const Case cases[] = {
        {"GET", true, true},     {"GET", false, true},    {"PUT", true, true},    {"DELETE", true, true},
        {"HEAD", true, true},    {"POST", false, true},   {"POST", true, false},  {"PATCH", false, true},
        {"PATCH", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.bytesSent ? " sent" : " not sent"));
        EXPECT_EQ(isSafeToRepeat(c.method, c.bytesSent), c.safe);
    }
}

TEST(Retry, BackoffDoublesFromOneSecondUpToThirtySeconds) {
    // The ceiling is 1,000 ms times 2^(retry - 1), cut at 30,000: retry 5 gives 16,000, and retry
    // 6 would give 32,000 and gets 30,000. Retries count from 1, hence the index retry - 1.
    const std::int64_t want[] = {1'000, 2'000, 4'000, 8'000, 16'000, 30'000, 30'000, 30'000};
    for (int retry = 1; retry <= 8; ++retry) {
        SCOPED_TRACE(retry);
        EXPECT_EQ(backoffCeiling(retry).count(), want[retry - 1]);
    }
    // Doubling 999 times would overflow a 64-bit count long before the end, so the cap has to take
    // hold before the number grows too large.
    EXPECT_EQ(backoffCeiling(1000).count(), 30'000);
}

TEST(Retry, FullJitterSpreadsOverTheWholeRange) {
    // A fixed seed gives the same draws in each run, so the checks on their spread cannot fail by
    // chance.
    std::mt19937_64 random(7);
    std::set<std::int64_t> seen;
    std::int64_t lowest = 4'000, highest = 0;
    for (int i = 0; i < 2'000; ++i) {
        const auto wait = fullJitter(milliseconds(4'000), random).count();
        ASSERT_GE(wait, 0);
        ASSERT_LE(wait, 4'000);
        lowest = std::min(lowest, wait);
        highest = std::max(highest, wait);
        seen.insert(wait);
    }
    // Full jitter reaches both ends of the range, not a band around the ceiling.
    EXPECT_LT(lowest, 100);
    // About one draw in forty falls in the top 100 ms, some fifty of the 2,000, so a highest value
    // below that means the range is cut short.
    EXPECT_GT(highest, 3'900);
    // Guards against a coarse jitter that picks from a few steps. An even spread of 2,000 draws
    // over 4,001 possible values gives roughly 1,570 different ones.
    EXPECT_GT(seen.size(), 1'000u);
    // With a ceiling of zero the range holds just the value 0, which must not be an error.
    EXPECT_EQ(fullJitter(milliseconds(0), random).count(), 0);
}

TEST(Retry, RetryAfterInSecondsOrAsDate) {
    // Tue, 15 Dec 2026 12:00:00 GMT
    const auto now = std::chrono::system_clock::from_time_t(1'797'336'000);
    struct Case {
        const char* value;
        std::optional<std::int64_t> ms;
    };
    // A number is taken as seconds, with blanks around it allowed, and limited to 86,400,000 ms,
    // which is one day. The three date forms are those HTTP allows, and a date in the past means
    // no wait. A negative, fractional or unreadable value yields nothing, which leaves the
    // back-off to decide; that is different from a wait of 0.
    const Case cases[] = {
        {"2", 2'000},
        {"0", 0},
        {" 120 ", 120'000},
        {"9999999", 86'400'000},
        {"Tue, 15 Dec 2026 12:00:30 GMT", 30'000},
        {"Tuesday, 15-Dec-26 12:01:00 GMT", 60'000},
        {"Tue Dec 15 12:00:05 2026", 5'000},
        {"Tue, 15 Dec 2026 11:59:00 GMT", 0},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto got = parseRetryAfter(c.value, now);
        // Ends the test on a mismatch, so that c.ms holds a value wherever got does.
        ASSERT_EQ(got.has_value(), c.ms.has_value());
        if (got) {
            EXPECT_EQ(got->count(), *c.ms);
        }
    }
}

TEST(Retry, WaitStaysWithinTheRetriesAndTheMaximumTime) {
    const RetryPolicy policy{3, seconds(10)};
    struct Case {
        const char* name;
        int retriesDone;
        std::int64_t elapsedMs;
        std::optional<std::int64_t> retryAfterMs;
        std::int64_t jitteredMs;
        std::optional<std::int64_t> want;
    };
    // The wait is Retry-After when there is one, otherwise the jittered back-off, and it must fit
    // into the 10,000 ms together with the time elapsed. 9,000 + 999 = 9,999 fits; 9,500 + 600 =
    // 10,100 and 5,000 + 6,000 = 11,000 do not. A Retry-After too long is not shortened: the retry
    // is given up. At 10,000 ms elapsed even a wait of 0 is refused.
    const Case cases[] = {
        {"first retry takes the jittered wait", 0, 100, std::nullopt, 700, 700},
        {"Retry-After wins over the back-off", 1, 100, 2'000, 700, 2'000},
        {"Retry-After of zero", 1, 100, 0, 700, 0},
        {"no retries left", 3, 100, std::nullopt, 700, std::nullopt},
        {"Retry-After beyond what is left", 0, 5'000, 6'000, 700, std::nullopt},
        {"back-off beyond what is left", 2, 9'500, std::nullopt, 600, std::nullopt},
        {"back-off that just fits", 2, 9'000, std::nullopt, 999, 999},
        {"maximum time already spent", 0, 10'000, std::nullopt, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<milliseconds> after;
        if (c.retryAfterMs) after = milliseconds(*c.retryAfterMs);
        auto got = retryWait(policy, c.retriesDone, milliseconds(c.elapsedMs), after, milliseconds(c.jitteredMs));
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->count(), *c.want);
        }
    }
    // A policy that nobody filled in allows no retries at all.
    EXPECT_FALSE(retryWait(RetryPolicy{}, 0, milliseconds(0), std::nullopt, milliseconds(0)));
}

TEST(Retry, LoggedPathHidesQueryValuesButPaging) {
    struct Case {
        const char* path;
        const char* query;
        const char* want;
    };
    // The values of pageIndex and pageSize stay readable, since they help to follow a listing.
    // Other values may be private and become ***, one for each occurrence of a repeated key, while
    // the keys stay. A part without "=" has no value to hide.
    const Case cases[] = {
        {"api/unit/7", "", "api/unit/7"},
        {"api/order", "pageIndex=3&pageSize=200", "api/order?pageIndex=3&pageSize=200"},
        {"api/order", "name=secret+plan&pageIndex=0&states=paused&states=done",
         "api/order?name=***&pageIndex=0&states=***&states=***"},
        {"api/user", "token=abc&flag", "api/user?token=***&flag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(pathForLog(c.path, c.query), c.want);
    }
}

TEST(Retry, RetryLineNamesAttemptWaitAndCause) {
    // The unit follows the length of the wait: 1,250 ms is written as 1.25s and 300 ms as 300ms,
    // with no trailing zeros, and no wait at all as 0s.
    EXPECT_EQ(retryLine("GET", "api/unit", 2, 4, milliseconds(1'250), "the server answered 503"),
              "Retrying GET api/unit (attempt 2 of 4) in 1.25s: the server answered 503");
    EXPECT_EQ(retryLine("PUT", "api/order/5", 3, 3, milliseconds(0), "Connection refused"),
              "Retrying PUT api/order/5 (attempt 3 of 3) in 0s: Connection refused");
    EXPECT_EQ(retryLine("GET", "api/unit", 2, 2, milliseconds(300), "x"), "Retrying GET api/unit (attempt 2 of 2) in 300ms: x");
}

// Fails each call as scripted, then answers 200; counts the calls.
class Failing final : public Transport {
public:
    explicit Failing(std::deque<RequestFailure> failures) : m_failures(std::move(failures)) {}
    Result<http::Response> send(const Call&) override {
        ++calls;
        // With the script used up the call succeeds, so a case with fewer failures than retries
        // ends in a 200.
        if (m_failures.empty()) return http::Response{200, "", "{}"};
        Error error;
        // The text is the same for every failure. The decision to retry thus has to come from the
        // attached RequestFailure, and a test can see that the error is passed on unchanged.
        error.message = "failed";
        error.request = std::make_shared<RequestFailure>(m_failures.front());
        m_failures.pop_front();
        return std::unexpected(std::move(error));
    }
    // Counts the first try as well, so it is one more than the number of retries.
    int calls = 0;

private:
    std::deque<RequestFailure> m_failures;
};

// A failure in which the server did answer: the status is set and the transport fields keep their
// defaults.
RequestFailure answered(long status, std::string retryAfter = "") {
    RequestFailure failure;
    failure.status = status;
    failure.retryAfter = std::move(retryAfter);
    return failure;
}

// A failure without an answer. Whether the request had been sent decides if a POST or PATCH may be
// repeated.
RequestFailure cut(TransportFailure cause, bool sent) {
    RequestFailure failure;
    failure.transport = true;
    failure.cause = cause;
    failure.requestSent = sent;
    return failure;
}

TEST(Retry, CauseNamesTheStatusOrHowTheExchangeFailed) {
    struct Case {
        RequestFailure failure;
        const char* cause;
    };
    // The texts stand at the end of the retry line, so they are written for a user: a reset is
    // called a cut connection.
    const Case cases[] = {
        {answered(503), "the server answered 503"},
        {cut(TransportFailure::refused, false), "the connection was refused"},
        {cut(TransportFailure::reset, true), "the connection was cut"},
        {cut(TransportFailure::timedOut, true), "the request timed out"},
        {cut(TransportFailure::tlsHandshake, true), "the TLS handshake failed"},
    };
    for (const auto& c : cases) EXPECT_EQ(retryCause(c.failure), c.cause);
}

TEST(RetryTransport, RepeatsOnlyWhatIsSafeWithinTheRetriesAndTheTime) {
    struct Case {
        const char* name;
        const char* method;
        std::deque<RequestFailure> failures;
        RetryPolicy policy;
        int calls;
        bool succeeds;
        std::vector<std::int64_t> waitsMs;  // -1: any back-off within its ceiling
    };
    // In the first case two 503s use two of three retries, which makes three calls and two waits.
    // In the second, two retries allow three calls, and the third 502 is returned. A Retry-After
    // of 5 s does not fit into 2 s, so that case ends after one call without waiting.
    const Case cases[] = {
        {"503 twice, then 200", "GET", {answered(503), answered(503)}, {3, seconds(120)}, 3, true, {-1, -1}},
        {"more failures than retries", "PUT", {answered(502), answered(502), answered(502)}, {2, seconds(120)}, 3, false, {-1, -1}},
        {"404 is final", "GET", {answered(404)}, {3, seconds(120)}, 1, false, {}},
        {"Retry-After is waited for", "DELETE", {answered(429, "1")}, {1, seconds(120)}, 2, true, {1'000}},
        {"Retry-After past the maximum time", "GET", {answered(503, "5")}, {3, seconds(2)}, 1, false, {}},
        {"POST cut after sending", "POST", {cut(TransportFailure::reset, true)}, {3, seconds(120)}, 1, false, {}},
        {"POST refused before sending", "POST", {cut(TransportFailure::refused, false)}, {3, seconds(120)}, 2, true, {-1}},
        {"PATCH timed out before sending", "PATCH", {cut(TransportFailure::timedOut, false)}, {1, seconds(120)}, 2, true, {-1}},
        {"an exchange failed otherwise", "GET", {cut(TransportFailure::other, false)}, {3, seconds(120)}, 1, false, {}},
        {"no retries asked", "GET", {answered(503)}, {0, seconds(120)}, 1, false, {}},
        // An answer of any status means the server read the write: it is never sent again.
        {"POST answered 502", "POST", {answered(502)}, {3, seconds(120)}, 1, false, {}},
        {"POST answered 503", "POST", {answered(503)}, {3, seconds(120)}, 1, false, {}},
        {"POST answered 429 with Retry-After", "POST", {answered(429, "1")}, {3, seconds(120)}, 1, false, {}},
        {"PATCH answered 504", "PATCH", {answered(504)}, {3, seconds(120)}, 1, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because sending uses up the script. It is declared before the
        // RetryTransport that sends through it, and so is destroyed after it.
        Failing inner(c.failures);
        std::vector<milliseconds> waits;
        RetryTransport retries(inner, c.policy, [&](milliseconds wait) { waits.push_back(wait); });
        Call call;
        call.method = c.method;
        call.path = "api/unit/7";
        const auto reply = retries.send(call);
        EXPECT_EQ(inner.calls, c.calls);
        EXPECT_EQ(reply.has_value(), c.succeeds);
        if (!reply) {
            // When the tries run out the caller gets the transport's own error, not a new one
            // about retrying.
            EXPECT_EQ(reply.error().message, "failed");
        }
        // Has to hold before the loop, which uses one index for both lists.
        ASSERT_EQ(waits.size(), c.waitsMs.size());
        for (std::size_t i = 0; i < waits.size(); ++i) {
            if (c.waitsMs[i] >= 0) {
                EXPECT_EQ(waits[i].count(), c.waitsMs[i]);
            } else {
                // The wait at index i comes before retry i + 1, so the first may be at most 1,000
                // ms and the second 2,000 ms. The jitter is random here, so there is just an upper
                // bound to check.
                EXPECT_LE(waits[i], backoffCeiling(static_cast<int>(i) + 1));
            }
        }
    }
}

// An upload whose file is a pipe gave its bytes to the first try: it is not tried again (a
// second try would send an empty file), while a regular file is read anew.
TEST(RetryTransport, AnUploadFromAPipeIsNotTriedAgain) {
    // The process ID in the name keeps test runs going on at the same time out of each other's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() / ("zem-retry-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto regular = (folder / "pic.png").string();
    const auto fifo = (folder / "pipe").string();
    { std::ofstream(regular) << "bytes"; }
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(canReadAgain(regular));
    // Nothing writes to this pipe, and opening it for reading in the usual way would block. The
    // check therefore has to go by the kind of file and not by trying to read it.
    EXPECT_FALSE(canReadAgain(fifo));
    EXPECT_FALSE(canReadAgain("/dev/null"));
    EXPECT_FALSE(canReadAgain((folder / "missing").string()));

    struct Case {
        std::string file;
        int calls;
    };
    // A PUT answered with 503 is repeated otherwise, and two retries are allowed, so the kind of
    // file is the one thing that makes the difference between two calls and one.
    for (const auto& c : {Case{regular, 2}, Case{fifo, 1}}) {
        SCOPED_TRACE(c.file);
        Failing inner({answered(503)});
        RetryTransport retries(inner, {2, seconds(120)}, [](milliseconds) {});
        Call call;
        call.method = "PUT";
        call.path = "api/global-image/1";
        call.upload = c.file;
        (void)retries.send(call);
        EXPECT_EQ(inner.calls, c.calls);
    }
    EXPECT_EQ(notRetryingLine("PUT", "api/global-image/1", "/dev/stdin", "the server answered 503"),
              "Not retrying PUT api/global-image/1: its file /dev/stdin is no regular file and cannot be read a "
              "second time; the server answered 503");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zem::api
