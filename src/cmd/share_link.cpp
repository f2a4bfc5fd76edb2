/*
 * Adds the instruction subcommand to the share-link command and runs it. Registration declares the
 * flags, attaches the handler and binds each flag to a field of the options object that handle
 * returns, so parsed values reach the handler. The handler then resolves the instruction ID, turns
 * the other options into query parameters and prints the link record the server answers with.
 */
#include <string>

#include "api/input.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/instruction.hpp"

namespace zem::cmd {
namespace {

struct ShareLinkInstructionOptions {
    std::int64_t instructionID = 0;
    std::string lang;
    bool useLatestVersion = true;
    std::string displayTarget;
};

void runShareLinkInstruction(const ShareLinkInstructionOptions& options, const cli::Args& args) {
    // Takes both the flag value and the positional arguments, which is why the command is
    // registered to accept up to one argument.
    auto id = api::getID(options.instructionID, args, "instruction-id");
    http::Values query = api::langQuery(options.lang);
    // Sent on every call, also when the flag is left at its default of true; with
    // --use-latest-version=false the query carries useLatestVersion=false.
    query["useLatestVersion"] = {options.useLatestVersion ? "true" : "false"};
    // Tarvello knows "cardView" and "firstStep"; anything else is left for the server to judge.
    if (!options.displayTarget.empty()) query["displayTarget"] = {options.displayTarget};
    records::shareLink link;
    api::getAndPrint("api/internal-shared-link/instruction/" + std::to_string(id), query, link);
}

}  // namespace

void registerShareLinkCommands(cli::Command& root) {
    cli::Command& shareLink = root.at("share-link");

    auto& instruction = shareLink.add("instruction", "Create a share link", {}, cli::maximumNArgs(1));
    instruction.prints = json::prints<records::shareLink>();
    instruction.longHelp = "Create a share Link for an instruction. You have to give an instruction-id, other flags are optional.";
    instruction.flags().addInt("instruction-id", "", 0, "The ID of the instruction");
    instruction.flags().addText("lang", "l", "", "Language which is used to open the instruction (example --lang=de)");
    instruction.flags().addBool("use-latest-version", "", true,
                                "Set if the most recent version of the instruction should be used. If "
                                "--use-latest-version=false is set the version as specified in instruction-id will be "
                                "used.");
    instruction.flags().addText("display-target", "", "",
                                "Select the instruction processing entry point: \"cardView\" launches process in card "
                                "view, \"firstStep\" launches process in first instruction step");
    // handle has to come before the bind calls, because it returns the options object whose fields
    // they tie to the flags.
    auto& options = instruction.handle(runShareLinkInstruction);
    instruction.bind("instruction-id", options.instructionID);
    instruction.bind("lang", options.lang);
    instruction.bind("use-latest-version", options.useLatestVersion);
    instruction.bind("display-target", options.displayTarget);
}

}  // namespace zem::cmd
