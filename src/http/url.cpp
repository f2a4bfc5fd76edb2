/*
 * Parses, checks, escapes and resolves URL text by hand. For a configured server address, parseURL
 * calls parseAbsolute, which cuts off fragment, scheme and query in that order, checks the
 * authority and the path, and hands back only scheme and host; path and query are set later, and
 * Url::str joins the parts. For a redirect, resolveReference works on raw text: splitParts cuts
 * base and location apart without checking them, the pieces are combined, and escapeLoose makes
 * the result fit for a request line. The functions share no mutable state, and errors come back as
 * Result values.
 */
#include "http/url.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "http/text.hpp"
#include "util/strings.hpp"

namespace zem::http {
namespace {

// Indexed by four bits of a byte, so lookups stay within 0 to 15.
constexpr char kUpperHex[] = "0123456789ABCDEF";

// Covers ASCII only and ignores the locale, so a byte from 0x80 up is not a letter here; callers
// that accept such bytes test for them separately.
bool isAlnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHex(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a byte that isHex accepts; anything else falls through to the last line and gives a
// meaningless number. 'c' and 'C' both give 12.
int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Writes the high four bits first: '/' is 0x2F, so 2 and 15 select "2" and "F" and the result is
// "%2F".
void appendEscaped(std::string& out, unsigned char c) {
    out += '%';
    out += kUpperHex[c >> 4];
    out += kUpperHex[c & 0xf];
}

bool hasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char ch) {
        // Plain char may be signed; without the cast, UTF-8 bytes would be negative and count as
        // below 0x20.
        auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7f;
    });
}

// Reports the first malformed percent escape of `text`, as a URL parser does.
std::optional<std::string> badEscape(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // An escape needs two more bytes, so "%4" at the end of the text is refused before the hex
        // tests could read past it. The quoted excerpt may be shorter than three bytes, as substr
        // stops at the end.
        if (i + 2 >= text.size() || !isHex(static_cast<unsigned char>(text[i + 1])) ||
            !isHex(static_cast<unsigned char>(text[i + 2])))
            return "invalid URL escape " + quote(text.substr(i, 3));
        // Together with the loop's own step this moves past both hex digits.
        i += 2;
    }
    return std::nullopt;
}

// Splits off a leading scheme ("https:"); a text whose first colon is not preceded by a
// valid scheme has none.
Result<std::pair<std::string, std::string_view>> splitScheme(std::string_view raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        auto c = static_cast<unsigned char>(raw[i]);
        if (std::isalpha(c)) continue;
        if (std::isdigit(c) || c == '+' || c == '-' || c == '.') {
            if (i == 0) return std::pair{std::string(), raw};
            continue;
        }
        if (c == ':') {
            // A colon with nothing before it is an error rather than a missing scheme, so
            // "://host" is refused.
            if (i == 0) return fail("missing protocol scheme");
            return std::pair{toLower(raw.substr(0, i)), raw.substr(i + 1)};
        }
        // Some other byte, such as "/", came before any colon, so a later colon belongs to the
        // path or host.
        return std::pair{std::string(), raw};
    }
    return std::pair{std::string(), raw};
}

