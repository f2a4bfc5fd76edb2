#pragma once
// Error values returned by helpers, and the one fatal path of the program.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace zem {

// Tells apart the few failures a caller reacts to differently, and the classes of failure an
// exit status can name that a request's own details do not tell: a refused command line or flag
// value (`usage`), no usable host or token (`notConfigured`), a local file that could not be
// read or written (`localFile`).
enum class ErrorKind { generic, notFound, usage, notConfigured, localFile };

// How an exchange failed before any answer was judged.
enum class TransportFailure { none, refused, reset, timedOut, tlsHandshake, other };

// What is known of a request that failed, for code that reacts to the failure (retries,
// exit statuses) rather than only showing it.
struct RequestFailure {
    std::string method;
    std::string path;        // as the command wrote it
    long status = 0;         // the reply's HTTP status; 0 when no reply came
    std::string body;        // the reply's body, when one came
    bool transport = false;  // the exchange itself failed (connection, time-out, refused redirect)
    TransportFailure cause = TransportFailure::none;  // how it failed, when `transport`
    bool requestSent = false;  // some byte of the request had been sent when the exchange failed
    std::string retryAfter;    // the reply's Retry-After header, when a reply came with one
};

// An error a helper returns; `message` is the exact text the user may see.
struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::generic;
    std::shared_ptr<const RequestFailure> request;  // set for a failed request
};

template <class T>
using Result = std::expected<T, Error>;

// Builds the unexpected value of a Result from a message.
inline std::unexpected<Error> fail(std::string message, ErrorKind kind = ErrorKind::generic) {
    Error error;
    error.message = std::move(message);
    error.kind = kind;
    return std::unexpected(std::move(error));
}

// Thrown by `fatal`; only zem::main catches it. `cause` keeps what the failure was (its kind,
// the failed request) for the exit status and the error object; its message is not shown.
struct Fatal {
    std::string message;
    Error cause;
};

// Ends the command: main flushes stdout, writes `message` and a line break to
// stderr and returns exit status 1 (or the code of the failure's class, when the run asked).
[[noreturn]] void fatal(std::string message, ErrorKind kind = ErrorKind::generic);

// Ends the command with `message`, keeping what `cause` knows of the failure.
[[noreturn]] void fatal(std::string message, Error cause);

// Returns the value, or ends the command with `prefix` followed by the error text.
template <class T>
T valueOrFatal(Result<T> result, std::string_view prefix = {}) {
    if (!result) {
        std::string message = std::string(prefix) + result.error().message;
        fatal(std::move(message), std::move(result.error()));
    }
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// Writes a notice line to stderr, as the process logger does (no prefix, no time stamp): as it
// is, or as the notice format makes it. Every notice of the run passes here (the framework's,
// the commands', the retry lines, the request log).
void logLine(std::string_view line);

// Makes `logLine` write each notice (without its line break) as `format` returns it, on one
// line; null writes notices as they are. The JSON error format writes them as JSON objects.
void setNoticeFormat(std::string (*format)(std::string_view line));

// Writes the run's last line to stderr as it is: the fatal line or the error object, which no
// notice format wraps and no hold-back keeps back.
void logFinalLine(std::string_view line);

// While set, `logLine` writes nothing: a dry run holds back what a command says about writes
// it planned but did not make ("Successfully ...").
void holdBackLogLines(bool hold);

}  // namespace zem
