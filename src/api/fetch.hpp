#pragma once
// One request of a handler, start to end: the configuration checked, the call sent, its status
// judged, the reply decoded into the type the handler asks for.

#include <optional>
#include <string_view>
#include <type_traits>

#include "api/env.hpp"
#include "json/output.hpp"
#include "util/try.hpp"

namespace zem::api {

namespace detail {

// Sends `call` through `env`. Without a connection of its own the call needs the configuration
// first: a missing or unusable one fails with its own text (nothing is sent). A failed request
// fails with `failPrefix` and the error's text, by default "Error running <METHOD> <path>: ".
Result<http::Response> sendChecked(const Env& env, const Call& call, std::optional<std::string_view> failPrefix);

template <class T>
Result<T> decodeReply(Result<http::Response> reply) {
    if (!reply) return std::unexpected(std::move(reply.error()));
    if constexpr (std::is_void_v<T>) {
        return {};  // the reply is dropped unread
    } else if constexpr (std::is_same_v<T, http::Response>) {
        return std::move(*reply);
    } else {
        T value{};
        ZEM_TRY(json::parseJSONResponse(reply->body, value));
        return value;
    }
}

}  // namespace detail

// Sends `call` and returns its reply decoded as `T` (a record, a `json::List` of records, a
// `json::ReceivedValue`), nothing for `void`, the reply itself for `http::Response`. A failed
// request is "Error running <METHOD> <path>: " and the reason, the message of plain reads and
// deletions; a reply that does not decode is the decoder's message ("Error parsing response
// from server: …").
template <class T = void>
Result<T> fetch(const Env& env, const Call& call) {
    return detail::decodeReply<T>(detail::sendChecked(env, call, std::nullopt));
}

// The same, with the handler's own words before the reason of a failed request
// ("Error creating unit: ").
template <class T = void>
Result<T> fetch(const Env& env, const Call& call, std::string_view failPrefix) {
    return detail::decodeReply<T>(detail::sendChecked(env, call, failPrefix));
}

}  // namespace zem::api
