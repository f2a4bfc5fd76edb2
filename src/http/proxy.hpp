#pragma once
// The proxy choice for each request, made here so that libcurl's own environment
// rules never apply.

#include <string>
#include <string_view>

namespace zem::http {

// Holds the proxy settings of the environment.
struct ProxyEnvironment {
    std::string httpProxy;   // HTTP_PROXY or http_proxy
    std::string httpsProxy;  // HTTPS_PROXY or https_proxy
    std::string noProxy;     // NO_PROXY or no_proxy
};

// Reads the proxy variables; the upper-case name wins when both forms are set and not empty.
ProxyEnvironment proxyEnvironment();

// Returns the proxy for a request to `scheme`://`hostPort`, or "" for a direct
// connection. Loopback hosts are never proxied; NO_PROXY takes a comma list of "*",
// host names (matching the name and its subdomains, a leading "." or "*." allowed), IP
// addresses and CIDR ranges, each with an optional port.
std::string proxyFor(std::string_view scheme, std::string_view hostPort, const ProxyEnvironment& env);

}  // namespace zem::http
