// getID on an arbitrary argument: an identifier in range, or the command's fatal message.
#include <cstdlib>
#include <string>

#include "api/input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string arg(reinterpret_cast<const char*>(data), size);
    try {
        // No --unit-id given: the identifier comes from the argument.
        (void)zem::api::getID(0, {arg}, "unit-id");
    } catch (const zem::Fatal& f) {
        if (f.message != "Cannot parse unit-id" && f.message != "No unit-id specified") std::abort();
    }
    return 0;
}
