#pragma once
// URLs of Tarvello requests and their query strings.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace zem::http {

// A request address: handlers set `path` (unescaped) and `rawQuery` (encoded) on the
// base URL that `parseURL` returns.
struct Url {
    std::string scheme;
    std::string host;  // host[:port], IPv6 literals in brackets
    std::string path;
    std::string rawQuery;

    // Returns the full text form; the path is escaped and joined to the host with one "/".
    std::string str() const;
    // Returns the host without port and without IPv6 brackets.
    std::string hostname() const;
};

// Turns the configured `host` into a base URL; a text without "://" is taken as https.
Result<Url> parseURL(std::string_view serverURL);

using Values = std::map<std::string, std::vector<std::string>>;

// Encodes `values` as a form query with keys in ascending byte order ("" for an empty map).
std::string encodeQuery(const Values& values);

// Escapes one query key or value as a form value (a blank becomes "+").
std::string queryEscape(std::string_view text);

// Escapes a whole path the way a URL path encoder does ("/" kept, blank as %20, "?" as %3F).
std::string escapePath(std::string_view path);

// Returns the host[:port] part of an absolute URL text (user information dropped).
std::string hostPortOf(std::string_view url);

// Returns `hostPort` without its port and without IPv6 brackets.
std::string hostnameOf(std::string_view hostPort);

// Returns the port of `hostPort`, or "" when it has none.
std::string portOf(std::string_view hostPort);

// Resolves a Location header value against the URL of the request that received it;
// the result is an absolute URL text that libcurl accepts as it is.
Result<std::string> resolveReference(std::string_view base, std::string_view location);

}  // namespace zem::http
