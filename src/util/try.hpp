#pragma once
// Forwarding a failed Result from the function that received it.

#include <expected>
#include <utility>

// Evaluates `expr`, a Result; when it failed, returns its error from the enclosing function
// (which returns a Result too).
#define ZEM_TRY(expr)                                                                       \
    do {                                                                                    \
        if (auto zem_try_result = (expr); !zem_try_result)                                  \
            return std::unexpected(std::move(zem_try_result.error()));                      \
    } while (false)
