/*
 * Builds requests that carry a bearer token, sends them through the client and turns a refused
 * status into an error. The request starts from fixed headers, which the caller's extra headers
 * may replace or extend. A response whose status is not accepted becomes a readable message, to
 * which the URL and the raw reply are then attached.
 */
#include "http/request.hpp"

#include <algorithm>
#include <cctype>

#include "util/strings.hpp"

namespace zem::http {

bool validHeaderValue(std::string_view value) {
    // Reading bytes as unsigned matters: where char is signed, bytes from 0x80 up would be
    // negative, fall below 0x20 and be rejected. As written they pass, while CR, LF and NUL do
    // not.
    for (unsigned char c : value) {
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    }
    return true;
}

bool validHeaderName(std::string_view name) {
    if (name.empty()) return false;
    static constexpr std::string_view kTokenMarks = "!#$%&'*+-.^_`|~";
    for (unsigned char c : name) {
        if (!std::isalnum(c) && kTokenMarks.find(static_cast<char>(c)) == std::string_view::npos) return false;
    }
    return true;
}

std::vector<Header> authAndUserAgentHeaders(std::string_view token) {
    return {Header{"Authorization", "Bearer " + std::string(token)},
            Header{"User-Agent", std::string(kUserAgent)}};
}

std::vector<Header> withExtraHeaders(std::vector<Header> fixed, const std::vector<Header>& extra) {
    // Kept as a count and not an iterator, since push_back may reallocate. Searching only the
    // original headers lets two extra "Accept" headers both be appended, while of two extra
    // "user-agent" headers the last replaces the fixed one.
    const auto fixedEnd = static_cast<std::ptrdiff_t>(fixed.size());
    for (const Header& header : extra) {
        auto same = std::find_if(fixed.begin(), fixed.begin() + fixedEnd,
                                 [&](const Header& h) { return equalsIgnoreCase(h.name, header.name); });
        if (same != fixed.begin() + fixedEnd) *same = header;
        else fixed.push_back(header);
    }
    return fixed;
}

Result<Response> doRequestB(Client& client, const Url& serverURL, std::string_view method,
                            std::string_view token, const std::optional<std::string>& body,
                            const RequestExtras& extras) {
    Request request;
    request.method = std::string(method);
    request.url = serverURL.str();
    request.headers = authAndUserAgentHeaders(token);
    request.headers.push_back(Header{"Content-Type", "application/json"});
    if (!extras.headers.empty()) request.headers = withExtraHeaders(std::move(request.headers), extras.headers);
    request.body = body;
    auto response = client.send(request);
    // A transport failure is returned as it is, with no reply attached, because there was no
    // status to report.
    if (!response) return response;
    if (auto status = checkRespCode(*response, extras.success); !status)
        return std::unexpected(statusError(*response, std::move(status.error()), request.url));
    return response;
}

Error statusError(const Response& resp, Error refused, std::string_view url) {
    refused.message += "\nRequest url: ";
    refused.message += url;
    auto failure = std::make_shared<RequestFailure>();
    failure->status = resp.status;
    failure->body = resp.body;
    failure->retryAfter = resp.retryAfter;
    // Keeps status, body and Retry-After next to the message, so a caller can act on them without
    // parsing text.
    refused.request = std::move(failure);
    return refused;
}

bool isSuccessStatus(long status, Success success) {
    if (success == Success::any2xx) return status >= 200 && status <= 299;
    return status == 200 || status == 201 || status == 204;
}

Result<void> checkRespCode(const Response& resp, Success success) {
    if (isSuccessStatus(resp.status, success)) return {};
    switch (resp.status) {
        case 200:
        case 201:
        case 204:
            return {};
        // This message leaves the reply's body out; when the error passes through statusError, the
        // body is still kept in the attached failure.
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