// Accepts no port, a bare ":" and ":" followed by digits only; ":80a" fails.
bool validOptionalPort(std::string_view colonPort) {
    if (colonPort.empty()) return true;
    if (colonPort[0] != ':') return false;
    return std::all_of(colonPort.begin() + 1, colonPort.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool hostByteAllowed(unsigned char c) {
    if (isAlnum(c) || c >= 0x80) return true;
    static constexpr std::string_view kAllowed = "-_.~!$&'()*+,;=:[]<>\"";
    return kAllowed.find(static_cast<char>(c)) != std::string_view::npos;
}

// Checks the port first, then each byte, and returns the host as it was written, with its escapes
// and port still in place.
Result<std::string> checkHost(std::string_view host) {
    if (!host.empty() && host[0] == '[') {
        // Colons inside the brackets belong to an IPv6 address, so only the text after the last
        // "]" is checked as a port: "[::1]:8080" leaves ":8080".
        auto close = host.rfind(']');
        if (close == std::string_view::npos) return fail("missing ']' in host");
        auto colonPort = host.substr(close + 1);
        if (!validOptionalPort(colonPort))
            return fail("invalid port " + quote(colonPort) + " after host");
    } else if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
        auto colonPort = host.substr(colon);
        if (!validOptionalPort(colonPort))
            return fail("invalid port " + quote(colonPort) + " after host");
    }
    for (std::size_t i = 0; i < host.size(); ++i) {
        auto c = static_cast<unsigned char>(host[i]);
        if (c == '%') {
            auto escape = host.substr(i, 3);
            // Only escapes for bytes from 0x80 up are accepted, apart from "%25". A first hex
            // digit below 8 means an ASCII byte, so "%41" fails while "%C3" passes.
            if (escape.size() < 3 || !isHex(escape[1]) || !isHex(escape[2]) ||
                (hexValue(escape[1]) < 8 && escape != "%25"))
                return fail("invalid URL escape " + quote(escape));
            i += 2;
            continue;
        }
        if (!hostByteAllowed(c))
            return fail("invalid character " + quote(host.substr(i, 1)) + " in host name");
    }
    return std::string(host);
}

// "@" is allowed because the caller splits at the last one: in "a@b@host" the user information is
// "a@b".
bool validUserinfo(std::string_view userinfo) {
    static constexpr std::string_view kAllowed = "-._:~!$&'()*+,;=%@";
    return std::all_of(userinfo.begin(), userinfo.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return isAlnum(c) || c >= 0x80 || kAllowed.find(ch) != std::string_view::npos;
    });
}

// Parses an absolute URL text into scheme and host as a strict URL parser does; the
// error text names the input ("parse "<text>": <reason>").
Result<Url> parseAbsolute(std::string_view raw) {
    auto wrap = [raw](const std::string& reason) {
        return fail("parse " + quote(raw) + ": " + reason);
    };
    if (hasControlByte(raw)) return wrap("net/url: invalid control character in URL");
    std::string_view rest = raw;
    // The fragment has to go first, since a "?" or "/" behind "#" is part of it and must not be
    // taken for a query or path. It is dropped, but a malformed escape in it still fails the whole
    // text.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        if (auto bad = badEscape(rest.substr(hash + 1))) return wrap(*bad);
        rest = rest.substr(0, hash);
    }
    auto scheme = splitScheme(rest);
    if (!scheme) return wrap(scheme.error().message);
    Url url;
    url.scheme = scheme->first;
    rest = scheme->second;
    // Both branches leave the text before the first "?", so the query takes no part in the checks
    // below.
    if (rest.size() > 0 && rest.back() == '?' && std::count(rest.begin(), rest.end(), '?') == 1) {
        rest.remove_suffix(1);
    } else if (auto q = rest.find('?'); q != std::string_view::npos) {
        rest = rest.substr(0, q);
    }
    if (rest.empty() || rest[0] != '/') {
        if (!url.scheme.empty()) return url;  // opaque form: no host
        auto segment = rest.substr(0, rest.find('/'));
        if (segment.find(':') != std::string_view::npos)
            return wrap("first path segment in URL cannot contain colon");
    }
    if ((!url.scheme.empty() || rest.substr(0, 3) != "///") && rest.substr(0, 2) == "//") {
        auto authority = rest.substr(2);
        auto slash = authority.find('/');
        std::string_view path;
        if (slash != std::string_view::npos) {
            path = authority.substr(slash);
            authority = authority.substr(0, slash);
        }
        // The last "@" ends the user information, which is checked but not stored in the result.
        auto at = authority.rfind('@');
        std::string_view hostPart = authority;
        if (at != std::string_view::npos) {
            if (!validUserinfo(authority.substr(0, at))) return wrap("net/url: invalid userinfo");
            hostPart = authority.substr(at + 1);
        }
        auto host = checkHost(hostPart);
        if (!host) return wrap(host.error().message);
        url.host = *host;
        rest = path;
    }
    // By now `rest` is the path alone; it is checked here and not returned.
    if (auto bad = badEscape(rest)) return wrap(*bad);
    return url;
}

// Views into the text given to splitParts, which must outlive them. The optionals keep "absent"
// apart from "empty": "/a?" has an empty query, "/a" has none, and resolveReference treats the two
// differently.
struct UrlParts {
    std::string_view scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
};

