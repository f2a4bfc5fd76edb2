#pragma once
// How a failed run ends: the class of a failure (from the error's kind or its request), the
// exit status the run's --exit-codes gives it, and the text --error-format writes for it; and
// work done only in part, which ends the run normally unless detailed exit codes were asked for.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/exit_codes.hpp"
#include "cli/command.hpp"
#include "util/error.hpp"

namespace zem::api {

// Returns the class of a failure: its kind (usage, not configured, local file) first, then the
// refused request's status, then a failed exchange; anything else is `other`.
FailureClass failureClassOf(const Error& cause);

// Returns the failure that stands for all of `failures` when every one of them has the same
// class (the first of them, with its request), or a failure of no class when their classes
// differ or there are none: a command that fails for several items ends with their class only
// when they failed alike.
Error commonFailure(std::span<const Error> failures);

// Remembers a request that failed, as `api::send` returned it. A handler that ends the command
// with that error's text in its own words (without passing the error on) still ends with the
// class of that request: see `failureReport`.
void rememberFailedRequest(const Error& failure);

// Remembers a token in use, so that no error object shows it.
void rememberSecret(std::string_view token);

// Forgets every remembered token: a run that follows another in the same process starts with none.
void forgetSecrets();

// Returns `text` with every whole occurrence of a token in use, in each form it can be written
// in, replaced by "***" (see `maskSecrets`).
std::string hideSecrets(std::string text);

// What the end of a run writes on stderr and its exit status.
struct FailureReport {
    int status = 1;
    std::string line;  // without line break; empty: nothing is written
};

// Returns how the run ends for the fatal `message` with `cause`: the message itself or, with
// --error-format=json, the error object; the status 1 or, with --exit-codes=detailed, the code
// of the failure's class. A cause that knows nothing of the failure takes the request last
// remembered as failed when `message` quotes that request's error.
FailureReport failureReport(std::string_view message, const Error& cause);

// Whether a partial success writes its line on stderr in the text format: the publish after an
// update says why it failed, the translation upload tells its failures on stdout.
enum class PartialLine { shown, silent };

// Records that the command did part of its work and failed at the rest (`message` says what
// failed, `cause` the refused request, if any). The command goes on and ends normally; in the
// text format the line is written at once when `shown`, in the JSON format one error object is
// written at the end instead. The first partial failure of a run is the one reported.
void notePartialSuccess(std::string message, const Error& cause, PartialLine line);

// Records that a command that goes on past failed items (the translation upload) did none of
// its work, every item having failed: the run ends as after a partial success, except that
// under --exit-codes=detailed its status is the code of `cause`'s class (see `commonFailure`),
// not the partial-success code. Replaces a partial success noted before.
void noteNothingDone(std::string message, const Error& cause);

// Returns how a run that ended normally ends: nothing when no partial failure was noted, else
// exit status 0 (or, with --exit-codes=detailed, the partial-success code, or the failure's
// code when nothing was done) and, in the JSON format, the error object to write.
std::optional<FailureReport> partialSuccessReport();

// Sets the run's error format, and with it how notices are written: in the JSON format each
// notice is one object {"notice": text} on a line (tokens in use written as ***), so that
// every line on stderr is JSON.
void setErrorFormat(ErrorFormat format);

// Reads --exit-codes and --error-format from the raw command line, before it is parsed, so a
// line the framework refuses (an unknown flag before them, a bad value) still ends the way it
// asked. A word after "--" is an argument; a value that is not one of the flag's is skipped
// (the parser refuses it). Returns whether the error format is JSON.
bool scanFailureOptions(const cli::Args& args);

}  // namespace zem::api
