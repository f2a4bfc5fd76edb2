/*
 * Lists, reads, edits, archives and deletes groups and changes which users belong to them. A
 * command consists of an options struct and a run function, which registerGroupCommands joins
 * through api::leaf, with member pointers telling which flag fills which field. The run functions
 * return a Result instead of ending the program, and ZEM_TRY hands a failed request back to the
 * caller before the success message is logged. Archiving and unarchiving share one helper, adding
 * and removing users another; in both pairs the member name in the JSON body decides the
 * direction.
 */
#include <algorithm>

#include "api/fetch.hpp"
#include "api/leaf.hpp"
#include "cmd/families.hpp"
#include "records/admin.hpp"
#include "records/paging.hpp"

namespace zem::cmd {
namespace {

using api::Env;

// Turns the IDs into a JSON array, keeping order and duplicates: {3, 5, 3} becomes [3,5,3], and an
// empty list becomes [].
json::Value idList(const std::vector<std::int64_t>& ids) {
    json::Value::Array out;
    for (auto id : ids) out.emplace_back(id);
    return out;
}

// True for an empty list as well, since all_of finds no counterexample; {4, 0} gives false.
bool allPositive(const std::vector<std::int64_t>& ids) {
    return std::all_of(ids.begin(), ids.end(), [](std::int64_t id) { return id >= 1; });
}

// The address of a single group, such as api/groups/4; the member requests append "/user" to it.
std::string groupPath(std::int32_t id) { return "api/groups/" + std::to_string(id); }

// Checks that every group identifier is positive, then sends `jsonValues` with PATCH to
// api/groups; `typeName` ("archived", "un-archived") names the action in the messages.
Result<void> archiveUnarchiveGroups(Env& env, const json::Value& jsonValues, const std::vector<std::int64_t>& groupIDs,
                                    std::string_view typeName) {
    // The check looks at groupIDs while the request carries jsonValues, so a caller must build
    // both from the same list. It runs before the request, so one bad ID stops the whole batch.
    if (!allPositive(groupIDs)) return fail("Group IDs must be positive", ErrorKind::usage);
    // Copied into a string because the messages are put together with +, which a string_view does
    // not offer here.
    const std::string type(typeName);
    ZEM_TRY(api::fetch(env, api::call("PATCH", "api/groups", api::encodeBody(jsonValues)),
                       "Error occurred while " + type + " groups: "));
    // Reached after a successful request; for "archived" the line reads "Successfully archived
    // groups".
    env.log("Successfully " + type + " groups");
    return {};
}

// Checks that every user identifier is positive, then sends `jsonValues` with POST to
// api/groups/<id>/user; `typeName` names the action in the messages.
Result<void> addRemoveUsersGroup(Env& env, const json::Value& jsonValues, std::int32_t id,
                                 const std::vector<std::int64_t>& userIDs, std::string_view typeName) {
    if (!allPositive(userIDs)) return fail("User IDs must be positive", ErrorKind::usage);
    const std::string type(typeName);
    // Adding and removing use the same method and path. The server tells them apart by the member
    // in jsonValues, attachUserIds or removeUserIds.
    ZEM_TRY(api::fetch(env, api::call("POST", groupPath(id) + "/user", api::encodeBody(jsonValues)),
                       "Error occurred while " + type + ": "));
    env.log("Successfully " + type);
    return {};
}

struct GroupLsOptions {
    api::PagingOptions paging;
};

struct GroupGetOptions {
    // Filled from --group-id or from the first argument, as set up at registration.
    std::int32_t groupID = 0;
};

// Options of update. An empty name or description means that the flag was not given.
struct GroupUpdateOptions {
    std::int32_t groupID = 0;
    std::string name;
    std::string description;
};

struct GroupArchiveOptions {
    std::vector<std::int64_t> groupIDs;
};

struct GroupUnarchiveOptions {
    std::vector<std::int64_t> groupIDs;
};

struct GroupAddUserOptions {
    std::int32_t groupID = 0;
    std::vector<std::int64_t> userIDs;
};

struct GroupRemoveUserOptions {
    std::int32_t groupID = 0;
    std::vector<std::int64_t> userIDs;
};

struct GroupDeleteOptions {
    std::vector<std::int64_t> groupIDs;
};

// Sends nothing itself: it returns a description of the request, with no extra query values, for
// the leaf machinery to carry out. Paging::forced is also given when the flags are registered, and
// the two must agree.
api::Paged<records::paginatedGroup> runGroupLs(Env&, const GroupLsOptions& options) {
    return {"api/groups", {}, options.paging, api::Paging::forced};
}

Result<records::group> runGroupGet(Env& env, const GroupGetOptions& options) {
    // No error prefix is passed, in contrast to the other requests in these commands.
    return api::fetch<records::group>(env, api::get(groupPath(options.groupID)));
}

Result<records::group> runGroupUpdate(Env& env, const GroupUpdateOptions& options) {
    json::Value::Object body;
    // Members are added just for values that are set, so --name Ops alone sends {"name":"Ops"} and
    // the description is not mentioned to the server.
    if (!options.description.empty()) body["description"] = options.description;
    if (!options.name.empty()) body["name"] = options.name;
    return api::fetch<records::group>(env, api::call("PATCH", groupPath(options.groupID), api::encodeBody(json::Value(body))),
                                      "Error occurred while updating group information: ");
}

Result<void> runGroupArchive(Env& env, const GroupArchiveOptions& options) {
    const auto& ids = options.groupIDs;
    // For the IDs 3 and 4 the body is {"archiveGroupIds":[3,4]}. The same list is passed on
    // separately for the sign check.
    return archiveUnarchiveGroups(env, json::Value::Object{{"archiveGroupIds", idList(ids)}}, ids, "archived");
}

Result<void> runGroupUnarchive(Env& env, const GroupUnarchiveOptions& options) {
    const auto& ids = options.groupIDs;
    // The path and method are those of archive; the member name unarchiveGroupIds is what reverses
    // the action.
    return archiveUnarchiveGroups(env, json::Value::Object{{"unarchiveGroupIds", idList(ids)}}, ids, "un-archived");
}

Result<void> runGroupAddUser(Env& env, const GroupAddUserOptions& options) {
    const auto& ids = options.userIDs;
    // The last argument is worded to fit after both "Error occurred while " and "Successfully ",
    // so keep it a phrase that reads well in each.
    return addRemoveUsersGroup(env, json::Value::Object{{"attachUserIds", idList(ids)}}, options.groupID, ids,
                               "add users to group");
}

Result<void> runGroupRemoveUser(Env& env, const GroupRemoveUserOptions& options) {
    const auto& ids = options.userIDs;
    return addRemoveUsersGroup(env, json::Value::Object{{"removeUserIds", idList(ids)}}, options.groupID, ids,
                               "remove users from group");
}

Result<void> runGroupDelete(Env& env, const GroupDeleteOptions& options) {
    // The groups to delete are named in the request body and not in the path: the IDs 5 and 6 give
    // {"groupIds":[5,6]}.
    json::Value body = json::Value::Object{{"groupIds", idList(options.groupIDs)}};
    ZEM_TRY(api::fetch(env, api::call("DELETE", "api/groups/", api::encodeBody(body)),
                       "Error occurred while deleting groups: "));
    env.log("Successfully deleted groups");
    return {};
}

}  // namespace

void registerGroupCommands(cli::Command& root) {
    cli::Command& group = root.at("group");
    // One optional argument, for the two commands that document the group ID as an argument as
    // well as a flag.
    const auto atMostOne = cli::maximumNArgs(1);

    // The paging member is handed over as a whole, so the paging flags are declared by this call
    // and not one by one.
    api::leaf(group, "ls", "List all groups", runGroupLs, {.args = cli::noArgs()})
        .paging(&GroupLsOptions::paging, api::Paging::forced);

    // With orFirstArg both "get 12" and "get --group-id 12" fill groupID with 12.
    api::leaf(group, "get [group-id]", "Get group by ID", runGroupGet, {.args = atMostOne})
        .flag(&GroupGetOptions::groupID, "group-id", "The ID of the group", {.orFirstArg = true});

    // Neither name nor description is marked as required, so one can be changed without repeating
    // the other.
    api::leaf(group, "update [group-id]", "Updates the name or description of a group. Returns the updated group.",
              runGroupUpdate, {.args = atMostOne, .writes = true})
        .flag(&GroupUpdateOptions::groupID, "group-id", "The ID of the group", {.orFirstArg = true})
        .flag(&GroupUpdateOptions::name, "name", "Name of the group")
        .flag(&GroupUpdateOptions::description, "description", "Description of the group");

    // The list is required here, so the handler does not have to deal with a missing flag; the
    // values are checked later in the helper.
    api::leaf(group, "archive", "Archive groups", runGroupArchive, {.writes = true})
        .flag(&GroupArchiveOptions::groupIDs, "group-ids", "Archive groups which belong to the specified group IDs",
              {.required = true});

    api::leaf(group, "unarchive", "Unarchive groups", runGroupUnarchive, {.writes = true})
        .flag(&GroupUnarchiveOptions::groupIDs, "group-ids", "Unarchive groups which belong to the specified group IDs",
              {.required = true});

    // The user IDs can come just from their flag, whereas the group ID may also be the first
    // argument.
    api::leaf(group, "add", "Add users to group", runGroupAddUser, {.writes = true})
        .flag(&GroupAddUserOptions::groupID, "group-id", "The ID of the group (required)", {.orFirstArg = true})
        .flag(&GroupAddUserOptions::userIDs, "user-ids", "Add users to group that belong to the specified user IDs",
              {.required = true});

    api::leaf(group, "remove", "Remove users from group", runGroupRemoveUser, {.writes = true})
        .flag(&GroupRemoveUserOptions::groupID, "group-id", "The ID of the group (required)", {.orFirstArg = true})
        .flag(&GroupRemoveUserOptions::userIDs, "user-ids", "Remove users from group which belong to the specified user IDs",
              {.required = true});

    api::leaf(group, "delete", "Delete groups", runGroupDelete, {.writes = true})
        .flag(&GroupDeleteOptions::groupIDs, "group-ids", "Delete groups with the specified group IDs", {.required = true});
}

}  // namespace zem::cmd
