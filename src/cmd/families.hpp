#pragma once
// The registration function of every command family; the table of top-level groups in root.cpp
// names each one with the groups it fills.

#include "cli/command.hpp"
#include "json/describe.hpp"

namespace zem::cmd {

void registerLoginCommand(cli::Command& root);
void registerPingCommand(cli::Command& root);
void registerApiCommand(cli::Command& root);
void registerConfigCommands(cli::Command& root);
// The output options (--fields, --jq, --raw, --ndjson) on the root, and the `formatting` help topic.
void registerOutputOptions(cli::Command& root);
// Adds the run flags (--timeout, --retry, --retry-max-time, --no-input) and reads them before
// the command runs.
void registerRunFlags(cli::Command& root);
// Adds --dry-run to every command below `cmd` (itself included) that declared it writes; runs
// once the tree is built.
void addDryRunFlags(cli::Command& cmd);
void registerSchemaCommand(cli::Command& root);
void registerGroupCommands(cli::Command& root);
void registerUserCommands(cli::Command& root);
void registerRoleCommands(cli::Command& root);
void registerUnitCommands(cli::Command& root);
void registerInstructionCommands(cli::Command& root);
void registerStepCommands(cli::Command& root);
void registerRowCommands(cli::Command& root);
void registerInteractionCommands(cli::Command& root);
void registerLpdfCommands(cli::Command& root);
void registerShareLinkCommands(cli::Command& root);
void registerTranslationCommands(cli::Command& root);
void registerClassifierCommands(cli::Command& root);
void registerClassifierEntryCommands(cli::Command& root);
void registerGMediaCommands(cli::Command& root);
void registerGPartCommands(cli::Command& root);
void registerProgressCommands(cli::Command& root);
void registerReportPdfCommands(cli::Command& root);
void registerFeedbackCommands(cli::Command& root);
void registerOrderCommands(cli::Command& root);
void registerOrderInstructionAssignmentCommands(cli::Command& root);
void registerTaskCommands(cli::Command& root);

}  // namespace zem::cmd
