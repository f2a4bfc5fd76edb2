#include "api/request.hpp"

namespace zem::api {

http::Connection requireConfig() { return valueOrFatal(loadConfig()); }

http::Response sendOrFailRunning(const Call& call) {
    requireConfig();
    return sendOrFail(call, "Error running " + call.method + " " + call.path + ": ");
}

}  // namespace zem::api
