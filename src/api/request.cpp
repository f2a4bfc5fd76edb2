#include "api/request.hpp"

namespace zem::api {

http::Connection requireConfig() { return valueOrFatal(http::loadConfig()); }

http::Response sendRequest(const http::Connection& conn, std::string_view method, std::string_view path,
                           const std::optional<std::string>& body, std::string_view failPrefix,
                           const http::Values& query) {
    http::Url url = conn.url;
    url.path = std::string(path);
    url.rawQuery = http::encodeQuery(query);
    auto client = http::createClient();
    return valueOrFatal(http::doRequestB(client, url, method, conn.token, body), failPrefix);
}

}  // namespace zem::api
