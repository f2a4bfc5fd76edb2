#pragma once
// The root command and the program entry.

#include "cli/command.hpp"

namespace zem {

// Builds the whole command tree: the root, its top-level groups and every family's leaves.
std::unique_ptr<cli::Command> buildRootCommand();

// Runs the root command on the process arguments; returns the exit status.
int Execute(int argc, char** argv);

// The program entry behind `main`.
int main(int argc, char** argv);

}  // namespace zem
