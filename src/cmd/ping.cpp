#include "cmd/ping.hpp"

#include "api/request.hpp"
#include "cmd/families.hpp"
#include "json/output.hpp"

namespace zem::cmd {

Result<records::pingOutput> ping(const http::Url& serverURL, const std::string& token) {
    const http::Connection conn{serverURL, token};
    auto probe = api::get("api");
    probe.connection = conn;
    if (auto r = api::send(probe); !r) return std::unexpected(r.error());
    auto versionCall = api::get("api/version");
    versionCall.connection = conn;
    auto resp = api::send(versionCall);
    if (!resp) return std::unexpected(resp.error());
    records::VersionInfo version;
    if (auto r = json::decode(resp->body, version); !r)
        fatal("Error parsing response from server: " + r.error().message);
    return records::pingOutput{.Server = serverURL.scheme + "://" + serverURL.host, .Version = version.Version};
}

Result<void> printPingOutput(const records::pingOutput& out) {
    return json::output().print(out, json::Layout{json::EscapeHTML::yes, "  ", " \n"});
}

namespace {

void runPing(cli::Command&, const cli::Args&) {
    auto conn = valueOrFatal(api::loadConfig(), "Error loading config: ");
    auto out = valueOrFatal(ping(conn.url, conn.token), "Error pinging server. ");
    valueOrFatal(printPingOutput(out), "Error constructing reply: ");
}

}  // namespace

void registerPingCommand(cli::Command& root) {
    auto& ping = root.add("ping", "Test connection and authentication", runPing);
    ping.prints = json::prints<records::pingOutput>();
    ping.longHelp =
        "Test the connection to the Tarvello server and verify that your authentication token\n"
        "is still valid. If successful the command will return some basic information like the\n"
        "version of the server.";
}

}  // namespace zem::cmd
