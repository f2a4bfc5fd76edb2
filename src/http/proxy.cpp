/*
 * Decides whether a request goes through a proxy. The scheme picks the proxy address; a loopback
 * host or a match in the comma list of exceptions then turns the answer into an empty string.
 * Apart from "*", a list entry is tried as an address range, then as a single address, then as a
 * host name, and the first form that parses settles that entry. Addresses of both families are
 * compared in one 16-byte form.
 */
#include "http/proxy.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "http/url.hpp"
#include "util/strings.hpp"

namespace zem::http {
namespace {

std::string envAny(const char* upper, const char* lower) {
    for (const char* name : {upper, lower}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, so an empty upper-case name still lets the lower-case
        // one apply.
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

// An IP address in its 16-byte form; IPv4 addresses are stored IPv4-mapped.
using IpBytes = std::array<unsigned char, 16>;

std::optional<IpBytes> parseIp(std::string_view text) {
    // inet_pton needs a terminated string, which a string_view does not promise, hence the copy.
    std::string s(text);
    IpBytes bytes{};
    in_addr v4{};
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
        bytes[10] = 0xff;
        bytes[11] = 0xff;
        std::memcpy(bytes.data() + 12, &v4, 4);
        return bytes;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
        std::memcpy(bytes.data(), &v6, 16);
        return bytes;
    }
    return std::nullopt;
}

bool isV4(const IpBytes& ip) {
    static constexpr IpBytes kPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::equal(ip.begin(), ip.begin() + 12, kPrefix.begin());
}

bool isLoopback(const IpBytes& ip) {
    if (isV4(ip)) return ip[12] == 127;
    static constexpr IpBytes kV6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return ip == kV6Loopback;
}

bool prefixMatches(const IpBytes& a, const IpBytes& b, int bits) {
    for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
        // Compares whole bytes while 8 or more bits remain, then only the top bits of the last
        // one: a 12-bit prefix uses the masks 0xff and 0xf0.
        unsigned char mask = bits >= 8 ? 0xff : static_cast<unsigned char>(0xff << (8 - bits));
        if ((a[i] & mask) != (b[i] & mask)) return false;
    }
    return true;
}

// Tests a CIDR entry such as "10.0.0.0/8" or "fd00::/8"; nullopt when `entry` is none.
std::optional<bool> cidrContains(std::string_view entry, const std::optional<IpBytes>& ip) {
    auto slash = entry.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    auto network = parseIp(entry.substr(0, slash));
    auto bits = parseDecimal(entry.substr(slash + 1));
    if (!network || !bits || entry.substr(slash + 1).find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // The family is read from the entry's text, because after parsing an IPv4 address looks like
    // an IPv4-mapped IPv6 one.
    bool v4 = entry.substr(0, slash).find(':') == std::string_view::npos;
    int maxBits = v4 ? 32 : 128;
    if (*bits < 0 || *bits > maxBits) return std::nullopt;
    // A host given by name is in no range. The answer is false and not nullopt, as the entry is a
    // valid range and must not be tried as a host name.
    if (!ip || (v4 && !isV4(*ip))) return false;
    return prefixMatches(*network, *ip, static_cast<int>(*bits) + (v4 ? 96 : 0));
}

// Splits "host:port" or "[v6]:port"; nullopt when `entry` carries no port.
std::optional<std::pair<std::string, std::string>> splitHostPort(std::string_view entry) {
    if (!entry.empty() && entry[0] == '[') {
        auto close = entry.find(']');
        if (close == std::string_view::npos || close + 1 >= entry.size() || entry[close + 1] != ':')
            return std::nullopt;
        return std::pair{std::string(entry.substr(1, close - 1)), std::string(entry.substr(close + 2))};
    }
    auto colon = entry.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    if (entry.find(':') != colon) return std::nullopt;  // a bare IPv6 address
    return std::pair{std::string(entry.substr(0, colon)), std::string(entry.substr(colon + 1))};
}

bool bypassed(std::string_view noProxy, const std::string& host, const std::string& port) {
    auto ip = parseIp(host);
    for (const auto& raw : split(noProxy, ',')) {
        std::string entry = toLower(trim(raw));
        if (entry.empty()) continue;
        if (entry == "*") return true;
        if (auto inRange = cidrContains(entry, ip)) {
            if (*inRange) return true;
            continue;
        }
        std::string entryHost = entry;
        std::string entryPort;
        if (auto hp = splitHostPort(entry)) {
            if (hp->first.empty()) continue;
            entryHost = hp->first;
            entryPort = hp->second;
        }
        if (auto entryIp = parseIp(entryHost)) {
            if (ip && *ip == *entryIp && (entryPort.empty() || entryPort == port)) return true;
            // An entry that is an address matches by address alone; it never falls through to the
            // suffix match on names.
            continue;
        }
        if (entryHost.starts_with("*.")) entryHost.erase(0, 1);
        // "example.com" becomes ".example.com" and also matches the bare name, while
        // "*.example.com" and ".example.com" match subdomains only. The leading dot keeps
        // "example.com" from matching "badexample.com".
        bool matchesHostItself = entryHost[0] != '.';
        if (matchesHostItself) entryHost.insert(0, ".");
        bool hostMatches = host.ends_with(entryHost) ||
                           (matchesHostItself && host == std::string_view(entryHost).substr(1));
        if (hostMatches && (entryPort.empty() || entryPort == port)) return true;
    }
    return false;
}

}  // namespace

ProxyEnvironment proxyEnvironment() {
    return ProxyEnvironment{envAny("HTTP_PROXY", "http_proxy"), envAny("HTTPS_PROXY", "https_proxy"),
                            envAny("NO_PROXY", "no_proxy")};
}

std::string proxyFor(std::string_view scheme, std::string_view hostPort, const ProxyEnvironment& env) {
    std::string lowerScheme = toLower(scheme);
    // One branch is a temporary, so the whole conditional yields a copy, which the reference keeps
    // alive until the function returns. A scheme other than http and https gets no proxy.
    const std::string& proxy = lowerScheme == "https" ? env.httpsProxy
                               : lowerScheme == "http" ? env.httpProxy
                                                       : std::string();
    if (proxy.empty()) return {};
    std::string host = toLower(trim(hostnameOf(hostPort)));
    if (host.empty()) return {};
    std::string port = portOf(hostPort);
    // Fills in the scheme's default port so that an entry such as "example.com:443" also matches
    // an https request whose URL names no port.
    if (port.empty()) port = lowerScheme == "https" ? "443" : "80";
    if (host == "localhost") return {};
    if (auto ip = parseIp(host); ip && isLoopback(*ip)) return {};
    if (bypassed(env.noProxy, host, port)) return {};
    return proxy;
}

}  // namespace zem::http
