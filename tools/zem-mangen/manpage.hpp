#pragma once
// Renders the manual page of one command of the tree, in roff with the man macros.

#include <string>

#include "cli/command.hpp"

namespace zem::mangen {

// Returns the page name of `cmd`: its command path joined by hyphens ("zem-order-ls").
std::string pageName(const cli::Command& cmd);

// Tells whether `cmd` gets a page: every command a user can call, not hidden ones and not
// `help`, which only shows what the pages already say.
bool documented(const cli::Command& cmd);

// Returns the page of `cmd`; `date` and `source` fill the page's header and footer.
std::string page(cli::Command& cmd, const std::string& date, const std::string& source);

}  // namespace zem::mangen
