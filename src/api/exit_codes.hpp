#pragma once
// The failure classes a script can branch on: their exit codes under --exit-codes=detailed,
// and the JSON object that --error-format=json writes instead of the fatal line.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zem::api {

// What kind of failure ended a command; `other` is any failure outside the table.
enum class FailureClass {
    other,
    usage,
    notConfigured,
    notAuthorized,
    notFound,
    clientError,
    serverError,
    transport,
    localFile,
    partial,
};

// Chooses between exit status 1 for every failure (the default) and the table's codes.
enum class ExitCodes { plain, detailed };

// Chooses between the plain fatal line (the default) and one JSON object on stderr.
enum class ErrorFormat { text, json };

struct ExitCodeRow {
    FailureClass failure;
    int code;
    const char* meaning;
};

// Returns the table of detailed exit codes, in the order of their codes. The codes are a
// promise to scripts: a code never changes its meaning.
std::span<const ExitCodeRow> exitCodeTable();

// Returns the exit status of a failure of class `failure`: 1 in the plain mode and for
// `other`, the table's code otherwise.
int exitCodeFor(FailureClass failure, ExitCodes mode);

// Returns the class of a refused request by its status: 401 and 403, 404, another 4xx, a
// 5xx; anything else (such as 202 or a redirect not followed) is `other`.
FailureClass classOfStatus(long status);

// Returns the text of `zem help exit-codes`.
std::string exitCodesHelp();

// The request a failure came from, as --error-format=json shows it.
struct FailedRequest {
    std::string method;
    std::string path;  // relative to the host, without the query
    std::optional<long> status;  // absent when no answer arrived
    std::optional<std::string> body;  // the answer's body, absent when no answer arrived
};

// The longest part of a server's answer an error object carries.
inline constexpr std::size_t kErrorBodyLimit = 64 * 1024;

// Returns the one-line JSON object written on stderr for a failure: "error" (the message),
// "exitCode", and with a request "method", "path", "status" and "body" (cut at
// kErrorBodyLimit bytes, never inside a UTF-8 sequence); status and body are null when no
// answer arrived.
std::string errorJson(std::string_view message, int exitCode, const std::optional<FailedRequest>& request);

// Returns the one-line JSON object a notice (a retry line, a deprecated flag, "Ignoring config
// file ...", a success note) is written as in the JSON error format: {"notice": text}.
std::string noticeJson(std::string_view text);

}  // namespace zem::api
