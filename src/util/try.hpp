#pragma once
// Forwarding a failed Result from the function that received it.

#include <expected>
#include <type_traits>
#include <utility>

namespace zem::detail {

// The value of a Result that holds one (nothing for a Result<void>), moved out.
template <class R>
auto tryValue(R&& result) {
    if constexpr (std::is_void_v<typename std::remove_cvref_t<R>::value_type>) return;
    else return std::move(*result);
}

}  // namespace zem::detail

// Evaluates `expr`, a Result; when it failed, returns its error from the enclosing function
// (which returns a Result too), else yields its value:
//   auto unit = ZEM_TRY(api::fetch<records::unit>(env, call));
//   ZEM_TRY(check(options));
#define ZEM_TRY(expr)                                                                     \
    __extension__({                                                                       \
        auto zem_try_result = (expr);                                                     \
        if (!zem_try_result) return std::unexpected(std::move(zem_try_result.error()));   \
        ::zem::detail::tryValue(std::move(zem_try_result));                               \
    })
