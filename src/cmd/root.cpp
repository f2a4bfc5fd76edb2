#include "cmd/root.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "api/failure.hpp"
#include "api/run_options.hpp"
#include "api/session.hpp"
#include "cmd/families.hpp"
#include "config/store.hpp"
#include "util/error.hpp"
#include "util/progress.hpp"
#include "util/terminal.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEM_HAS_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZEM_HAS_ADDRESS_SANITIZER
#define ZEM_HAS_ADDRESS_SANITIZER 0
#endif

namespace zem {
namespace {

constexpr const char* kRootLong =
    "\n"
    "The zem tool interacts with the main Tarvello REST-API\n"
    "and can be used for scripting integrations with external services. It\n"
    "takes care of authenticating with the Tarvello API and wraps some of its\n"
    "functionality so it keeps stable even when the REST endpoints change.\n"
    "\n"
    "The configuration for the zem command is stored in a .zem.yml config file\n"
    "in the folder the command is run using this configuration file by default. You can provide a .zem.yml\n"
    "or .zem.json in your home dir to apply the same config system wide. All\n"
    "options can also be provided as a environment variable with the prefix ZEM.\n"
    "\n"
    "All results from cli commands are JSON formatted and printed to stdout. All errors\n"
    "and logging infos are printed to stderr.";

struct TopLevelGroup {
    const char* name;
    const char* alias;
    const char* shortHelp;
    // Adds the leaves of this group (and of the other groups the same family fills).
    void (*registerFamily)(cli::Command& root);
};

// The command groups directly under the root; each family adds its leaves to its group. The
// whole tree is every family of this table, so a family is registered by naming it here.
// clang-format off
constexpr TopLevelGroup kGroups[] = {
    {"classifier",                   "class",   "Interact with classifiers", cmd::registerClassifierCommands},
    {"classifier-entry",             "class-e", "Interact with classifier entries", cmd::registerClassifierEntryCommands},
    {"classifier-filter",            "",        "Interact with classifier filters", cmd::registerClassifierCommands},
    {"config",                       "",        "Show the configuration in use", cmd::registerConfigCommands},
    {"gimage",                       "",        "Interact with global images", cmd::registerGMediaCommands},
    {"gpart",                        "",        "Interact with global parts", cmd::registerGPartCommands},
    {"gpdf",                         "",        "Interact with global pdfs", cmd::registerGMediaCommands},
    {"group",                        "",        "Interact with groups", cmd::registerGroupCommands},
    {"gvideo",                       "",        "Interact with global videos", cmd::registerGMediaCommands},
    {"image-feedback",               "",        "The image-feedback command allows to interact with image feedbacks", cmd::registerFeedbackCommands},
    {"instruction",                  "instr",   "Interact with instructions", cmd::registerInstructionCommands},
    {"interaction",                  "",        "Interact with interactions", cmd::registerInteractionCommands},
    {"interaction-tag",              "",        "Interact with interaction tags", cmd::registerInteractionCommands},
    {"interaction-value",            "",        "Interact with interaction values", cmd::registerInteractionCommands},
    {"lpdf",                         "",        "Interact with local pdfs", cmd::registerLpdfCommands},
    {"order",                        "",        "Interact with orders", cmd::registerOrderCommands},
    {"order-instruction-assignment", "",        "Interact with order instruction assignments", cmd::registerOrderInstructionAssignmentCommands},
    {"pdf-feedback",                 "",        "Interact with PDF feedbacks", cmd::registerFeedbackCommands},
    {"progress",                     "",        "Interact with progresses", cmd::registerProgressCommands},
    {"report-pdf",                   "",        "Interact with report-pdfs", cmd::registerReportPdfCommands},
    {"role",                         "",        "Interact with roles", cmd::registerRoleCommands},
    {"row",                          "",        "The row command allows to interact with rows.", cmd::registerRowCommands},
    {"share-link",                   "",        "Interact with internal share links", cmd::registerShareLinkCommands},
    {"step",                         "",        "The step command allows to interact with steps", cmd::registerStepCommands},
    {"task",                         "",        "Interact with tasks", cmd::registerTaskCommands},
    {"translation",                  "",        "Useful methods for integrating external translations", cmd::registerTranslationCommands},
    {"unit",                         "",        "The unit command allows to interact with units", cmd::registerUnitCommands},
    {"user",                         "",        "Interact with users", cmd::registerUserCommands},
    {"video-feedback",               "",        "Interact with video feedbacks", cmd::registerFeedbackCommands},
};
// clang-format on

// The families of leaves a command line can reach.
struct Reach {
    bool all = true;
    // Without `all`: the one family to build, or none for a line of flags only (--version,
    // --help), which stays at the root.
    const TopLevelGroup* group = nullptr;
};

// A line whose first word (after `help` or `__complete`, and after the root's `--config`
// with its value) names a top-level group reaches nothing outside that group, except a
// completion request whose last word is that one (it may be the start of a longer name). A
// line of flags alone, also after the root's `--config` with its value, stays at the root. Any
// other line, such as one with another flag before the command, gets the whole tree.
Reach reachOf(const cli::Args& args) {
    auto flagsOnlyFrom = [&](std::size_t from) {
        return std::all_of(args.begin() + static_cast<std::ptrdiff_t>(from), args.end(),
                           [](const std::string& a) { return a.starts_with('-'); });
    };
    if (flagsOnlyFrom(0)) return {false, nullptr};
    std::size_t at = 0;
    // Steps over `--config=<file>` and `--config <file>`; false when the value is missing or
    // looks like a flag, which the parser has to judge with the whole tree.
    auto skipConfig = [&] {
        while (at < args.size() && args[at].starts_with("--config")) {
            if (args[at].starts_with("--config=")) {
                at += 1;
            } else if (args[at] == "--config" && at + 1 < args.size() && !args[at + 1].starts_with('-')) {
                at += 2;
            } else {
                return false;
            }
        }
        return true;
    };
    if (!skipConfig()) return {};
    if (flagsOnlyFrom(at)) return {false, nullptr};
    bool completing = false;
    if (at < args.size() && (args[at] == "help" || args[at] == "__complete")) {
        completing = args[at] == "__complete";
        ++at;
        if (!skipConfig()) return {};
    }
    if (at >= args.size() || (completing && at + 1 >= args.size())) return {};
    for (const auto& g : kGroups) {
        if (args[at] == g.name || (*g.alias && args[at] == g.alias)) return {false, &g};
    }
    return {};
}

std::unique_ptr<cli::Command> buildTree(Reach reach) {
    auto root = std::make_unique<cli::Command>();
    root->use = "zem";
    root->shortHelp = "Command Line Interface for Tarvello";
    root->longHelp = kRootLong;
    root->version = ZEM_VERSION;
    const cli::Flag* configFile =
        &root->persistentFlags().addText("config", "", "", "Config file (default is ./.zem.yaml)");
    root->markFilename("config");
    const cli::Flag* profile = &root->persistentFlags().addText(
        "profile", "", "", "Profile of the config file to use (default from ZEM_PROFILE)");
    const cli::Flag* noProgress = &root->persistentFlags().addBool(
        "no-progress", "", false, "Show no progress line for long work (shown only when stderr is a terminal)");
    root->addInitializer([configFile, profile, noProgress](cli::Command& cmd) {
        // In the JSON error format every line on stderr is a JSON object: no progress line.
        progress::configure(!noProgress->boolValue && api::runOptions().errorFormat == api::ErrorFormat::text);
        if (auto r = config::initConfig(configFile->textValue, profile->textValue); !r)
            fatal(r.error().message, ErrorKind::notConfigured);
        // Login may create the profile; every other command needs it to exist.
        if (cmd.name() != "login")
            if (auto found = config::store().checkProfile(); !found) fatal(found.error().message, ErrorKind::notConfigured);
    });

    for (const auto& g : kGroups) {
        auto& group = root->add(g.name, g.shortHelp);
        if (*g.alias) group.aliases.push_back(g.alias);
    }

    cmd::registerRunFlags(*root);
    cmd::registerOutputOptions(*root);
    cmd::registerLoginCommand(*root);
    cmd::registerPingCommand(*root);
    cmd::registerApiCommand(*root);
    cmd::registerSchemaCommand(*root);
    if (!reach.all) {
        if (reach.group) reach.group->registerFamily(*root);
    } else {
        // Every family once, in the order of its first group: a family filling several groups
        // appears in several rows.
        for (std::size_t i = 0; i < std::size(kGroups); ++i) {
            const auto family = kGroups[i].registerFamily;
            const auto first = std::find_if(std::begin(kGroups), std::end(kGroups),
                                            [&](const TopLevelGroup& g) { return g.registerFamily == family; });
            if (first == &kGroups[i]) family(*root);
        }
    }

    cmd::addDryRunFlags(*root);
    cli::addFrameworkCommands(*root);
    return root;
}

}  // namespace

std::unique_ptr<cli::Command> buildRootCommand() { return buildTree(Reach{}); }

std::unique_ptr<cli::Command> buildRootCommand(const cli::Args& args) { return buildTree(reachOf(args)); }

namespace {

// Writes the fatal line. Its text may hold what a server sent; on a terminal, control
// characters in it are shown as escapes instead of acting on the terminal.
void logFatalLine(std::string_view message) {
    static const bool kTerminal = isatty(STDERR_FILENO) == 1;
    logFinalLine(kTerminal ? showControls(message) : std::string(message));
}

// A standard descriptor the caller closed would be handed to the next file or socket the
// process opens (the configuration file, libcurl's connection), and the result or the log
// written into it. Each one is held open on /dev/null for reading only, so that nothing takes
// it and a write to it still fails (a result that cannot be written is reported).
void occupyClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", O_RDONLY);  // the lowest free descriptor: `fd`
        if (opened > STDERR_FILENO) close(opened);
    }
}

