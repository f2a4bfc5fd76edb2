#pragma once
// The root command and the program entry.

#include "cli/command.hpp"

namespace zem {

// Builds the whole command tree: the root, its top-level groups and every family's leaves.
std::unique_ptr<cli::Command> buildRootCommand();

// Builds the tree a command line needs: the root, every group and the root's own commands
// always, and the leaves of only the group the line names (none for a line of flags alone).
std::unique_ptr<cli::Command> buildRootCommand(const cli::Args& args);

// Runs the root command on the process arguments; returns the exit status.
int Execute(int argc, char** argv);

// The program entry behind `main`: runs `Execute` and ends the process with its status, after
// closing the connections and flushing the output, without the exit-time teardown of the
// libraries (sanitizer builds return the status and exit normally).
int main(int argc, char** argv);

}  // namespace zem
