#pragma once
// Runs a command line of the end-to-end case tables inside the test process: the same entry
// (`zem::Execute`), the same tree and handlers, with the session's transport replaced by a fake
// that answers from the case's stubs and judges statuses as the session does. Each case is
// checked as the end-to-end runner checks it: exact stdout, stderr, exit status and requests.

#include "cases.hpp"

namespace zem::testing {

// Runs `c` in-process in a fresh working folder and HOME (configured as the end-to-end sandbox
// is, with the host "http://zem.test", which stands for "{url}") and checks all of it.
void runInProcess(const e2e::Case& c);

}  // namespace zem::testing
