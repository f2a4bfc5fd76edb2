/*
 * Adds the `ls` leaf to the `role` group, which must already be under the root, and answers it
 * with one GET.
 */
#include "api/fetch.hpp"
#include "api/leaf.hpp"
#include "cmd/families.hpp"
#include "records/admin.hpp"

namespace zem::cmd {
namespace {

Result<json::List<records::role>> runRoleLs(api::Env& env) {
    return api::fetch<json::List<records::role>>(env, api::get("api/role"));
}

}  // namespace

void registerRoleCommands(cli::Command& root) {
    cli::Command& role = root.at("role");
    api::leaf(role, "ls", "List all roles", runRoleLs, {.aliases = {"list"}});
}

}  // namespace zem::cmd
