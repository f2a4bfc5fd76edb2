#pragma once
// Renders the manual page of one command of the tree, in roff with the man macros.

#include <string>
#include <utility>
#include <vector>

#include "cli/command.hpp"

namespace zem::mangen {

// Returns the page name of `cmd`: its command path joined by hyphens ("zem-order-ls").
std::string pageName(const cli::Command& cmd);

// Tells whether `cmd` gets a page: every command a user can call, not hidden ones and not
// `help`, which only shows what the pages already say.
bool documented(const cli::Command& cmd);

// A section a page has beyond what the command tree says (the root page's ENVIRONMENT, FILES,
// ...): an opening text, then entries of a term and its description. Texts are laid out as help
// texts are: blank lines separate paragraphs, indented lines keep their layout.
struct Section {
    std::string title;
    std::string text;
    std::vector<std::pair<std::string, std::string>> entries;
};

// Returns the page of `cmd`; `date` and `source` fill the page's header and footer; `extra`
// sections follow the options, before SEE ALSO.
std::string page(cli::Command& cmd, const std::string& date, const std::string& source,
                 const std::vector<Section>& extra = {});

}  // namespace zem::mangen
