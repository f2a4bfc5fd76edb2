#pragma once
// Running a jq filter on a printed result. The filter language is the jq library's own
// (libjq, loaded when a filter is first compiled, so a command without a filter never loads
// it); its results are written back by our writer, with our layout and escaping.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace zem::json {

// How the results of a filter are written.
enum class JqLayout { indented, compact };
// Chooses whether a result that is a string is written bare, without quotes and escapes.
enum class JqRaw { no, yes };

// What one run of a filter may take: its time (a compilation too).
struct JqLimits {
    std::chrono::milliseconds time{60000};
};

// A compiled jq filter. The jq library runs in a worker process of its own, started by
// `compile` and ended with the filter or with zem: a filter that crashes the library, recurses
// without end, exhausts memory or runs past its time ends the worker, and the run fails with
// one line saying so. The worker's memory is watched while it runs: a run may take 1 GiB, or
// 16 times its input's size when that is more, beyond what the worker held before it.
class JqFilter {
public:
    // Compiles `filter`. A filter that imports a module (import, include) is refused before
    // anything runs; one that does not compile fails with "Invalid --jq filter: " and jq's
    // first message; a missing jq library fails with a line naming it.
    static Result<JqFilter> compile(std::string_view filter, JqLimits limits = {});

    // Runs the filter on `input`, the compact JSON text of a result, and returns the text of
    // each of its results, in order, without line breaks. Integral numbers are written without
    // fraction or exponent (jq holds every number as a double: integers beyond 2^53 lose
    // digits), NaN and infinities as null. An error of the filter while it runs (error(null)
    // too) returns jq's message and no results; so does a result nested deeper than 10,000
    // levels, and a run that ends the worker or passes its limits. What the filter writes on
    // standard error (`stderr`, `input_line_number`...) is passed on when the run ends normally.
    Result<std::vector<std::string>> run(std::string_view input, JqLayout layout, JqRaw raw) const;

    JqFilter(JqFilter&&) noexcept;
    JqFilter& operator=(JqFilter&&) noexcept;
    ~JqFilter();

private:
    struct State;
    explicit JqFilter(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}  // namespace zem::json
