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

struct GroupLsOptions {
    api::PagingOptions paging;
};

struct GroupGetOptions {
    std::int64_t groupID = 0;
};

struct GroupUpdateOptions {
    std::int64_t groupID = 0;
    std::string name;
    std::string description;
};

struct GroupIDsOptions {
    std::vector<std::int64_t> groupIDs;
};

struct GroupUsersOptions {
    std::int64_t groupID = 0;
    std::vector<std::int64_t> userIDs;
};

void runGroupLs(const GroupLsOptions& options, const cli::Args&) {
    api::runPaginatedList<records::paginatedGroup>(options.paging, "api/groups", {}, api::Paging::forced);
}

void runGroupGet(const GroupGetOptions& options, const cli::Args& args) {
    auto id = api::getID(options.groupID, args, "group-id");
    records::group group;
    api::getAndPrint(groupPath(id), {}, group);
}

void runGroupUpdate(const GroupUpdateOptions& options, const cli::Args& args) {
    auto id = api::getID(options.groupID, args, "group-id");
    json::Value::Object body;
    if (!options.description.empty()) body["description"] = options.description;
    if (!options.name.empty()) body["name"] = options.name;
    api::requireConfig();
    auto resp = api::sendOrFail(api::call("PATCH", groupPath(id), api::encodeBody(json::Value(body))),
                                "Error occurred while updating group information: ");
    records::group group;
    api::printReply(resp, group);
}

void runGroupArchive(const GroupIDsOptions& options, const cli::Args&) {
    const auto& ids = options.groupIDs;
    archiveUnarchiveGroups(json::Value::Object{{"archiveGroupIds", idList(ids)}}, ids, "archived");
}

void runGroupUnarchive(const GroupIDsOptions& options, const cli::Args&) {
    const auto& ids = options.groupIDs;
    archiveUnarchiveGroups(json::Value::Object{{"unarchiveGroupIds", idList(ids)}}, ids, "un-archived");
}

void runGroupAddUser(const GroupUsersOptions& options, const cli::Args& args) {
    auto id = api::getID(options.groupID, args, "group-id");
    const auto& ids = options.userIDs;
    addRemoveUsersGroup(json::Value::Object{{"attachUserIds", idList(ids)}}, id, ids, "add users to group");
}

void runGroupRemoveUser(const GroupUsersOptions& options, const cli::Args& args) {
    auto id = api::getID(options.groupID, args, "group-id");
    const auto& ids = options.userIDs;
    addRemoveUsersGroup(json::Value::Object{{"removeUserIds", idList(ids)}}, id, ids, "remove users from group");
}

void runGroupDelete(const GroupIDsOptions& options, const cli::Args&) {
    json::Value body = json::Value::Object{{"groupIds", idList(options.groupIDs)}};
    api::requireConfig();
    api::sendOrFail(api::call("DELETE", "api/groups/", api::encodeBody(body)), "Error occurred while deleting groups: ");
    logLine("Successfully deleted groups");
}

}  // namespace

void archiveUnarchiveGroups(const json::Value& jsonValues, const std::vector<std::int64_t>& groupIDs,
                            std::string_view typeName) {
    if (!allPositive(groupIDs)) fatal("Group IDs must be positive", ErrorKind::usage);
    api::requireConfig();
    const std::string type(typeName);
    api::sendOrFail(api::call("PATCH", "api/groups", api::encodeBody(jsonValues)), "Error occurred while " + type + " groups: ");
    logLine("Successfully " + type + " groups");
}

void addRemoveUsersGroup(const json::Value& jsonValues, std::int32_t id, const std::vector<std::int64_t>& userIDs,
                         std::string_view typeName) {
    if (!allPositive(userIDs)) fatal("User IDs must be positive", ErrorKind::usage);
    api::requireConfig();
    const std::string type(typeName);
    api::sendOrFail(api::call("POST", groupPath(id) + "/user", api::encodeBody(jsonValues)), "Error occurred while " + type + ": ");
    logLine("Successfully " + type);
}

void registerGroupCommands(cli::Command& root) {
    cli::Command& group = root.at("group");

    auto& ls = group.add("ls", "List all groups", {}, cli::noArgs());
    ls.prints = json::prints<json::List<records::group>>();
    api::addForcePaginationFlags(ls, ls.handle(runGroupLs).paging);

    auto& get = group.add("get [group-id]", "Get group by ID", {}, cli::maximumNArgs(1));
    get.prints = json::prints<records::group>();
    get.flags().addInt("group-id", "", 0, "The ID of the group");
    get.bind("group-id", get.handle(runGroupGet).groupID);

    auto& update = group.add("update [group-id]",
                             "Updates the name or description of a group. Returns the updated group.", {},
                             cli::maximumNArgs(1));
    update.writes = true;
    update.prints = json::prints<records::group>();
    update.flags().addInt("group-id", "", 0, "The ID of the group");
    update.flags().addText("name", "", "", "Name of the group");
    update.flags().addText("description", "", "", "Description of the group");
    auto& updateOptions = update.handle(runGroupUpdate);
    update.bind("group-id", updateOptions.groupID);
    update.bind("name", updateOptions.name);
    update.bind("description", updateOptions.description);

    auto& archive = group.add("archive", "Archive groups");
    archive.writes = true;
    archive.prints = json::printsNothing();
    archive.flags().addIntList("group-ids", "", "Archive groups which belong to the specified group IDs");
    archive.markRequired("group-ids");
    archive.bind("group-ids", archive.handle(runGroupArchive).groupIDs);

    auto& unarchive = group.add("unarchive", "Unarchive groups");
    unarchive.writes = true;
    unarchive.prints = json::printsNothing();
    unarchive.flags().addIntList("group-ids", "", "Unarchive groups which belong to the specified group IDs");
    unarchive.markRequired("group-ids");
    unarchive.bind("group-ids", unarchive.handle(runGroupUnarchive).groupIDs);

    auto& add = group.add("add", "Add users to group");
    add.writes = true;
    add.prints = json::printsNothing();
    add.flags().addInt("group-id", "", 0, "The ID of the group (required)");
    add.flags().addIntList("user-ids", "", "Add users to group that belong to the specified user IDs");
    add.markRequired("user-ids");
    auto& addOptions = add.handle(runGroupAddUser);
    add.bind("group-id", addOptions.groupID);
    add.bind("user-ids", addOptions.userIDs);

    auto& remove = group.add("remove", "Remove users from group");
    remove.writes = true;
    remove.prints = json::printsNothing();
    remove.flags().addInt("group-id", "", 0, "The ID of the group (required)");
    remove.flags().addIntList("user-ids", "", "Remove users from group which belong to the specified user IDs");
    remove.markRequired("user-ids");
    auto& removeOptions = remove.handle(runGroupRemoveUser);
    remove.bind("group-id", removeOptions.groupID);
    remove.bind("user-ids", removeOptions.userIDs);

    auto& del = group.add("delete", "Delete groups");
    del.writes = true;
    del.prints = json::printsNothing();
    del.flags().addIntList("group-ids", "", "Delete groups with the specified group IDs");
    del.markRequired("group-ids");
    del.bind("group-ids", del.handle(runGroupDelete).groupIDs);
}

}  // namespace zem::cmd