UrlParts splitParts(std::string_view text) {
    UrlParts parts;
    if (auto hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'))) continue;
        if (c == ':' && i > 0) {
            parts.scheme = text.substr(0, i);
            text = text.substr(i + 1);
        }
        // Reached at the first byte that cannot continue a scheme, whether or not a scheme was
        // found.
        break;
    }
    if (text.substr(0, 2) == "//") {
        // The search starts behind the two slashes; a "?" also ends the authority, so "//h?q" has
        // host "h" and an empty path.
        auto end = text.find_first_of("/?", 2);
        parts.authority = text.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    if (auto q = text.find('?'); q != std::string_view::npos) {
        parts.query = text.substr(q + 1);
        text = text.substr(0, q);
    }
    parts.path = text;
    return parts;
}

// Resolves "." and ".." segments: "/a/b/../c" becomes "/a/c". Empty segments are kept, so doubled
// slashes and a final slash survive.
std::string removeDotSegments(std::string_view input) {
    std::vector<std::string_view> output;
    bool absolute = !input.empty() && input[0] == '/';
    bool trailingSlash = false;
    std::string_view rest = absolute ? input.substr(1) : input;
    while (true) {
        auto slash = rest.find('/');
        auto segment = rest.substr(0, slash);
        bool last = slash == std::string_view::npos;
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            // A ".." above the root removes nothing: "/../a" becomes "/a".
            if (!output.empty()) output.pop_back();
            // A dot segment at the very end names a directory, so "/a/b/.." becomes "/a/" and not
            // "/a".
            trailingSlash = last;
        } else {
            output.push_back(segment);
            trailingSlash = false;
        }
        if (last) break;
        rest = rest.substr(slash + 1);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (i > 0) out += '/';
        out += output[i];
    }
    if (trailingSlash && (out.empty() || out.back() != '/')) out += '/';
    return out;
}

