/*
 * Works out from the first URL of an exchange which instance host a redirect leads to and whether
 * its target may receive the token. The first host is rewritten by a pattern, and the target is
 * compared with both the rewritten and the first host; a first host the pattern does not match
 * refuses the redirect.
 */
#include "http/redirect.hpp"

#include <regex>

#include "http/url.hpp"
#include "util/strings.hpp"

#ifndef ZEM_SERVICE_DOMAIN
#error "ZEM_SERVICE_DOMAIN must be defined by the build"
#endif

namespace zem::http {
namespace {

std::string regexEscape(std::string_view text) {
    static constexpr std::string_view kSpecial = R"(\^$.|?*+()[]{})";
    std::string out;
    for (char c : text) {
        // Escaping makes the dots of the service domain match only dots, not any character.
        if (kSpecial.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

const std::regex& hostPattern() {
    static const std::regex pattern("(assistant|editor)\\.([a-z]+)\\.(" + regexEscape(ZEM_SERVICE_DOMAIN) +
                                    ")\\.(app|io)");
    return pattern;
}

}  // namespace

std::optional<std::string> instanceHostFor(std::string_view hostName) {
    std::string host(hostName);
    if (!std::regex_search(host, hostPattern())) return std::nullopt;
    return std::regex_replace(host, hostPattern(), "$2.$3.$4");
}

bool mayForwardAuthorization(std::string_view firstHost, std::string_view instanceHost,
                             std::string_view targetHost) {
    std::string target = toLower(targetHost);
    std::string first = toLower(firstHost);
    if (target == toLower(instanceHost) || target == first) return true;
    // The target must be longer than the first host, which also keeps the index from wrapping
    // below zero. The character before the suffix must be a dot: "api.example.com" passes for
    // "example.com", "badexample.com" does not.
    return target.size() > first.size() && target.ends_with(first) &&
           target[target.size() - first.size() - 1] == '.';
}

Result<RedirectDecision> checkRedir(std::string_view targetUrl, const std::vector<std::string>& via) {
    if (via.empty()) return fail("bad redirect. Tokens not forwarded");
    std::string firstHost = hostnameOf(hostPortOf(via.front()));
    auto instanceHost = instanceHostFor(firstHost);
    if (!instanceHost) return fail("bad redirect. Tokens not forwarded");
    return RedirectDecision{"https://" + *instanceHost,
                            mayForwardAuthorization(firstHost, *instanceHost, hostnameOf(hostPortOf(targetUrl)))};
}

}  // namespace zem::http
