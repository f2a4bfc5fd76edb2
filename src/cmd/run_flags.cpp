// The flags of unattended runs (--timeout), listed under "Run Flags:" on every command that
// sends requests, and read once before the command runs.

#include <cstdlib>
#include <string>

#include "api/run_options.hpp"
#include "cli/command.hpp"
#include "cmd/families.hpp"
#include "util/duration.hpp"
#include "util/error.hpp"
#include "util/strings.hpp"

namespace zem::cmd {
namespace {

constexpr const char* kHeading = "Run";

// Returns the variable's value; unset and empty are alike.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// Reads a duration given in the environment variable `name`, refused with a line naming it.
std::optional<std::chrono::milliseconds> durationFromEnvironment(const char* name) {
    const auto text = environment(name);
    if (!text) return std::nullopt;
    auto duration = parseDuration(*text);
    if (!duration) fatal("invalid " + std::string(name) + " " + quote(*text) + ": " + duration.error().message);
    return *duration;
}

Result<void> checkDuration(std::string_view text) {
    if (auto duration = parseDuration(text); !duration) return std::unexpected(duration.error());
    return {};
}

}  // namespace

void registerRunFlags(cli::Command& root) {
    auto& flags = root.persistentFlags();
    cli::Flag* timeout = &flags.addText(
        "timeout", "", "",
        "Time limit of each request, such as 30s, 2m or 1h, instead of 60s (600s for media uploads); "
        "default from ZEM_TIMEOUT");
    timeout->check = checkDuration;
    timeout->heading = kHeading;

    root.addPreflight([=](cli::Command& cmd) {
        // The framework's own commands (help, completion) send nothing and ignore the run's settings.
        if (cmd.prints && cmd.prints->kind == cli::PrintsKind::text) return false;
        auto& options = api::runOptions();
        if (timeout->changed) options.timeout = *parseDuration(timeout->textValue);
        else options.timeout = durationFromEnvironment("ZEM_TIMEOUT");
        return false;
    });
}

}  // namespace zem::cmd
