/*
 * Wraps another transport and repeats a failed call in a loop. Each failure is classed as passing
 * or not, checked for whether the method may be repeated, then given a wait from the server's
 * Retry-After or from jittered backoff; an upload's file is looked at last. The first check that
 * says no hands back the latest reply unchanged. The rules are free functions that get times and
 * the random source as arguments, while the class reads the clocks and keeps one generator for its
 * calls.
 */
#include "api/retry.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "http/client.hpp"
#include "http/request_log.hpp"
#include "http/url.hpp"
#include "util/strings.hpp"

namespace zem::api {

bool isRetryable(const TryOutcome& outcome) {
    switch (outcome.transport) {
    case TransportFailure::refused:
    case TransportFailure::reset:
    case TransportFailure::timedOut:
    case TransportFailure::tlsHandshake:
        return true;
    case TransportFailure::other:
        return false;
    // No transport failure means an answer arrived, so its status decides: 503 may pass, 500 does
    // not.
    case TransportFailure::none:
        break;
    }
    return outcome.status == 429 || outcome.status == 502 || outcome.status == 503 || outcome.status == 504;
}

// A POST whose connection was refused before any byte left may go again; one answered with 503 may
// not, because `send` counts every answer as bytes sent.
bool isSafeToRepeat(std::string_view method, bool bytesSent) {
    if (method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE") return true;
    return !bytesSent;
}

std::chrono::milliseconds backoffCeiling(int retry) {
    auto wait = kRetryBase;
    // Retry 1 skips the loop and gives 1 s, retry 3 doubles twice to 4 s, and retry 6 reaches 32
    // s, which the minimum cuts to 30 s. Stopping at the cap also keeps a large retry number from
    // overflowing the value.
    for (int i = 1; i < retry && wait < kRetryCap; ++i) wait *= 2;
    return std::min(wait, kRetryCap);
}

std::chrono::milliseconds fullJitter(std::chrono::milliseconds ceiling, std::mt19937_64& random) {
    // The distribution below needs an upper bound that is not under 0.
    if (ceiling.count() <= 0) return std::chrono::milliseconds(0);
    std::uniform_int_distribution<std::int64_t> pick(0, ceiling.count());
    return std::chrono::milliseconds(pick(random));
}

std::optional<std::chrono::milliseconds> parseRetryAfter(std::string_view value,
                                                         std::chrono::system_clock::time_point now) {
    const auto text = trim(value);
    if (text.empty()) return std::nullopt;
    // Only plain digits count as seconds; text with a sign or a point goes on to the date parser.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // More than a day is as good as never within any retry time; keeps the product in range.
        if (text.size() > 6) return std::chrono::milliseconds(86'400'000);
        // At most six characters, all digits, get here, so the result is dereferenced without a
        // test.
        return std::chrono::seconds(*parseDecimal(text));
    }
    const auto at = http::parseHttpDate(std::string(text));
    if (!at) return std::nullopt;
    const auto until = std::chrono::system_clock::from_time_t(*at) - now;
    if (until.count() <= 0) return std::chrono::milliseconds(0);
    // Rounds up so that the wait does not end before the date: 1.2 ms left becomes 2 ms.
    return std::chrono::ceil<std::chrono::milliseconds>(until);
}

std::optional<std::chrono::milliseconds> retryWait(const RetryPolicy& policy, int retriesDone,
                                                   std::chrono::milliseconds elapsed,
                                                   std::optional<std::chrono::milliseconds> retryAfter,
                                                   std::chrono::milliseconds jittered) {
    if (retriesDone >= policy.retries) return std::nullopt;
    // The server's value replaces the jittered one even when it is 0 or above the 30 s backoff
    // cap.
    const auto wait = retryAfter.value_or(jittered);
    // A wait that is too long ends the retries instead of being shortened. With a maximum of 120 s
    // and 100 s gone, a wait of 19 s is taken and one of 20 s is not.
    if (elapsed + wait >= policy.maxTime) return std::nullopt;
    return wait;
}

std::string pathForLog(std::string_view path, std::string_view rawQuery) {
    std::string out(path);
    if (rawQuery.empty()) return out;
    char sep = '?';
    for (const auto& pair : split(rawQuery, '&')) {
        const auto equals = pair.find('=');
        // Without an equals sign the position is npos, so the whole pair is the key and is written
        // with no value.
        const std::string key = pair.substr(0, equals);
        out += sep;
        out += key;
        if (equals != std::string::npos) {
            out += '=';
            // The query "pageIndex=2&name=x" is logged as "?pageIndex=2&name=***".
            out += key == "pageIndex" || key == "pageSize" ? pair.substr(equals + 1) : "***";
        }
        sep = '&';
    }
    return out;
}

std::string retryLine(std::string_view method, std::string_view shownPath, int attempt, int attempts,
                      std::chrono::milliseconds wait, std::string_view cause) {
    return "Retrying " + std::string(method) + " " + std::string(shownPath) + " (attempt " + std::to_string(attempt) +
           " of " + std::to_string(attempts) + ") in " + http::formatDuration(wait) + ": " + std::string(cause);
}

bool canReadAgain(const std::string& file) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts as one; a file that is gone
    // gives false.
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string notRetryingLine(std::string_view method, std::string_view shownPath, std::string_view file,
                            std::string_view cause) {
    return "Not retrying " + std::string(method) + " " + std::string(shownPath) + ": its file " + std::string(file) +
           " is no regular file and cannot be read a second time; " + std::string(cause);
}

std::string retryCause(const RequestFailure& failure) {
    if (!failure.transport) return "the server answered " + std::to_string(failure.status);
    switch (failure.cause) {
    case TransportFailure::refused: return "the connection was refused";
    case TransportFailure::reset: return "the connection was cut";
    case TransportFailure::timedOut: return "the request timed out";
    case TransportFailure::tlsHandshake: return "the TLS handshake failed";
    case TransportFailure::other:
    case TransportFailure::none: break;
    }
    return "the exchange failed";
}

RetryTransport::RetryTransport(Transport& inner, RetryPolicy policy, Sleep sleep)
    : TransportWrapper(inner), m_policy(policy), m_sleep(std::move(sleep)), m_random(std::random_device{}()) {
    // Calling an empty std::function throws, so a default is set here and `send` can call it
    // without a test.
    if (!m_sleep) m_sleep = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
}

Result<http::Response> RetryTransport::send(const Call& call) {
    // The steady clock keeps a change of the system time out of the elapsed time, which covers the
    // tries as well as the waits.
    const auto start = std::chrono::steady_clock::now();
    for (int retriesDone = 0;; ++retriesDone) {
        auto reply = inner().send(call);
        // An error without request details gives the retry rules nothing to judge, so it is
        // returned like a success, at once.
        if (reply || reply.error().request == nullptr) return reply;
        const RequestFailure& failure = *reply.error().request;
        // An answer, whatever its status, means the server read the whole request.
        const TryOutcome outcome{failure.transport ? 0 : failure.status, failure.transport ? failure.cause : TransportFailure::none,
                                 failure.transport ? failure.requestSent : true};
        if (!isRetryable(outcome) || !isSafeToRepeat(call.method, outcome.bytesSent)) return reply;
        std::optional<std::chrono::milliseconds> retryAfter;
        // A Retry-After date is wall-clock time, so this needs the system clock, unlike the
        // elapsed time.
        if (!failure.retryAfter.empty()) retryAfter = parseRetryAfter(failure.retryAfter, std::chrono::system_clock::now());
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // The count is of retries already made, so adding 1 names the coming one: the first wait
        // is drawn from 0 to 1 s.
        const auto wait =
            retryWait(m_policy, retriesDone, elapsed, retryAfter, fullJitter(backoffCeiling(retriesDone + 1), m_random));
        if (!wait) return reply;
        // Checked after the policy, so the line about the file appears only where a retry would
        // otherwise have followed.
        if (call.upload && !canReadAgain(*call.upload)) {
            logLine(notRetryingLine(call.method, pathForLog(call.path, http::encodeQuery(call.query)), *call.upload,
                                    retryCause(failure)));
            return reply;
        }
        // The first try is attempt 1, so with 3 retries allowed the first failure logs "attempt 2
        // of 4".
        logLine(retryLine(call.method, pathForLog(call.path, http::encodeQuery(call.query)), retriesDone + 2,
                          m_policy.retries + 1, *wait, retryCause(failure)));
        m_sleep(*wait);
    }
}

}  // namespace zem::api
