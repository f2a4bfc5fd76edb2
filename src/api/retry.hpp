#pragma once
// When a failed request is tried again, how long zem waits first, and the line it writes.

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <functional>
#include <string_view>

#include "api/call.hpp"
#include "util/error.hpp"

namespace zem::api {

// What one failed try of a request tells the retry rule.
struct TryOutcome {
    long status = 0;  // the answer's status; 0 when no answer arrived
    TransportFailure transport = TransportFailure::none;
    bool bytesSent = false;  // some byte of the request had been sent when it failed
};

// Tells whether the failure may pass if tried again: a connection refused or reset, a
// time-out, a TLS handshake cut, or the answers 429, 502, 503 and 504.
bool isRetryable(const TryOutcome& outcome);

// Tells whether sending the request again cannot do twice what was asked once: GET, HEAD,
// PUT and DELETE always; POST and PATCH only when no byte of the request had been sent.
bool isSafeToRepeat(std::string_view method, bool bytesSent);

// The limits of --retry and --retry-max-time; no retries by default.
struct RetryPolicy {
    int retries = 0;
    std::chrono::milliseconds maxTime{120'000};
};

inline constexpr std::chrono::milliseconds kRetryBase{1'000};
inline constexpr std::chrono::milliseconds kRetryCap{30'000};

// Returns the longest wait before retry `retry` (1 for the first): the base doubled for each
// retry before it, at most the cap.
std::chrono::milliseconds backoffCeiling(int retry);

// Returns a wait drawn evenly from 0 to `ceiling` (full jitter), so many clients that failed
// together do not come back together.
std::chrono::milliseconds fullJitter(std::chrono::milliseconds ceiling, std::mt19937_64& random);

// Reads a Retry-After value: whole seconds, or an HTTP date (the wait until then, 0 when it
// has passed) compared with `now`; nothing for any other text.
std::optional<std::chrono::milliseconds> parseRetryAfter(std::string_view value,
                                                         std::chrono::system_clock::time_point now);

// Returns the wait before the next try, or nothing when zem should stop with the last error:
// `retriesDone` retries already made, `elapsed` since the first try, `retryAfter` what the
// server asked for (taken instead of `jittered` when given). A wait that would end past the
// policy's maximum time stops as well.
std::optional<std::chrono::milliseconds> retryWait(const RetryPolicy& policy, int retriesDone,
                                                   std::chrono::milliseconds elapsed,
                                                   std::optional<std::chrono::milliseconds> retryAfter,
                                                   std::chrono::milliseconds jittered);

// Writes `path` with its encoded query for a log line: every key is kept, but only the paging
// values are shown; any other value (a name, a filter, anything that might be a secret) is
// replaced by "***".
std::string pathForLog(std::string_view path, std::string_view rawQuery);

// Returns the line written before a retry, such as
// "Retrying GET api/unit (attempt 2 of 4) in 1.25s: the server answered 503".
std::string retryLine(std::string_view method, std::string_view shownPath, int attempt, int attempts,
                      std::chrono::milliseconds wait, std::string_view cause);

// Names what made a try fail, for the retry line: the answer's status or how the exchange
// failed (never the URL, whose query may hold secrets).
std::string retryCause(const RequestFailure& failure);

// Tells whether an upload's `file` can be opened and read again from its start: a regular file
// can; a pipe, FIFO or device has given its bytes to the first try.
bool canReadAgain(const std::string& file);

// Returns the line written instead of a retry when the upload's file cannot be read again.
std::string notRetryingLine(std::string_view method, std::string_view shownPath, std::string_view file,
                            std::string_view cause);

// Sends a call again while it failed for a passing cause, repeating it is safe and the policy
// leaves retries and time: the same call each time (a page of a listing is that page again, an
// upload reads its file anew). A POST or PATCH that got an answer, whatever its status, is never
// sent again, nor an upload whose file cannot be read a second time (said in one line instead).
// One line on stderr before each retry; the last try's error is the call's error.
class RetryTransport final : public TransportWrapper {
public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;
    // `sleep` waits between tries (the thread sleeps when none is given).
    RetryTransport(Transport& inner, RetryPolicy policy, Sleep sleep = {});
    Result<http::Response> send(const Call& call) override;

private:
    RetryPolicy m_policy;
    Sleep m_sleep;
    std::mt19937_64 m_random;
};

}  // namespace zem::api
