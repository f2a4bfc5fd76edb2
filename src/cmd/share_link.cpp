#include <string>

#include "api/input.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/instruction.hpp"

namespace zem::cmd {
namespace {

void runShareLinkInstruction(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "instruction-id");
    http::Values query = api::langQuery(cmd);
    query["useLatestVersion"] = {cmd.getBool("use-latest-version") ? "true" : "false"};
    // Tarvello knows "cardView" and "firstStep"; anything else is left for the server to judge.
    if (auto target = cmd.getString("display-target"); !target.empty()) query["displayTarget"] = {target};
    records::shareLink link;
    api::getAndPrint("api/internal-shared-link/instruction/" + std::to_string(id), query, link);
}

}  // namespace

void registerShareLinkCommands(cli::Command& root) {
    cli::Command& shareLink = root.at("share-link");

    auto& instruction = shareLink.add("instruction", "Create a share link", runShareLinkInstruction, cli::maximumNArgs(1));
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
}

}  // namespace zem::cmd
