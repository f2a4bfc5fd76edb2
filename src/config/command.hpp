#pragma once
// Running the command a configuration names to print the token (token_command).

#include <chrono>
#include <string>

#include "util/error.hpp"

namespace zem::config {

// Runs `command` with /bin/sh -c, standard input and standard error on /dev/null, and returns
// what it prints on standard output, trimmed. Fails, naming token_command but never quoting
// its output, when it cannot start, exits other than 0, is ended by a signal, prints nothing
// or more than 1 MiB, or runs past `limit` (it is then stopped with all it started).
Result<std::string> runTokenCommand(const std::string& command, std::chrono::milliseconds limit);

}  // namespace zem::config
