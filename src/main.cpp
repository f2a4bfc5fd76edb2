/*
 * Passes the command line to zem::main and returns its result.
 */
#include "cmd/root.hpp"

int main(int argc, char** argv) { return zem::main(argc, argv); }
