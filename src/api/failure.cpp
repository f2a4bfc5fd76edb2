/*
 * Decides how a run ends from what was noted while it ran. The last failed request, the tokens and
 * a partial success are kept in process-wide state; at the end failureReport handles a fatal
 * message and partialSuccessReport a run that ended normally, both following the formats and codes
 * in runOptions. A token must be remembered before a text that contains it is hidden.
 */
#include "api/failure.hpp"

#include <algorithm>
#include <vector>

#include "api/run_options.hpp"
#include "util/mask.hpp"

namespace zem::api {
namespace {

std::optional<Error>& lastFailedRequest() {
    static std::optional<Error> failure;
    return failure;
}

std::vector<std::string>& secrets() {
    static std::vector<std::string> tokens;
    return tokens;
}

struct Partial {
    std::string message;
    Error cause;
    bool nothingDone = false;
};

std::optional<Partial>& partial() {
    static std::optional<Partial> noted;
    return noted;
}

// Returns the request an error object names for `cause` of class `failure`: none for a failure
// that did not come from the answer or the exchange (a local file, a missing configuration).
std::optional<FailedRequest> failedRequestOf(const Error& cause, FailureClass failure) {
    if (!cause.request || cause.request->method.empty()) return std::nullopt;
    if (failure == FailureClass::localFile || failure == FailureClass::usage || failure == FailureClass::notConfigured)
        return std::nullopt;
    const RequestFailure& request = *cause.request;
    FailedRequest shown{request.method, hideSecrets(request.path), std::nullopt, std::nullopt};
    if (request.status != 0) {
        shown.status = request.status;
        // Tokens are masked in the whole body before errorJson cuts it; cutting first could split
        // a token at the limit, and its first part would no longer match.
        shown.body = hideSecrets(request.body);
    }
    return shown;
}

std::string errorObject(std::string_view message, int status, const Error& cause, FailureClass failure) {
    return errorJson(hideSecrets(std::string(message)), status, failedRequestOf(cause, failure));
}

}  // namespace

FailureClass failureClassOf(const Error& cause) {
    // ErrorKind::notFound gives no class by itself: only an answer with status 404 makes the
    // failure notFound.
    switch (cause.kind) {
        case ErrorKind::usage: return FailureClass::usage;
        case ErrorKind::notConfigured: return FailureClass::notConfigured;
        case ErrorKind::localFile: return FailureClass::localFile;
        case ErrorKind::generic:
        case ErrorKind::notFound: break;
    }
    // The status goes first, so a request that got an answer is judged by it even when its
    // transport flag is set.
    if (cause.request && cause.request->status != 0) return classOfStatus(cause.request->status);
    if (cause.request && cause.request->transport) return FailureClass::transport;
    return FailureClass::other;
}

Error commonFailure(std::span<const Error> failures) {
    // An empty span must leave here, because front() and subspan(1) need an element.
    if (failures.empty()) return {};
    const FailureClass first = failureClassOf(failures.front());
    for (const Error& failure : failures.subspan(1))
        if (failureClassOf(failure) != first) return {};
    return failures.front();
}

void rememberFailedRequest(const Error& failure) { lastFailedRequest() = failure; }

void rememberSecret(std::string_view token) {
    if (token.empty()) return;
    auto& tokens = secrets();
    if (std::find(tokens.begin(), tokens.end(), token) == tokens.end()) tokens.emplace_back(token);
}

void forgetSecrets() { secrets().clear(); }

std::string hideSecrets(std::string text) { return maskSecrets(text, secrets(), "***"); }

FailureReport failureReport(std::string_view message, const Error& cause) {
    const Error* effective = &cause;
    // A handler that words a request's failure itself passes only the text on; the request it
    // quotes is the one that failed last.
    const auto& last = lastFailedRequest();
    // Env::send remembers "X" before sendChecked turns it into "Error creating unit: X", so find
    // locates the remembered text in the longer message. The empty check matters because an empty
    // string is found in every message.
    if (cause.kind == ErrorKind::generic && !cause.request && last && !last->message.empty() &&
        message.find(last->message) != std::string_view::npos)
        effective = &*last;
    const auto& options = runOptions();
    const FailureClass failure = failureClassOf(*effective);
    const int status = exitCodeFor(failure, options.exitCodes);
    if (options.errorFormat == ErrorFormat::json) return {status, errorObject(message, status, *effective, failure)};
    return {status, std::string(message)};
}

void notePartialSuccess(std::string message, const Error& cause, PartialLine line) {
    // This comes before the test for an earlier partial success, so each shown message is logged
    // although only the first is kept. It must also precede the move of message.
    if (line == PartialLine::shown && runOptions().errorFormat == ErrorFormat::text) logLine(message);
    if (!partial()) partial() = Partial{std::move(message), cause};
}

void noteNothingDone(std::string message, const Error& cause) { partial() = Partial{std::move(message), cause, true}; }

std::optional<FailureReport> partialSuccessReport() {
    const auto& noted = partial();
    if (!noted) return std::nullopt;
    const auto& options = runOptions();
    FailureReport report;
    // Under detailed codes, items that all failed with 404 give 5 when nothing was done, and 10
    // when other work succeeded.
    const FailureClass failure = noted->nothingDone ? failureClassOf(noted->cause) : FailureClass::partial;
    // The plain mode cannot go through exitCodeFor, which would return 1 for a run that has to end
    // with 0.
    report.status = options.exitCodes == ExitCodes::detailed ? exitCodeFor(failure, ExitCodes::detailed) : 0;
    // The cause's own class is passed, not partial, because failedRequestOf uses it to leave out
    // the request of a local-file failure.
    if (options.errorFormat == ErrorFormat::json)
        report.line = errorObject(noted->message, report.status, noted->cause, failureClassOf(noted->cause));
    return report;
}

namespace {

std::string noticeObject(std::string_view line) { return noticeJson(hideSecrets(std::string(line))); }

}  // namespace

// Sets the option and the notice writer together; setting errorFormat alone would leave notices in
// the other format.
void setErrorFormat(ErrorFormat format) {
    runOptions().errorFormat = format;
    setNoticeFormat(format == ErrorFormat::json ? noticeObject : nullptr);
}

bool scanFailureOptions(const cli::Args& args) {
    auto& options = runOptions();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view word = args[i];
        if (word == "--") break;
        for (const std::string_view flag : {std::string_view("--exit-codes"), std::string_view("--error-format")}) {
            std::optional<std::string_view> value;
            // The next word is tried as the value without advancing i, so in "--error-format
            // --exit-codes=detailed" the second word matches no format and is then scanned as a
            // flag itself. A repeated flag ends with its last valid value.
            if (word == flag && i + 1 < args.size()) value = args[i + 1];
            else if (word.starts_with(flag) && word.size() > flag.size() && word[flag.size()] == '=')
                value = word.substr(flag.size() + 1);
            if (!value) continue;
            if (flag == "--exit-codes" && *value == "plain") options.exitCodes = ExitCodes::plain;
            if (flag == "--exit-codes" && *value == "detailed") options.exitCodes = ExitCodes::detailed;
            if (flag == "--error-format" && *value == "text") setErrorFormat(ErrorFormat::text);
            if (flag == "--error-format" && *value == "json") setErrorFormat(ErrorFormat::json);
        }
    }
    return options.errorFormat == ErrorFormat::json;
}

}  // namespace zem::api
