#pragma once
// The command's session with Tarvello: the configured host and token, and the clients that
// every request of the command shares, so that a whole command (all pages of a listing, a
// multi-request flow) runs over one connection.

#include <chrono>
#include <string>
#include <string_view>

#include "http/client.hpp"
#include "http/request.hpp"
#include "http/url.hpp"
#include "util/error.hpp"

namespace zem::api {

// Time-out classes of the clients: the ordinary one, and the one of media creation uploads.
inline constexpr std::chrono::seconds kDefaultTimeout{60};
inline constexpr std::chrono::seconds kMediaCreateTimeout{600};

// Reads `host` and `token` from the configuration store anew on every call, so a host
// rewritten by a redirect applies to the next request.
Result<http::Connection> loadConfig();

// Stores `newHost` as the configured `host` and writes the configuration file in use;
// without a file it only logs a hint, so the command still succeeds.
Result<void> updateHostConfig(const std::string& newHost);

// Returns the settings of a client whose exchanges may take up to `timeout`: the request log
// under DEBUG=true, certificate checks off (and with them the log) when `insecure` is
// configured, and redirect rewrites stored through `updateHostConfig`.
http::ClientSettings clientSettings(std::chrono::milliseconds timeout);

// Returns the command's client for exchanges of up to `timeout`, created on first use and
// shared by every later request with the same time-out. Only the session transport sends
// through it; commands send with `api::send`.
http::Client& sessionClient(std::chrono::milliseconds timeout);

// Closes the command's clients and their connections; a later request makes a new client.
void closeClients();

// Returns `conn`'s base URL with `path` and the encoded `query` set.
http::Url requestURL(const http::Connection& conn, std::string_view path, const http::Values& query = {});

}  // namespace zem::api
