#pragma once
// The connection test shared by `zem ping` and `zem login`.

#include "http/client.hpp"
#include "http/url.hpp"
#include "records/ping.hpp"
#include "util/error.hpp"

namespace zem::cmd {

// Requests api and api/version on `serverURL` with `token` (not the configured ones); returns
// the server address and version. An undecodable version reply ends the command.
Result<records::pingOutput> ping(const http::Url& serverURL, const std::string& token);

// Prints the test's result as `zem ping` and `zem login` do.
Result<void> printPingOutput(const records::pingOutput& out);

}  // namespace zem::cmd
