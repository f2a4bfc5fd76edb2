#pragma once
// The progress family spans two files; progress.cpp registers the group and calls this.

#include "cli/command.hpp"

namespace zem::cmd {

// Adds `download-csv` and `generate-report-pdf` to the `progress` group.
void registerProgressReportCommands(cli::Command& progress);

}  // namespace zem::cmd
