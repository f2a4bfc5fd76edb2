#pragma once
// Running a jq filter on a printed result. The filter language is the jq library's own
// (libjq, loaded when a filter is first compiled, so a command without a filter never loads
// it); its results are written back by our writer, with our layout and escaping.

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

// A compiled jq filter.
class JqFilter {
public:
    // Compiles `filter`. A filter that does not compile fails with "Invalid --jq filter: " and
    // jq's first message; a missing jq library fails with a line naming it.
    static Result<JqFilter> compile(std::string_view filter);

    // Runs the filter on `input`, the compact JSON text of a result, and returns the text of
    // each of its results, in order, without line breaks. Integral numbers are written without
    // fraction or exponent (jq holds every number as a double: integers beyond 2^53 lose
    // digits), NaN and infinities as null. An error of the filter while it runs returns jq's
    // message and no results.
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
