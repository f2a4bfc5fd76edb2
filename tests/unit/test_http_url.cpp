#include <gtest/gtest.h>

#include "http/url.hpp"

namespace zem::http {
namespace {

TEST(ParseURL, AcceptsHostsAndKeepsOnlySchemeHostAndPort) {
    struct Case {
        std::string input;
        std::string want;
        std::string hostname;
    };
    const Case cases[] = {
        {"server.example", "https://server.example", "server.example"},
        {"http://server.example:8080/x?y", "http://server.example:8080", "server.example"},
        {"server.example:8443/some/page?x=1", "https://server.example:8443", "server.example"},
        {"HTTP://Server.Example", "http://Server.Example", "Server.Example"},
        {"https://[::1]:8443/", "https://[::1]:8443", "::1"},
        {"https://user:secret@server.example/", "https://server.example", "server.example"},
        {"https://server.example#part", "https://server.example", "server.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto url = parseURL(c.input);
        ASSERT_TRUE(url.has_value()) << url.error().message;
        EXPECT_EQ(url->str(), c.want);
        EXPECT_EQ(url->hostname(), c.hostname);
        EXPECT_EQ(url->path, "");
        EXPECT_EQ(url->rawQuery, "");
    }
}

TEST(ParseURL, RejectsUnusableHostsWithTheParserText) {
    const std::pair<std::string, std::string> cases[] = {
        {"ftp://x", "unsupported scheme: ftp"},
        {"FTP://x", "unsupported scheme: ftp"},
        {"https://", "no hostname in URL"},
        {"https://:8443", "no hostname in URL"},
        {"https://a b", R"(parse "https://a b": invalid character " " in host name)"},
        {"https://host:port", R"(parse "https://host:port": invalid port ":port" after host)"},
        {"https://[::1", R"(parse "https://[::1": missing ']' in host)"},
        {"https://host/%zz", R"(parse "https://host/%zz": invalid URL escape "%zz")"},
        {"https://ho\nst", R"(parse "https://ho\nst": net/url: invalid control character in URL)"},
        {"a b://x", R"(parse "a b://x": first path segment in URL cannot contain colon)"},
        {"://x", R"(parse "://x": missing protocol scheme)"},
    };
    for (const auto& [input, want] : cases) {
        SCOPED_TRACE(input);
        auto url = parseURL(input);
        ASSERT_FALSE(url.has_value()) << url->str();
        EXPECT_EQ(url.error().message, want);
    }
}

TEST(Url, JoinsHostAndEscapedPathWithOneSlash) {
    const std::pair<std::string, std::string> cases[] = {
        {"api/unit", "https://h.example/api/unit?pageSize=200"},
        {"/api/unit/5", "https://h.example/api/unit/5?pageSize=200"},
        {"api/instruction/a b?c#d", "https://h.example/api/instruction/a%20b%3Fc%23d?pageSize=200"},
        {"api/x/100%/\xC3\xA4", "https://h.example/api/x/100%25/%C3%A4?pageSize=200"},
        {"api/$&+,:;=@-_.~", "https://h.example/api/$&+,:;=@-_.~?pageSize=200"},
        {"api/\"<>\\^`{|}", "https://h.example/api/%22%3C%3E%5C%5E%60%7B%7C%7D?pageSize=200"},
    };
    for (const auto& [path, want] : cases) {
        SCOPED_TRACE(path);
        Url url{"https", "h.example", path, "pageSize=200"};
        EXPECT_EQ(url.str(), want);
    }
    EXPECT_EQ((Url{"http", "h.example:8080", "", ""}.str()), "http://h.example:8080");
}

TEST(EncodeQuery, SortsKeysByByteAndEncodesAsFormValues) {
    EXPECT_EQ(encodeQuery({}), "");
    EXPECT_EQ(encodeQuery({{"states", {"paused", "problem"}}, {"archived", {"exclude"}}}),
              "archived=exclude&states=paused&states=problem");
    EXPECT_EQ(encodeQuery({{"b", {"1"}}, {"B", {"2"}}, {"a", {"3"}}}), "B=2&a=3&b=1");
    EXPECT_EQ(encodeQuery({{"q", {"a b&c=d/\xC3\xA9+~"}}}), "q=a+b%26c%3Dd%2F%C3%A9%2B~");
    EXPECT_EQ(encodeQuery({{"ids", {"[5,7]"}}, {"name", {"\"x\""}}}), "ids=%5B5%2C7%5D&name=%22x%22");
    EXPECT_EQ(encodeQuery({{"empty", {}}, {"k", {""}}}), "k=");
    EXPECT_EQ(encodeQuery({{"a key", {"v"}}}), "a+key=v");
}

TEST(ResolveReference, ResolvesLocationsAgainstTheRequestUrl) {
    const std::string base = "http://a.example/api/x?q=1";
    const std::pair<std::string, std::string> cases[] = {
        {"/new", "http://a.example/new"},
        {"https://b.example/y?z=1", "https://b.example/y?z=1"},
        {"HTTPS://b.example", "https://b.example/"},
        {"//c.example:81/z", "http://c.example:81/z"},
        {"other", "http://a.example/api/other"},
        {"../up?k=v", "http://a.example/up?k=v"},
        {"./a/./b/../c", "http://a.example/api/a/c"},
        {"?p=2", "http://a.example/api/x?p=2"},
        {"/a b/\xC3\xA4", "http://a.example/a%20b/%C3%A4"},
        {"/x#frag", "http://a.example/x"},
        {"/kept%2Fescape", "http://a.example/kept%2Fescape"},
    };
    for (const auto& [location, want] : cases) {
        SCOPED_TRACE(location);
        auto resolved = resolveReference(base, location);
        ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
        EXPECT_EQ(*resolved, want);
    }
}

TEST(ResolveReference, RejectsMalformedLocations) {
    auto control = resolveReference("http://a.example/", "/x\r\nSet-Cookie: a=b");
    ASSERT_FALSE(control.has_value());
    EXPECT_EQ(control.error().message,
              R"(failed to parse Location header "/x\r\nSet-Cookie: a=b": parse "/x\r\nSet-Cookie: a=b": )"
              "net/url: invalid control character in URL");
    auto escape = resolveReference("http://a.example/", "/%zz");
    ASSERT_FALSE(escape.has_value());
    EXPECT_NE(escape.error().message.find(R"(invalid URL escape "%zz")"), std::string::npos);
}

TEST(HostParts, SplitHostPortAndUserInfo) {
    EXPECT_EQ(hostPortOf("https://user:pw@h.example:8443/p?q"), "h.example:8443");
    EXPECT_EQ(hostPortOf("http://h.example?q"), "h.example");
    EXPECT_EQ(hostnameOf("h.example:8443"), "h.example");
    EXPECT_EQ(hostnameOf("[fe80::1]:80"), "fe80::1");
    EXPECT_EQ(portOf("h.example:8443"), "8443");
    EXPECT_EQ(portOf("[fe80::1]"), "");
    EXPECT_EQ(portOf("h.example"), "");
}

}  // namespace
}  // namespace zem::http
