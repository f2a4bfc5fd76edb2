#pragma once
// The download leaf that the report-PDF and the three media feedback groups share.

#include <string>

#include "cli/command.hpp"

namespace zem::cmd {

// Adds `download [id]` to `group`: exactly one argument, the identifier, and --filepath.
void addDownloadCommand(cli::Command& group, std::string shortHelp, std::string longHelp, cli::Handler run);

// Downloads `sourcePath` on the configured host into --filepath, or into `defaultTarget`
// when none is given; the content decides the extension that is appended.
void runMediaDownload(const cli::Command& cmd, const std::string& sourcePath, const std::string& defaultTarget);

}  // namespace zem::cmd
