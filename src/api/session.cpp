/*
 * Turns the configuration store and the run options into what a request needs: a checked
 * connection, client settings and a client kept in a map by its time-out. The settings carry a
 * callback that writes a rewritten host to the store, where the next `loadConfig` reads it.
 * Clients live until `closeClients` empties the map.
 */
#include "api/session.hpp"

#include <cstdlib>
#include <map>
#include <memory>

#include "api/failure.hpp"
#include "api/run_options.hpp"
#include "config/store.hpp"

namespace zem::api {

Result<http::Connection> loadConfig() {
    auto& store = config::store();
    std::string host = store.getString("host");
    constexpr std::string_view kNotConfigured =
        "Not configured. Provide a host and a token or configure zem with `zem login`";
    if (host.empty()) return fail(std::string(kNotConfigured), ErrorKind::notConfigured);
    auto token = store.token();
    if (!token) {
        // The store's message is kept but its kind is replaced, so a failed token read counts as a
        // missing configuration too.
        Error error = std::move(token.error());
        error.kind = ErrorKind::notConfigured;
        return std::unexpected(std::move(error));
    }
    if (token->empty()) return fail(std::string(kNotConfigured), ErrorKind::notConfigured);
    // Done before the host is parsed, so the token is registered even when that step fails.
    rememberSecret(*token);
    auto url = http::parseURL(host);
    if (!url) return fail("Error parsing Tarvello host: " + url.error().message, ErrorKind::notConfigured);
    return http::Connection{std::move(*url), std::move(*token)};
}

Result<void> updateHostConfig(const std::string& newHost) {
    auto& store = config::store();
    store.set("host", newHost);
    auto written = store.write();
    if (written) return {};
    // Only a missing file is forgiven; any other write error goes back to the caller.
    if (written.error().kind == ErrorKind::notFound) {
        logLine("No config file found. Please update your config with new URL to avoid future redirects");
        return {};
    }
    return written;
}

http::ClientSettings clientSettings(std::chrono::milliseconds timeout) {
    http::ClientSettings settings;
    // --timeout (or ZEM_TIMEOUT) replaces the budget of every time-out class for the run.
    settings.timeout = runOptions().timeout.value_or(timeout);
    const char* debug = std::getenv("DEBUG");
    if (debug != nullptr && std::string_view(debug) == "true") settings.log = http::RequestLog::on;
    // Comes after the DEBUG check so that it wins: with both set, the log stays off.
    if (config::store().getBool("insecure")) {
        settings.insecure = http::Insecure::yes;
        settings.log = http::RequestLog::off;
    }
    settings.onHostRewrite = updateHostConfig;
    return settings;
}

namespace {

// One process runs one command, so the process's clients are the command's session.
std::map<std::chrono::milliseconds, std::unique_ptr<http::Client>>& sessionClients() {
    static std::map<std::chrono::milliseconds, std::unique_ptr<http::Client>> clients;
    return clients;
}

}  // namespace

http::Client& sessionClient(std::chrono::milliseconds timeout) {
    // A new key gets a null pointer, filled below. The key is the time-out asked for, not the
    // --timeout override, so the 60 s and 600 s classes keep separate clients even when both run
    // with the same budget.
    auto& client = sessionClients()[timeout];
    if (!client) client = std::make_unique<http::Client>(clientSettings(timeout));
    return *client;
}

// Destroys the clients, so references returned by `sessionClient` must not be used afterwards.
void closeClients() { sessionClients().clear(); }

http::Url requestURL(const http::Connection& conn, std::string_view path, const http::Values& query) {
    // Works on a copy; a path or query in the configured host is replaced, not extended.
    http::Url url = conn.url;
    url.path = std::string(path);
    url.rawQuery = http::encodeQuery(query);
    return url;
}

}  // namespace zem::api
