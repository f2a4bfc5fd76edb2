#include "cmd/root.hpp"

#include <cstdio>
#include <string>

#include "cmd/families.hpp"
#include "config/store.hpp"
#include "util/error.hpp"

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
};

// The command groups directly under the root; each family adds its leaves to its group.
// clang-format off
constexpr TopLevelGroup kGroups[] = {
    {"classifier",                   "class",   "Interact with classifiers"},
    {"classifier-entry",             "class-e", "Interact with classifier entries"},
    {"classifier-filter",            "",        "Interact with classifier filters"},
    {"gimage",                       "",        "Interact with global images"},
    {"gpart",                        "",        "Interact with global parts"},
    {"gpdf",                         "",        "Interact with global pdfs"},
    {"group",                        "",        "Interact with groups"},
    {"gvideo",                       "",        "Interact with global videos"},
    {"image-feedback",               "",        "The image-feedback command allows to interact with image feedbacks"},
    {"instruction",                  "instr",   "Interact with instructions"},
    {"interaction",                  "",        "Interact with interactions"},
    {"interaction-tag",              "",        "Interact with interaction tags"},
    {"interaction-value",            "",        "Interact with interaction values"},
    {"lpdf",                         "",        "Interact with local pdfs"},
    {"order",                        "",        "Interact with orders"},
    {"order-instruction-assignment", "",        "Interact with order instruction assignments"},
    {"pdf-feedback",                 "",        "Interact with PDF feedbacks"},
    {"progress",                     "",        "Interact with progresses"},
    {"report-pdf",                   "",        "Interact with report-pdfs"},
    {"role",                         "",        "Interact with roles"},
    {"row",                          "",        "The row command allows to interact with rows."},
    {"share-link",                   "",        "Interact with internal share links"},
    {"step",                         "",        "The step command allows to interact with steps"},
    {"task",                         "",        "Interact with tasks"},
    {"translation",                  "",        "Useful methods for integrating external translations"},
    {"unit",                         "",        "The unit command allows to interact with units"},
    {"user",                         "",        "Interact with users"},
    {"video-feedback",               "",        "Interact with video feedbacks"},
};
// clang-format on

}  // namespace

std::unique_ptr<cli::Command> buildRootCommand() {
    auto root = std::make_unique<cli::Command>();
    root->use = "zem";
    root->shortHelp = "Command Line Interface for Tarvello";
    root->longHelp = kRootLong;
    root->version = ZEM_VERSION;
    root->persistentFlags().addText("config", "", "", "Config file (default is ./.zem.yaml)");
    root->addInitializer([](cli::Command& cmd) {
        if (auto r = config::initConfig(cmd.getString("config")); !r) fatal(r.error().message);
    });

    for (const auto& g : kGroups) {
        auto& group = root->add(g.name, g.shortHelp);
        if (*g.alias) group.aliases.push_back(g.alias);
    }

    cmd::registerLoginCommand(*root);
    cmd::registerPingCommand(*root);
    cmd::registerGroupCommands(*root);
    cmd::registerUserCommands(*root);
    cmd::registerRoleCommands(*root);
    cmd::registerUnitCommands(*root);
    cmd::registerInstructionCommands(*root);
    cmd::registerStepCommands(*root);
    cmd::registerRowCommands(*root);
    cmd::registerInteractionCommands(*root);
    cmd::registerLpdfCommands(*root);
    cmd::registerShareLinkCommands(*root);
    cmd::registerTranslationCommands(*root);
    cmd::registerClassifierCommands(*root);
    cmd::registerClassifierEntryCommands(*root);
    cmd::registerGMediaCommands(*root);
    cmd::registerGPartCommands(*root);
    cmd::registerProgressCommands(*root);
    cmd::registerReportPdfCommands(*root);
    cmd::registerFeedbackCommands(*root);
    cmd::registerOrderCommands(*root);
    cmd::registerOrderInstructionAssignmentCommands(*root);
    cmd::registerTaskCommands(*root);

    cli::addFrameworkCommands(*root);
    return root;
}

int Execute(int argc, char** argv) {
    auto root = buildRootCommand();
    cli::Args args(argv + 1, argv + argc);
    try {
        if (auto error = cli::execute(*root, args)) fatal(*error);
    } catch (const Fatal& f) {
        logLine(f.message);
        return 1;
    }
    std::fflush(stdout);
    return 0;
}

int main(int argc, char** argv) { return Execute(argc, argv); }

}  // namespace zem
