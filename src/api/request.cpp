#include "api/request.hpp"

namespace zem::api {

http::Connection requireConfig() { return valueOrFatal(loadConfig()); }

Result<http::Response> trySend(const http::Connection& conn, std::string_view method, std::string_view path,
                               const std::optional<std::string>& body, const http::Values& query) {
    return http::doRequestB(createClient(), requestURL(conn, path, query), method, conn.token, body);
}

http::Response sendRequest(const http::Connection& conn, std::string_view method, std::string_view path,
                           const std::optional<std::string>& body, std::string_view failPrefix,
                           const http::Values& query) {
    return valueOrFatal(trySend(conn, method, path, body, query), failPrefix);
}

http::Response getReply(std::string_view urlPath, const http::Values& urlValues) {
    const auto conn = requireConfig();
    return sendRequest(conn, "GET", urlPath, std::nullopt, "Error running GET " + std::string(urlPath) + ": ",
                       urlValues);
}

http::Response uploadFile(std::string_view urlPath, std::string_view method, const http::Values& values,
                          const std::string& filePath, http::Client& client, std::string_view failPrefix) {
    auto conn = valueOrFatal(loadConfig(), failPrefix);
    return valueOrFatal(http::uploadFile(client, requestURL(conn, urlPath, values), conn.token, method, filePath),
                        failPrefix);
}

void downloadFile(const std::string& filepath, std::string_view urlPath, const http::Values& values,
                  std::string_view failPrefix) {
    auto conn = valueOrFatal(loadConfig(), failPrefix);
    valueOrFatal(http::downloadFile(filepath, createClient(), requestURL(conn, urlPath, values), conn.token),
                 failPrefix);
}

}  // namespace zem::api
