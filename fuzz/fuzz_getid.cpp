// getID on an arbitrary argument: an identifier in range, or the command's fatal message.
#include <cstdlib>
#include <string>

#include "api/input.hpp"
#include "cli/command.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    static zem::cli::Command cmd = [] {
        zem::cli::Command c;
        c.use = "get";
        c.flags().addInt("unit-id", "", 0, "The ID of the unit");
        return c;
    }();
    const std::string arg(reinterpret_cast<const char*>(data), size);
    try {
        (void)zem::api::getID(cmd, {arg}, "unit-id");
    } catch (const zem::Fatal& f) {
        if (f.message != "Cannot parse unit-id" && f.message != "No unit-id specified") std::abort();
    }
    return 0;
}
