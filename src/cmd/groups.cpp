#include "cmd/groups.hpp"

#include <algorithm>

#include "api/input.hpp"
#include "api/pagination.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/admin.hpp"
#include "records/paging.hpp"

namespace zem::cmd {
namespace {

json::Value idList(const std::vector<std::int64_t>& ids) {
    json::Value::Array out;
    for (auto id : ids) out.emplace_back(id);
    return out;
}

bool allPositive(const std::vector<std::int64_t>& ids) {
    return std::all_of(ids.begin(), ids.end(), [](std::int64_t id) { return id >= 1; });
}

std::string groupPath(std::int32_t id) { return "api/groups/" + std::to_string(id); }

void runGroupLs(cli::Command& cmd, const cli::Args&) {
    api::runPaginatedList<records::paginatedGroup>(cmd, "api/groups", {}, api::Paging::forced);
}

void runGroupGet(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "group-id");
    records::group group;
    api::getAndPrint(groupPath(id), {}, group);
}

void runGroupUpdate(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "group-id");
    json::Value::Object body;
    if (auto description = cmd.getString("description"); !description.empty()) body["description"] = description;
    if (auto name = cmd.getString("name"); !name.empty()) body["name"] = name;
    api::requireConfig();
    auto resp = api::sendOrFail(api::call("PATCH", groupPath(id), api::encodeBody(json::Value(body))), "Error occurred while updating group information: ");
    records::group group;
    api::printReply(resp, group);
}

void runGroupArchive(cli::Command& cmd, const cli::Args&) {
    auto ids = cmd.getIntList("group-ids");
    archiveUnarchiveGroups(json::Value::Object{{"archiveGroupIds", idList(ids)}}, ids, "archived");
}

void runGroupUnarchive(cli::Command& cmd, const cli::Args&) {
    auto ids = cmd.getIntList("group-ids");
    archiveUnarchiveGroups(json::Value::Object{{"unarchiveGroupIds", idList(ids)}}, ids, "un-archived");
}

void runGroupAddUser(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "group-id");
    auto ids = cmd.getIntList("user-ids");
    addRemoveUsersGroup(json::Value::Object{{"attachUserIds", idList(ids)}}, id, ids, "add users to group");
}

void runGroupRemoveUser(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "group-id");
    auto ids = cmd.getIntList("user-ids");
    addRemoveUsersGroup(json::Value::Object{{"removeUserIds", idList(ids)}}, id, ids, "remove users from group");
}

void runGroupDelete(cli::Command& cmd, const cli::Args&) {
    json::Value body = json::Value::Object{{"groupIds", idList(cmd.getIntList("group-ids"))}};
    api::requireConfig();
    api::sendOrFail(api::call("DELETE", "api/groups/", api::encodeBody(body)), "Error occurred while deleting groups: ");
    logLine("Successfully deleted groups");
}

}  // namespace

void archiveUnarchiveGroups(const json::Value& jsonValues, const std::vector<std::int64_t>& groupIDs,
                            std::string_view typeName) {
    if (!allPositive(groupIDs)) fatal("Group IDs must be positive");
    api::requireConfig();
    const std::string type(typeName);
    api::sendOrFail(api::call("PATCH", "api/groups", api::encodeBody(jsonValues)), "Error occurred while " + type + " groups: ");
    logLine("Successfully " + type + " groups");
}

void addRemoveUsersGroup(const json::Value& jsonValues, std::int32_t id, const std::vector<std::int64_t>& userIDs,
                         std::string_view typeName) {
    if (!allPositive(userIDs)) fatal("User IDs must be positive");
    api::requireConfig();
    const std::string type(typeName);
    api::sendOrFail(api::call("POST", groupPath(id) + "/user", api::encodeBody(jsonValues)), "Error occurred while " + type + ": ");
    logLine("Successfully " + type);
}

void registerGroupCommands(cli::Command& root) {
    cli::Command& group = root.at("group");

    auto& ls = group.add("ls", "List all groups", runGroupLs, cli::noArgs());
    ls.prints = json::prints<json::List<records::group>>();
    api::addForcePaginationFlags(ls);

    auto& get = group.add("get [group-id]", "Get group by ID", runGroupGet, cli::maximumNArgs(1));
    get.prints = json::prints<records::group>();
    get.flags().addInt("group-id", "", 0, "The ID of the group");

    auto& update = group.add("update [group-id]",
                             "Updates the name or description of a group. Returns the updated group.", runGroupUpdate,
                             cli::maximumNArgs(1));
    update.prints = json::prints<records::group>();
    update.flags().addInt("group-id", "", 0, "The ID of the group");
    update.flags().addText("name", "", "", "Name of the group");
    update.flags().addText("description", "", "", "Description of the group");

    auto& archive = group.add("archive", "Archive groups", runGroupArchive);
    archive.prints = json::printsNothing();
    archive.flags().addIntList("group-ids", "", "Archive groups which belong to the specified group IDs");
    archive.markRequired("group-ids");

    auto& unarchive = group.add("unarchive", "Unarchive groups", runGroupUnarchive);
    unarchive.prints = json::printsNothing();
    unarchive.flags().addIntList("group-ids", "", "Unarchive groups which belong to the specified group IDs");
    unarchive.markRequired("group-ids");

    auto& add = group.add("add", "Add users to group", runGroupAddUser);
    add.prints = json::printsNothing();
    add.flags().addInt("group-id", "", 0, "The ID of the group (required)");
    add.flags().addIntList("user-ids", "", "Add users to group that belong to the specified user IDs");
    add.markRequired("user-ids");

    auto& remove = group.add("remove", "Remove users from group", runGroupRemoveUser);
    remove.prints = json::printsNothing();
    remove.flags().addInt("group-id", "", 0, "The ID of the group (required)");
    remove.flags().addIntList("user-ids", "", "Remove users from group which belong to the specified user IDs");
    remove.markRequired("user-ids");

    auto& del = group.add("delete", "Delete groups", runGroupDelete);
    del.prints = json::printsNothing();
    del.flags().addIntList("group-ids", "", "Delete groups with the specified group IDs");
    del.markRequired("group-ids");
}

}  // namespace zem::cmd
