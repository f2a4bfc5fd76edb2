#include "http/request.hpp"


namespace zem::http {

std::vector<Header> authAndUserAgentHeaders(std::string_view token) {
    return {Header{"Authorization", "Bearer " + std::string(token)},
            Header{"User-Agent", std::string(kUserAgent)}};
}

Result<Response> doRequestB(Client& client, const Url& serverURL, std::string_view method,
                            std::string_view token, const std::optional<std::string>& body) {
    Request request;
    request.method = std::string(method);
    request.url = serverURL.str();
    request.headers = authAndUserAgentHeaders(token);
    request.headers.push_back(Header{"Content-Type", "application/json"});
    request.body = body;
    auto response = client.send(request);
    if (!response) return response;
    if (auto status = checkRespCode(*response); !status)
        return std::unexpected(statusError(*response, std::move(status.error()), request.url));
    return response;
}

Error statusError(const Response& resp, Error refused, std::string_view url) {
    refused.message += "\nRequest url: ";
    refused.message += url;
    auto failure = std::make_shared<RequestFailure>();
    failure->status = resp.status;
    failure->body = resp.body;
    refused.request = std::move(failure);
    return refused;
}

Result<void> checkRespCode(const Response& resp) {
    switch (resp.status) {
        case 200:
        case 201:
        case 204:
            return {};
        case 401:
            return fail("Not authenticated. Maybe token expired or got revoked?");
        case 403:
            return fail("No permissions for this request. Original error: " + resp.body);
        case 404:
            return fail("Requested resource not found. Original error: " + resp.body);
        default:
            return fail("The server returned the following error: " + resp.body);
    }
}

}  // namespace zem::http
