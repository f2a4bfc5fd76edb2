/*
 * Checks the choice between a proxy and a direct connection. `proxyFor` takes a scheme, a host
 * with an optional port and a `ProxyEnvironment`, and returns the proxy URL, or an empty string
 * for a direct connection. Two tests fill the environment by hand; the last sets real variables
 * and reads them through `proxyEnvironment`.
 */
#include <gtest/gtest.h>

#include "http/proxy.hpp"
#include "test_http_stub.hpp"

namespace zem::http {
namespace {

TEST(ProxyFor, ChoosesBySchemeAndHonoursNoProxy) {
    struct Case {
        std::string name;
        std::string scheme;
        std::string hostPort;
        std::string noProxy;
        std::string want;
    };
    // The two URLs differ so that a proxy picked for the wrong scheme shows up as a mismatch.
    const std::string kHttp = "http://proxy.example:3128";
    const std::string kHttps = "http://tls-proxy.example:3128";
    const Case cases[] = {
        {"https uses HTTPS_PROXY", "https", "api.example", "", kHttps},
        {"http uses HTTP_PROXY", "http", "api.example", "", kHttp},
        {"scheme compares in lower case", "HTTPS", "api.example", "", kHttps},
        {"localhost is direct", "http", "localhost:8080", "", ""},
        {"localhost in capitals is direct", "http", "LOCALHOST", "", ""},
        {"127/8 is direct", "https", "127.8.9.10:443", "", ""},
        {"::1 is direct", "http", "[::1]:80", "", ""},
        {"star bypasses all", "https", "api.example", "*", ""},
        {"star among others", "https", "api.example", "other.example, *", ""},
        {"exact host", "https", "api.example", "api.example", ""},
        {"subdomain of host entry", "https", "a.api.example", "api.example", ""},
        {"suffix is not a label", "https", "xapi.example", "api.example", kHttps},
        {"leading dot matches subdomains", "https", "a.api.example", ".api.example", ""},
        {"leading dot does not match the host", "https", "api.example", ".api.example", kHttps},
        {"star dot form", "https", "a.api.example", "*.api.example", ""},
        {"entries are trimmed and case-folded", "https", "Api.Example", " other.example , API.EXAMPLE ", ""},
        {"port must match", "https", "api.example", "api.example:8443", kHttps},
        {"default https port", "https", "api.example", "api.example:443", ""},
        {"explicit port", "http", "api.example:8080", "api.example:8080", ""},
        {"ip address", "http", "10.1.2.3:80", "10.1.2.3", ""},
        {"ip address with other port", "http", "10.1.2.3:80", "10.1.2.3:81", kHttp},
        {"cidr v4", "http", "10.1.2.3", "10.0.0.0/8", ""},
        {"cidr v4 outside", "http", "11.1.2.3", "10.0.0.0/8", kHttp},
        {"cidr v6", "https", "[fd00::5]:443", "fd00::/8", ""},
        {"bracketed v6 with port", "https", "[fd00::5]:443", "[fd00::5]:443", ""},
        {"cidr does not match names", "http", "ten.example", "10.0.0.0/8", kHttp},
        {"empty entries are skipped", "http", "api.example", ",,", kHttp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProxyEnvironment env{kHttp, kHttps, c.noProxy};
        EXPECT_EQ(proxyFor(c.scheme, c.hostPort, env), c.want);
    }
}

TEST(ProxyFor, NoProxyVariableMeansDirect) {
    ProxyEnvironment env{"", "", ""};
    EXPECT_EQ(proxyFor("https", "api.example", env), "");
    // Setting only the HTTP proxy must leave `https` requests direct; one scheme does not borrow
    // the proxy of the other.
    env.httpProxy = "http://p.example";
    EXPECT_EQ(proxyFor("https", "api.example", env), "");
    EXPECT_EQ(proxyFor("http", "api.example", env), "http://p.example");
}

TEST(ProxyEnvironment, PrefersUpperCaseAndIgnoresAllProxy) {
    // Locals are destroyed in reverse order, so this object outlives every `ScopedEnv` below.
    // Those need names too, since an unnamed temporary would end with its own statement, before
    // the environment is read.
    testing::NoProxyEnv clean;
    testing::ScopedEnv all("ALL_PROXY", "http://all.example");
    testing::ScopedEnv upper("HTTPS_PROXY", "http://upper.example");
    testing::ScopedEnv lower("https_proxy", "http://lower.example");
    testing::ScopedEnv onlyLower("http_proxy", "http://plain.example");
    // An empty upper-case variable counts as unset: the expected value comes from `no_proxy`.
    // Where both spellings have a value, as for HTTPS, the upper-case one wins.
    testing::ScopedEnv emptyUpper("NO_PROXY", "");
    testing::ScopedEnv noProxy("no_proxy", "skip.example");
    auto env = proxyEnvironment();
    EXPECT_EQ(env.httpsProxy, "http://upper.example");
    EXPECT_EQ(env.httpProxy, "http://plain.example");
    EXPECT_EQ(env.noProxy, "skip.example");
}

}  // namespace
}  // namespace zem::http
