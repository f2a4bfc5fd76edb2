#include "api/fetch.hpp"

#include "api/session.hpp"

namespace zem::api::detail {

Result<http::Response> sendChecked(const Env& env, const Call& call, std::optional<std::string_view> failPrefix) {
    // The configuration is checked before anything is sent, also by a dry run, which sends no write.
    if (!call.connection) ZEM_TRY(loadConfig());
    auto reply = env.send(call);
    if (reply) return reply;
    Error error = std::move(reply.error());
    error.message = (failPrefix ? std::string(*failPrefix) : "Error running " + call.method + " " + call.path + ": ") +
                    error.message;
    return std::unexpected(std::move(error));
}

}  // namespace zem::api::detail