// Writes how the run ends for the fatal `message` (the line, or the error object the run asked
// for) and returns the exit status.
int endWithFailure(std::string_view message, const Error& cause = {}) {
    const auto report = api::failureReport(message, cause);
    logFatalLine(report.line);
    return report.status;
}

}  // namespace

int Execute(int argc, char** argv) {
    try {
        cli::Args args(argv + 1, argv + argc);
        // Read before parsing, so that a line the framework refuses ends the way it asked; the
        // error object then stands alone on stderr, without the usage.
        const bool errorObject = api::scanFailureOptions(args);
        auto root = buildRootCommand(args);
        root->writeErrors = !errorObject;
        if (auto error = cli::execute(*root, args)) fatal(*error, ErrorKind::usage);
    } catch (const Fatal& f) {
        return endWithFailure(f.message, f.cause);
    } catch (const std::bad_alloc&) {
        return endWithFailure("Error: out of memory");
    } catch (const std::exception& e) {
        return endWithFailure(std::string("Error: ") + e.what());
    }
    // A result that did not reach standard output (a full disk, a closed file) is a failure,
    // not a success with nothing printed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        Error cause;
        cause.kind = ErrorKind::localFile;
        return endWithFailure(std::string("Error writing output: ") + std::strerror(error != 0 ? error : EIO), cause);
    }
    // Work done only in part ends normally, unless the run asked for detailed exit codes.
    if (const auto partial = api::partialSuccessReport()) {
        if (!partial->line.empty()) logFatalLine(partial->line);
        return partial->status;
    }
    return 0;
}

int main(int argc, char** argv) {
    occupyClosedStandardDescriptors();
    // A file-size limit (ulimit -f) then fails the write that crosses it, which ends in one
    // error line, instead of killing the process with a core dump.
    std::signal(SIGXFSZ, SIG_IGN);
    const int status = Execute(argc, argv);
#if defined(__SANITIZE_ADDRESS__) || ZEM_HAS_ADDRESS_SANITIZER
    // The leak check runs at exit.
    return status;
#else
    // The teardown that exit would run next (the TLS library's tables, the shared libraries'
    // finalisers, static destructors) only frees memory the system takes back anyway, and
    // costs a twentieth of a short command's instructions. What has an effect outside the
    // process still happens: connections are closed and buffered output is written.
    api::closeClients();
    std::fflush(nullptr);
    std::_Exit(status);
#endif
}

}  // namespace zem
