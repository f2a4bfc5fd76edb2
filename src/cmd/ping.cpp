#include "cmd/ping.hpp"

#include <cstdio>

#include "api/request.hpp"
#include "cmd/families.hpp"
#include "http/http.hpp"
#include "json/codec.hpp"

namespace zem::cmd {

Result<records::pingOutput> ping(http::Url serverURL, const std::string& token) {
    auto& client = api::createClient();
    serverURL.path = "api";
    if (auto r = http::doRequestB(client, serverURL, "GET", token, std::nullopt); !r) return std::unexpected(r.error());
    serverURL.path = "api/version";
    auto resp = http::doRequestB(client, serverURL, "GET", token, std::nullopt);
    if (!resp) return std::unexpected(resp.error());
    records::VersionInfo version;
    if (auto r = json::decode(resp->body, version); !r)
        fatal("Error parsing response from server: " + r.error().message);
    return records::pingOutput{.Server = serverURL.scheme + "://" + serverURL.host, .Version = version.Version};
}

Result<std::string> encodePingOutput(const records::pingOutput& out) {
    return json::indentJSON(json::encodeCompact(out, json::EscapeHTML::yes), "", "  ");
}

namespace {

void runPing(cli::Command&, const cli::Args&) {
    auto conn = valueOrFatal(api::loadConfig(), "Error loading config: ");
    auto out = valueOrFatal(ping(conn.url, conn.token), "Error pinging server. ");
    auto text = valueOrFatal(encodePingOutput(out), "Error constructing reply: ");
    std::fputs((text + " \n").c_str(), stdout);
}

}  // namespace

void registerPingCommand(cli::Command& root) {
    auto& ping = root.add("ping", "Test connection and authentication", runPing);
    ping.longHelp =
        "Test the connection to the Tarvello server and verify that your authentication token\n"
        "is still valid. If successful the command will return some basic information like the\n"
        "version of the server.";
}

}  // namespace zem::cmd
