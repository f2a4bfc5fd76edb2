#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/admin.hpp"

namespace zem::cmd {
namespace {

void runRoleLs(cli::Command&, const cli::Args&) {
    json::List<records::role> roles;
    api::getAndPrint("api/role", {}, roles);
}

}  // namespace

void registerRoleCommands(cli::Command& root) {
    cli::Command& role = root.at("role");
    auto& ls = role.add("ls", "List all roles", runRoleLs);
    ls.prints = json::prints<json::List<records::role>>();
    ls.aliases = {"list"};
}

}  // namespace zem::cmd