// Escapes what a server may legally send unescaped in a Location header but what a
// request line may not carry.
std::string escapeLoose(std::string_view text) {
    // "%" is left out on purpose of this set: escapes already present stay as they are and are not
    // escaped twice.
    static constexpr std::string_view kUnsafe = " \"<>\\^`{|}";
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x80 || kUnsafe.find(static_cast<char>(c)) != std::string_view::npos)
            appendEscaped(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

// Only the path is escaped here; `rawQuery` goes in as it is, so it must already be encoded, for
// example by encodeQuery.
std::string Url::str() const {
    std::string out = scheme + "://" + host;
    if (!path.empty()) {
        if (path[0] != '/') out += '/';
        out += escapePath(path);
    }
    if (!rawQuery.empty()) out += "?" + rawQuery;
    return out;
}

std::string Url::hostname() const { return hostnameOf(host); }

Result<Url> parseURL(std::string_view serverURL) {
    std::string text(serverURL);
    // Without this prefix "example.com:8080" would be read as the scheme "example.com" followed by
    // "8080".
    if (text.find("://") == std::string::npos) text = "https://" + text;
    auto url = parseAbsolute(text);
    if (!url) return url;
    if (!url->scheme.empty() && url->scheme != "https" && url->scheme != "http")
        return fail("unsupported scheme: " + url->scheme);
    // A host can pass checkHost and still have no name, as ":8080" does.
    if (url->hostname().empty()) return fail("no hostname in URL");
    url->path.clear();
    url->rawQuery.clear();
    return url;
}

// "a b&c" becomes "a+b%26c"; a literal "+" is escaped to "%2B", which keeps it apart from a blank.
std::string queryEscape(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (isAlnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
            appendEscaped(out, c);
    }
    return out;
}

// A key with several values is repeated, and a key with an empty list adds nothing: a with 1 and
// 2, then b with x, gives "a=1&a=2&b=x".
std::string encodeQuery(const Values& values) {
    std::string out;
    for (const auto& [key, list] : values) {
        auto escapedKey = queryEscape(key);
        for (const auto& value : list) {
            if (!out.empty()) out += '&';
            out += escapedKey;
            out += '=';
            out += queryEscape(value);
        }
    }
    return out;
}

// Expects an unescaped path: "%" is not kept, so an already escaped "%20" would turn into "%2520".
std::string escapePath(std::string_view path) {
    static constexpr std::string_view kKept = "-_.~$&+,/:;=@";
    std::string out;
    for (unsigned char c : path) {
        if (isAlnum(c) || kKept.find(static_cast<char>(c)) != std::string_view::npos)
            out += static_cast<char>(c);
        else
            appendEscaped(out, c);
    }
    return out;
}

// Returns "" when the text has no "//" part.
std::string hostPortOf(std::string_view url) {
    auto parts = splitParts(url);
    if (!parts.authority) return {};
    auto authority = *parts.authority;
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    return std::string(authority);
}

// "[::1]:8080" gives "::1" and "h:80" gives "h". Without a colon, rfind returns npos and substr
// keeps the whole text.
std::string hostnameOf(std::string_view hostPort) {
    if (!hostPort.empty() && hostPort[0] == '[') {
        auto close = hostPort.find(']');
        if (close == std::string_view::npos) return std::string(hostPort.substr(1));
        return std::string(hostPort.substr(1, close - 1));
    }
    auto colon = hostPort.rfind(':');
    return std::string(hostPort.substr(0, colon));
}

// A bare trailing colon also gives "". For a bracketed address only the text behind "]" counts,
// since the colons inside are part of the address.
std::string portOf(std::string_view hostPort) {
    std::string_view tail = hostPort;
    if (!hostPort.empty() && hostPort[0] == '[') {
        auto close = hostPort.find(']');
        if (close == std::string_view::npos) return {};
        tail = hostPort.substr(close + 1);
        if (tail.empty() || tail[0] != ':') return {};
        return std::string(tail.substr(1));
    }
    auto colon = tail.rfind(':');
    if (colon == std::string_view::npos) return {};
    return std::string(tail.substr(colon + 1));
}

Result<std::string> resolveReference(std::string_view base, std::string_view location) {
    auto wrap = [location](const std::string& reason) {
        return fail("failed to parse Location header " + quote(location) + ": parse " +
                    quote(location) + ": " + reason);
    };
    if (hasControlByte(location)) return wrap("net/url: invalid control character in URL");
    if (auto bad = badEscape(location)) return wrap(*bad);
    auto b = splitParts(base);
    auto r = splitParts(location);
    std::string scheme, authority, path, query;
    bool hasQuery = false;
    // A location with its own scheme takes nothing from the base, not even the host.
    if (!r.scheme.empty()) {
        scheme = toLower(r.scheme);
        authority = std::string(r.authority.value_or(""));
        path = removeDotSegments(r.path);
        hasQuery = r.query.has_value();
        query = std::string(r.query.value_or(""));
    } else {
        scheme = std::string(b.scheme);
        if (r.authority) {
            authority = std::string(*r.authority);
            path = removeDotSegments(r.path);
            hasQuery = r.query.has_value();
            query = std::string(r.query.value_or(""));
        } else {
            authority = std::string(b.authority.value_or(""));
            if (r.path.empty()) {
                path = std::string(b.path);
                hasQuery = r.query.has_value() || b.query.has_value();
                // An empty location, or one with only a fragment, keeps the base's path and query;
                // "?y=2" keeps the path and replaces the query.
                query = std::string(r.query ? *r.query : b.query.value_or(""));
            } else {
                if (r.path[0] == '/') {
                    path = removeDotSegments(r.path);
                } else {
                    std::string merged;
                    if (b.authority && b.path.empty()) {
                        merged = "/" + std::string(r.path);
                    } else {
                        // The base's last segment is replaced: "/a/b" keeps "/a/", and "c" is
                        // added behind it.
                        auto slash = b.path.rfind('/');
                        merged = std::string(slash == std::string_view::npos ? std::string_view()
                                                                             : b.path.substr(0, slash + 1)) +
                                 std::string(r.path);
                    }
                    path = removeDotSegments(merged);
                }
                hasQuery = r.query.has_value();
                query = std::string(r.query.value_or(""));
            }
        }
    }
    // Tested once for all branches; "mailto:x" ends here, as it has a scheme but no authority.
    if (authority.empty()) return fail("http: no Host in request URL");
    std::string out = scheme + "://" + escapeLoose(authority);
    if (path.empty() || path[0] != '/') out += '/';
    out += escapeLoose(path);
    // A query that is present but empty loses its "?".
    if (hasQuery && !query.empty()) out += "?" + escapeLoose(query);
    return out;
}

}  // namespace zem::http
