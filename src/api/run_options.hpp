#pragma once
// The settings of an unattended run, filled once from the root's run flags (and ZEM_TIMEOUT, ZEM_RETRY)
// before the command's handler runs; the request seam and the end of the run read them.

#include <chrono>
#include <optional>

#include "api/exit_codes.hpp"
#include "api/retry.hpp"

namespace zem::api {

struct RunOptions {
    // Replaces the budget of every time-out class (60 s, 600 s for media uploads) for the run.
    std::optional<std::chrono::milliseconds> timeout;
    // --retry (ZEM_RETRY) and --retry-max-time; no retries by default.
    RetryPolicy retry;
    // --no-input: nothing waits on a terminal; what would be asked for is missing instead.
    bool noInput = false;
    // --exit-codes and --error-format: how a failure ends the run.
    ExitCodes exitCodes = ExitCodes::plain;
    ErrorFormat errorFormat = ErrorFormat::text;
};

// Returns the run's settings (the defaults until the run flags were read).
RunOptions& runOptions();

}  // namespace zem::api
