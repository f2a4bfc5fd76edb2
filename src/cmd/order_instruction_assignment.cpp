// The order-instruction-assignment group: taking one instruction off an order.

#include <string>

#include "api/input.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"

namespace zem::cmd {
namespace {

// Deletes one order instruction assignment by ID and logs the ID it removed. The registration
// binds the flag to the options that the handler reads, and the ID may also come as the first
// argument.
struct AssignmentDeleteOptions {
    std::int64_t assignmentID = 0;
};

void runOrderInstructionAssignmentDelete(const AssignmentDeleteOptions& options, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(options.assignmentID, args, "order-instruction-assignment-id");
    api::sendOrFail(api::call("DELETE", "api/order-instruction-assignment/" + std::to_string(id)),
                    "Error deleting order instruction assignment: ");
    // Reached only after sendOrFail has accepted the reply, so the line is not written for a
    // failed delete.
    logLine("Deleted order instruction assignment with id: " + std::to_string(id));
}

}  // namespace

void registerOrderInstructionAssignmentCommands(cli::Command& root) {
    // Looks the group up instead of adding it, so the group must already be on root when this
    // runs.
    cli::Command& group = root.at("order-instruction-assignment");

    auto& del = group.add("delete [order-instruction-assignment-id]", "Delete order instruction assignment",
                          {}, cli::maximumNArgs(1));
    del.writes = true;
    del.prints = json::printsNothing();
    del.longHelp =
        "Remove an instruction from an order by deleting the order instruction assignment. This is only possible\n"
        "while the order has not been started.";
    del.flags().addInt("order-instruction-assignment-id", "", 0, "The ID of the order instruction assignment");
    del.bind("order-instruction-assignment-id", del.handle(runOrderInstructionAssignmentDelete).assignmentID);
}

}  // namespace zem::cmd
