#pragma once
// The settings of an unattended run, filled once from the root's run flags (and ZEM_TIMEOUT, ZEM_RETRY)
// before the command's handler runs; the request seam reads them.

#include <chrono>
#include <optional>

#include "api/retry.hpp"

namespace zem::api {

struct RunOptions {
    // Replaces the budget of every time-out class (60 s, 600 s for media uploads) for the run.
    std::optional<std::chrono::milliseconds> timeout;
    // --retry (ZEM_RETRY) and --retry-max-time; no retries by default.
    RetryPolicy retry;
    // --no-input: nothing waits on a terminal; what would be asked for is missing instead.
    bool noInput = false;
};

// Returns the run's settings (the defaults until the run flags were read).
RunOptions& runOptions();

}  // namespace zem::api
