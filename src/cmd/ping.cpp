#include "cmd/ping.hpp"

#include "api/failure.hpp"
#include "api/request.hpp"
#include "api/run_options.hpp"
#include "api/session.hpp"
#include "config/store.hpp"
#include "json/value.hpp"
#include "util/stdout.hpp"
#include "util/strings.hpp"
#include "cmd/families.hpp"
#include "json/output.hpp"

namespace zem::cmd {

Result<records::pingOutput> ping(const http::Url& serverURL, const std::string& token) {
    const http::Connection conn{serverURL, token};
    auto probe = api::get("api");
    probe.connection = conn;
    ZEM_TRY(api::send(probe));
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

Error prefixed(std::string_view prefix, Error error) {
    error.message.insert(0, prefix);
    return error;
}

// A profile's host and token travel together: a host from the environment would receive
// every profile's token, a token from the environment would go to every profile's host.
void refuseEnvironmentOverProfiles(const config::Store& store) {
    for (std::string_view key : {"host", "token", "token_command"}) {
        const auto origin = store.originOf(key);
        if (origin.kind == config::Store::Origin::Kind::environment)
            fatal(origin.variable + " cannot be used with --all-profiles: each profile is pinged with its own host and token",
                  ErrorKind::usage);
    }
}

// Pings every profile of the configuration file, each with its own host, token and
// certificate setting, and prints one result per profile; fails at the end when any failed.
// With the JSON error format, a result's error hides the tokens as the error object does.
void runPingAllProfiles() {
    auto& store = config::store();
    refuseEnvironmentOverProfiles(store);
    std::vector<std::string> names = store.profiles();
    if (names.empty())
        fatal(store.fileInUse() ? "No profiles in " + store.fileInUse()->string() : std::string("No config file found"),
              ErrorKind::notConfigured);
    json::Value::Array results;
    std::vector<std::string> failed;
    std::vector<Error> failures;
    for (const std::string& name : names) {
        store.selectProfile(name);
        json::Value::Object result;
        result.emplace("profile", json::Value(name));
        auto outcome = [&]() -> Result<records::pingOutput> {
            auto conn = api::loadConfig();
            // A failure keeps its kind and request: the run ends with their class.
            if (!conn) return std::unexpected(prefixed("Error loading config: ", std::move(conn.error())));
            auto out = ping(conn->url, conn->token);
            // The next profile's certificate setting needs a client of its own.
            api::closeClients();
            if (!out) return std::unexpected(prefixed("Error pinging server. ", std::move(out.error())));
            return out;
        }();
        if (outcome) {
            result.emplace("server", json::Value(outcome->Server));
            result.emplace("version", json::Value(outcome->Version));
        } else {
            const std::string& message = outcome.error().message;
            const bool jsonErrors = api::runOptions().errorFormat == api::ErrorFormat::json;
            result.emplace("error", json::Value(jsonErrors ? api::hideSecrets(message) : message));
            failed.push_back(name);
            failures.push_back(std::move(outcome.error()));
        }
        results.emplace_back(std::move(result));
    }
    auto text = valueOrFatal(json::JSONMarshalIndentNoEscape(json::Value(std::move(results)), "", "  "),
                             "Error constructing reply: ");
    writeStdout(text);
    // Under detailed exit codes: the class of the failures when they are alike (every profile
    // refusing its token: 401/403), else 1.
    if (!failed.empty()) fatal("Error pinging profiles: " + join(failed, ", "), api::commonFailure(failures));
}

struct PingOptions {
    bool allProfiles = false;
};

void runPing(const PingOptions& options, const cli::Args&) {
    if (options.allProfiles) return runPingAllProfiles();
    auto conn = valueOrFatal(api::loadConfig(), "Error loading config: ");
    auto out = valueOrFatal(ping(conn.url, conn.token), "Error pinging server. ");
    valueOrFatal(printPingOutput(out), "Error constructing reply: ");
}

}  // namespace

void registerPingCommand(cli::Command& root) {
    auto& ping = root.add("ping", "Test connection and authentication");
    ping.prints = json::prints<records::pingOutput>();
    ping.longHelp =
        "Test the connection to the Tarvello server and verify that your authentication token\n"
        "is still valid. If successful the command will return some basic information like the\n"
        "version of the server.";
    ping.flags().addBool("all-profiles", "", false, "Ping every profile of the configuration file");
    ping.bind("all-profiles", ping.handle(runPing).allProfiles);
}

}  // namespace zem::cmd
