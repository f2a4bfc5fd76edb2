#pragma once
// One request to Tarvello: the connection settings, the fixed headers and the status check.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Which statuses a request takes as success: the 200, 201 and 204 the endpoints zem knows
// answer, or every 2xx (a request zem has no command for).
enum class Success { usual, any2xx };

// What a request adds to the fixed headers, and how its status is judged.
struct RequestExtras {
    // Each replaces a fixed header of the same name (in any case) or is added after them.
    std::vector<Header> headers;
    Success success = Success::usual;
};

// Sends one request with the Authorization, User-Agent and JSON Content-Type headers (and
// `extras`) and checks its status; a failed status reads "<checkRespCode text>\nRequest url: <url>".
Result<Response> doRequestB(Client& client, const Url& serverURL, std::string_view method,
                            std::string_view token, const std::optional<std::string>& body,
                            const RequestExtras& extras = {});

// Returns the error of a reply whose status `checkRespCode` refused: its text followed by
// "\nRequest url: <url>", with the status and body kept in `Error::request`.
Error statusError(const Response& resp, Error refused, std::string_view url);

// Accepts 200, 201 and 204 (any 2xx with `Success::any2xx`); any other status becomes the
// error text the user is shown.
Result<void> checkRespCode(const Response& resp, Success success = Success::usual);

// Tells whether `status` is a success as `success` counts them.
bool isSuccessStatus(long status, Success success = Success::usual);

// Returns the Authorization and User-Agent headers every request carries.
std::vector<Header> authAndUserAgentHeaders(std::string_view token);

// Tells whether `name` is a header name (letters, digits and !#$%&'*+-.^_`|~).
bool validHeaderName(std::string_view name);
// Tells whether `value` holds no control character but tabs, so it cannot end its line.
bool validHeaderValue(std::string_view value);

// Returns `fixed` with each of `extra` in place of the fixed header of the same name (in any
// case), or added at the end (extra headers of one name are all sent).
std::vector<Header> withExtraHeaders(std::vector<Header> fixed, const std::vector<Header>& extra);

}  // namespace zem::http
