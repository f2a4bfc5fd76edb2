#pragma once
// The connection test shared by `zem ping` and `zem login`.

#include "http/client.hpp"
#include "http/url.hpp"
#include "records/ping.hpp"
#include "util/error.hpp"

namespace zem::cmd {

// Requests api and api/version on `serverURL` with one 60-second client; returns the
// server address and version. An undecodable version reply ends the command.
Result<records::pingOutput> ping(http::Url serverURL, const std::string& token);
// The same test on a client of the caller's.
Result<records::pingOutput> ping(http::Client& client, http::Url serverURL, const std::string& token);

// Encodes the test's result as `zem ping` and `zem login` print it.
Result<std::string> encodePingOutput(const records::pingOutput& out);

}  // namespace zem::cmd
