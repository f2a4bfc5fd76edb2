#pragma once
// The redirect rule: Tarvello answers requests to its assistant and editor hosts with a
// redirect to the instance's own host, and only then may a token follow a redirect.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace zem::http {

// Returns `hostName` with the assistant/editor host of an instance rewritten to the
// instance's own host ("x.assistant.acme.<domain>.io" -> "x.acme.<domain>.io"), or
// nullopt when `hostName` holds no such host.
std::optional<std::string> instanceHostFor(std::string_view hostName);

// Tells whether a followed redirect may carry the token to `targetHost`: only to the
// instance host the rule derived, or to the first request's own host and its subdomains.
bool mayForwardAuthorization(std::string_view firstHost, std::string_view instanceHost,
                             std::string_view targetHost);

// What the redirect rule decided for one redirect.
struct RedirectDecision {
    std::string newHost;        // "https://<instance host>", for the caller to store
    bool forwardAuthorization;  // whether the Authorization header may go to the target
};

// Decides on a redirect before it is followed; `via` holds the URLs of the requests
// already made in this exchange, oldest first. Refuses unless the first request went to an
// assistant or editor host of an instance.
Result<RedirectDecision> checkRedir(std::string_view targetUrl, const std::vector<std::string>& via);

}  // namespace zem::http
