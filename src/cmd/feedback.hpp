#pragma once
// The download leaf that the report-PDF and the three media feedback groups share.

#include <string>

#include "cli/command.hpp"

namespace zem::cmd {

// The values of a download leaf's flags.
struct DownloadOptions {
    std::string filepath;
};

// Adds `download [id]` to `group`: exactly one argument, the identifier, and --filepath; `run`
// is its handler.
void addDownloadCommand(cli::Command& group, std::string shortHelp, std::string longHelp,
                        void (*run)(const DownloadOptions&, const cli::Args&));

// Downloads `sourcePath` on the configured host into --filepath, or into `defaultTarget`
// when none is given; the content decides the extension that is appended.
void runMediaDownload(const DownloadOptions& options, const std::string& sourcePath, const std::string& defaultTarget);

}  // namespace zem::cmd
