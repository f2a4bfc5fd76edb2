#pragma once
// The registration function of every command family; root.cpp calls them in one list.

#include "cli/command.hpp"

namespace zem::cmd {

void registerLoginCommand(cli::Command& root);
void registerPingCommand(cli::Command& root);
void registerGroupCommands(cli::Command& root);
void registerUserCommands(cli::Command& root);
void registerRoleCommands(cli::Command& root);
void registerUnitCommands(cli::Command& root);
void registerOrderCommands(cli::Command& root);
void registerOrderInstructionAssignmentCommands(cli::Command& root);
void registerTaskCommands(cli::Command& root);

}  // namespace zem::cmd
