/*
 * Checks the configuration before a request goes out, so a missing host or token is reported
 * without the "Error running" prefix.
 */
#include "api/request.hpp"

namespace zem::api {

http::Connection requireConfig() { return valueOrFatal(loadConfig()); }

http::Response sendOrFailRunning(const Call& call, std::string_view before) {
    requireConfig();
    return sendOrFail(call, std::string(before) + "Error running " + call.method + " " + call.path + ": ");
}

}  // namespace zem::api
