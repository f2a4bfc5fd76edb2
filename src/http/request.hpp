#pragma once
// One request to Tarvello: the connection settings, the fixed headers and the status check.

#include <optional>
#include <string>
#include <string_view>

#include "http/client.hpp"
#include "http/url.hpp"
#include "util/error.hpp"

namespace zem::http {

// Sent as User-Agent on every request.
inline constexpr std::string_view kUserAgent = "zem/" ZEM_VERSION;

// Holds what every request needs: the base URL (path and query empty) and the token.
struct Connection {
    Url url;
    std::string token;
};

// Sends one request with the Authorization, User-Agent and JSON Content-Type headers and
// checks its status; a failed status reads "<checkRespCode text>\nRequest url: <url>".
Result<Response> doRequestB(Client& client, const Url& serverURL, std::string_view method,
                            std::string_view token, const std::optional<std::string>& body);

// Returns the error of a reply whose status `checkRespCode` refused: its text followed by
// "\nRequest url: <url>", with the status and body kept in `Error::request`.
Error statusError(const Response& resp, Error refused, std::string_view url);

// Accepts 200, 201 and 204; any other status becomes the error text the user is shown.
Result<void> checkRespCode(const Response& resp);

// Returns the Authorization and User-Agent headers every request carries.
std::vector<Header> authAndUserAgentHeaders(std::string_view token);

}  // namespace zem::http
