/*
 * Checks two decisions about hosts: which instance host belongs to an assistant or editor host,
 * and whether credentials may go along to a redirect target. Host names are assembled around
 * `ZEM_SERVICE_DOMAIN`, so the cases hold for whichever domain the build sets.
 */
#include <gtest/gtest.h>

#include "http/redirect.hpp"

namespace zem::http {
namespace {

const std::string kDomain = ZEM_SERVICE_DOMAIN;

// The pattern may sit anywhere in the host, and the text around it is kept, as with `eu.` and
// `.proxy.example`. The instance label must consist of lower-case letters: a capital, hyphen or
// digit gives `std::nullopt`. The dot before `io` is literal, so `xio` does not match.
TEST(InstanceHostFor, RewritesAssistantAndEditorHostsOfAnInstance) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"assistant.acme." + kDomain + ".io", "acme." + kDomain + ".io"},
        {"editor.acme." + kDomain + ".app", "acme." + kDomain + ".app"},
        {"eu.assistant.acme." + kDomain + ".io.proxy.example", "eu.acme." + kDomain + ".io.proxy.example"},
        {"xassistant.acme." + kDomain + ".io", "xacme." + kDomain + ".io"},
        {"assistant.acme." + kDomain + ".iox", "acme." + kDomain + ".iox"},
        {"assistant.Acme." + kDomain + ".io", std::nullopt},
        {"assistant.ac-me." + kDomain + ".io", std::nullopt},
        {"assistant.acme2." + kDomain + ".io", std::nullopt},
        {"assistant..", std::nullopt},
        {"helper.acme." + kDomain + ".io", std::nullopt},
        {"assistant.acme." + kDomain + ".com", std::nullopt},
        {"assistant.acme.other.io", std::nullopt},
        {"assistant.acme." + kDomain + "xio", std::nullopt},
        {"127.0.0.1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [host, want] : cases) {
        SCOPED_TRACE(host);
        EXPECT_EQ(instanceHostFor(host), want);
    }
}

TEST(MayForwardAuthorization, OnlyToTheInstanceHostOrTheFirstHostAndItsSubdomains) {
    const std::string first = "assistant.acme." + kDomain + ".io";
    const std::string instance = "acme." + kDomain + ".io";
    struct Case {
        std::string target;
        bool want;
    };
    // The two permitted hosts are treated differently: subdomains of the first host are accepted,
    // those of the instance host are not. Case is ignored, and a subdomain needs a dot, so a bare
    // `x` in front is refused.
    const Case cases[] = {
        {instance, true},
        {"ACME." + kDomain + ".IO", true},
        {first, true},
        {"eu." + first, true},
        {"x" + first, false},
        {"other." + kDomain + ".io", false},
        {"evil.example", false},
        {"eu." + instance, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(mayForwardAuthorization(first, instance, c.target), c.want);
    }
}

}  // namespace
}  // namespace zem::http
