// Administration: the API root and version, users, groups, roles and units.

#include <algorithm>

#include "server.hpp"

namespace standin {
namespace {

// Serves these records from the shared store: a handler reads the request through a Ctx, looks
// records up by id, checks the body, changes the store in place and sends the outcome. Membership
// is kept on one side only: a user holds roleIds and a group holds userIds, so a user's groups are
// found by searching the groups, and deleting a user has to clean them up. Handlers that take a
// list of ids look all of them up before the first change, so an unknown id leaves the store as it
// was. Everything here is reached through registerAdminRoutes, which binds the handlers to their
// paths.
const Shape kUser = {
    {"id", 0},          {"name", ""},      {"archived", false}, {"displayName", nullptr}, {"firstName", nullptr},
    {"lastName", nullptr}, {"email", nullptr}, {"job", nullptr},   {"defaultLocale", nullptr}, {"roles", nullptr},
};

const Shape kGroup = {
    {"id", 0},        {"name", ""},          {"description", ""},           {"createdAt", ""},
    {"createdBy", nullptr}, {"createdByUserName", nullptr}, {"updatedAt", ""}, {"updatedBy", nullptr},
    {"updatedByUserName", nullptr}, {"numOfUser", 0}, {"archived", false},
};

const Shape kRole = {{"id", 0}, {"name", ""}, {"permissions", nullptr}};
const Shape kUnit = {{"id", 0}, {"name", ""}, {"type", "custom"}};

// Builds the answer for one user from the stored record, replacing the stored roleIds by short
// role objects of id and name. A role id that has no role in the store is left out of the list.
Json userRecord(Store& store, const Json& user) {
    Json out = shape(user, kUser);
    Json roles = Json::array();
    for (auto id : intList(user, "roleIds"))
        if (const Json* role = store.byId("roles", id)) {
            Json brief = Json::object();
            brief["id"] = role->get("id");
            brief["name"] = role->get("name");
            roles.push(brief);
        }
    out["roles"] = roles;
    // A stored displayName wins, even an empty one. Otherwise it is put together from the name
    // parts: "Ann" and "Lee" give "Ann Lee", "Ann" alone gives "Ann" without a trailing space, and
    // two empty parts fall back to the login name.
    if (!user.get("displayName").isString()) {
        std::string first = user.get("firstName").asString(), last = user.get("lastName").asString();
        out["displayName"] = (first.empty() && last.empty()) ? user.get("name") : Json(first + (first.empty() || last.empty() ? "" : " ") + last);
    }
    return out;
}

Json groupRecord(Store& store, const Json& group) {
    Json out = shape(group, kGroup);
    // The count is taken from userIds on each call, so no stored number has to be kept in step
    // when members are attached, removed or deleted.
    out["numOfUser"] = Json(std::int64_t(group.get("userIds").items().size()));
    fillUserNames(store, out);
    return out;
}

// Returns a reference into the store, so writing through it changes the stored user. The
// dereference relies on notFound not returning. The reference must not be used after users are
// erased from the list.
Json& user(Ctx& ctx, std::int64_t id) {
    Json* found = ctx.store.byId("users", id);
    if (!found) notFound("User", id);
    return *found;
}

Json& group(Ctx& ctx, std::int64_t id) {
    Json* found = ctx.store.byId("groups", id);
    if (!found) notFound("Group", id);
    return *found;
}

// Applies the editable members of a user body; `creating` demands a name.
void applyUserBody(Ctx& ctx, Json& target, const Json& body, bool creating) {
    // Members are written to target as the loop meets them, so a refusal halfway leaves target
    // partly changed. Both callers therefore pass a record that is not in the store yet: a fresh
    // one for POST, a copy for PATCH.
    for (const auto& key : body.keys()) {
        const Json& value = body.get(key);
        if (key == "name") {
            if (!value.isString() || value.asString().empty()) badRequest("The user name must be a non-empty text");
            // Names are unique among all users, archived ones included, by exact comparison. The
            // user's own id is exempt, so a PATCH that sends the unchanged name does not conflict
            // with itself.
            for (const auto& other : ctx.store.list("users"))
                if (other.get("name").asString() == value.asString() && other.get("id").asInt() != target.get("id").asInt())
                    conflict("A user with the name \"" + value.asString() + "\" already exists");
            target["name"] = value;
        } else if (key == "password") {
            if (!value.isString() || value.asString().size() < 6)
                badRequest("The password must be a text of at least 6 characters");
            // Passwords are accepted but never stored or shown.
        } else if (key == "email" || key == "job" || key == "firstName" || key == "lastName" || key == "defaultLocale") {
            // Null is accepted as well as text, which is how a caller clears one of these members.
            // The email check below asks for no more than an "@" somewhere in the text.
            if (!value.isString() && !value.isNull()) badRequest(key + " must be a text");
            if (key == "email" && value.isString() && value.asString().find('@') == std::string::npos)
                badRequest("\"" + value.asString() + "\" is not an email address");
            target[key] = value;
        } else if (key == "externalClassifierFilterEditor" || key == "externalClassifierFilterAssistant") {
            // A number has to be the id of an existing classifier filter, while null takes the
            // filter away from the user.
            if (value.isInt() && !ctx.store.byId("classifierFilters", value.asInt()))
                notFound("Classifier filter", value.asInt());
            if (!value.isInt() && !value.isNull()) badRequest(key + " must be a number or null");
            target[key] = value;
        } else if (key == "app") {
            if (!value.isBool()) badRequest("app must be true or false");
            target[key] = value;
        } else {
            // Members such as id, archived and roleIds end up here too, so a body cannot overwrite
            // them; roles are changed through the role routes.
            badRequest("Unknown user property \"" + key + "\"");
        }
    }
    // The loop has already refused an empty name or one that is not text, so the case left for
    // this check is a body without a name.
    if (creating && !target.get("name").isString()) badRequest("The user name is required");
}

void listUsers(Ctx& ctx) {
    // With archived=true the archived users are added to the others; the parameter does not narrow
    // the list to archived ones.
    bool archived = boolQuery(ctx, "archived").value_or(false);
    auto groupIds = idList(ctx, "groupIds");
    Json out = Json::array();
    for (const auto& u : ctx.store.list("users")) {
        if (u.get("archived").asBool() && !archived) continue;
        // A user passes when at least one of the given groups contains them. A missing or empty
        // groupIds means no filter, and an unknown group id matches nobody instead of failing the
        // request.
        if (groupIds && !groupIds->empty()) {
            bool member = false;
            for (auto gid : *groupIds)
                if (const Json* g = ctx.store.byId("groups", gid); g && containsId(g->get("userIds"), u.get("id").asInt()))
                    member = true;
            if (!member) continue;
        }
        out.push(userRecord(ctx.store, u));
    }
    ctx.send(out);
}

// Checks whether the push is allowed and answers with the instruction id it settles on. Nothing is
// written to the store; the user is needed just for the check that they are not archived.
void pushInstruction(Ctx& ctx) {
    Json& target = user(ctx, ctx.id());
    Json body = ctx.objectBody();
    if (!body.get("instructionId").isInt()) badRequest("instructionId is required");
    const Json* instruction = ctx.store.byId("instructions", body.get("instructionId").asInt());
    if (!instruction) notFound("Instruction", body.get("instructionId").asInt());
    const std::string& state = instruction->get("state").asString();
    if (state != "active" && state != "archived")
        badRequest("Only instructions in the state active or archived can be pushed, this one is " + state);
    std::int64_t pushed = instruction->get("id").asInt();
    // Looks for the highest id among active instructions with the same baseInstructionId, starting
    // from the requested one. If 12 is requested and 15 and 18 are active versions of the same
    // base, 18 is answered; if there is no such version, 12 stays.
    if (body.get("useLatestVersion").asBool()) {
        for (const auto& other : ctx.store.list("instructions"))
            if (other.get("baseInstructionId") == instruction->get("baseInstructionId") &&
                other.get("state").asString() == "active")
                pushed = std::max(pushed, other.get("id").asInt());
    }
    if (body.has("lang")) {
        bool known = false;
        for (const auto& locale : instruction->get("locales").items()) known = known || locale == body.get("lang");
        if (!known) badRequest("The instruction is not available in \"" + body.get("lang").asString() + "\"");
    }
    if (target.get("archived").asBool()) badRequest("The user is archived");
    Json out = Json::object();
    out["instructionId"] = Json(pushed);
    ctx.send(out);
}

void changeGroups(Ctx& ctx) {
    Json body = ctx.objectBody();
    // The member that is present decides the direction. When a body has both lists,
    // archiveGroupIds is used and the other is ignored.
    bool archive = body.has("archiveGroupIds");
    const Json& ids = archive ? body.get("archiveGroupIds") : body.get("unarchiveGroupIds");
    if (!ids.isArray()) badRequest("archiveGroupIds or unarchiveGroupIds is required");
    // This pass is made for its refusals: an unknown id stops the request before any group has
    // been changed.
    for (const auto& id : ids.items()) group(ctx, id.asInt());
    for (const auto& id : ids.items()) {
        Json& g = group(ctx, id.asInt());
        g["archived"] = Json(archive);
        g["updatedAt"] = Json(nowText());
    }
    ctx.noContent();
}

void changeGroupUsers(Ctx& ctx) {
    Json& g = group(ctx, ctx.id());
    Json body = ctx.objectBody();
    bool attach = body.has("attachUserIds");
    const Json& ids = attach ? body.get("attachUserIds") : body.get("removeUserIds");
    if (!ids.isArray()) badRequest("attachUserIds or removeUserIds is required");
    // Unknown users are refused here, before the member list is touched. This also applies to
    // removal, so a user has to exist to be removed.
    for (const auto& id : ids.items()) user(ctx, id.asInt());
    if (!g["userIds"].isArray()) g["userIds"] = Json::array();
    for (const auto& id : ids.items()) {
        // Removing first keeps a user from being listed twice. Attaching 4 to [4, 7] gives [7, 4],
        // so a user attached again moves to the end.
        removeId(g["userIds"], id.asInt());
        if (attach) g["userIds"].push(id);
    }
    ctx.noContent();
}

void deleteGroups(Ctx& ctx) {
    Json body = ctx.objectBody();
    if (!body.get("groupIds").isArray()) badRequest("groupIds is required");
    // All ids are looked up before the first erase, so the request deletes all the groups or none.
    // An id given twice passes this check, and its second erase finds nothing.
    for (const auto& id : body.get("groupIds").items()) group(ctx, id.asInt());
    auto& groups = ctx.store.list("groups");
    for (const auto& id : body.get("groupIds").items())
        std::erase_if(groups, [&](const Json& g) { return g.get("id").asInt() == id.asInt(); });
    ctx.noContent();
}

void createUnit(Ctx& ctx) {
    Json body = ctx.objectBody();
    if (!body.get("name").isString() || body.get("name").asString().empty()) badRequest("The unit name is required");
    for (const auto& unit : ctx.store.list("units"))
        if (unit.get("name") == body.get("name")) conflict("A unit named \"" + body.get("name").asString() + "\" exists already");
    Json unit = Json::object();
    unit["id"] = Json(ctx.store.nextId("units"));
    unit["name"] = body.get("name");
    // The type is fixed whatever the body says, and it is the one type that deleteUnit agrees to
    // remove.
    unit["type"] = Json("custom");
    ctx.store.list("units").push_back(unit);
    ctx.send(shape(unit, kUnit), 201);
}

void deleteUnit(Ctx& ctx) {
    std::int64_t id = ctx.id();
    const Json* unit = ctx.store.byId("units", id);
    if (!unit) notFound("Unit", id);
    if (unit->get("type").asString() != "custom") badRequest("Only custom units can be deleted", 1201);
    // An interaction without a unit reads as -1 here, so it is not mistaken for a user of a unit
    // whose id is 0 or more.
    for (const auto& interaction : ctx.store.list("interactions"))
        if (interaction.get("unitId").asInt(-1) == id) badRequest("The unit is used by interactions", 1202);
    std::erase_if(ctx.store.list("units"), [&](const Json& u) { return u.get("id").asInt() == id; });
    ctx.noContent();
}

}  // namespace

void registerAdminRoutes(Router& router) {
    router.add("GET", "api/?", [](Ctx& ctx) {
        Json out = Json::object();
        out["message"] = Json("Tarvello stand-in API");
        ctx.send(out);
    });
    router.add("GET", "api/version", [](Ctx& ctx) {
        const Json& settings = ctx.store.settings();
        Json out = Json::object();
        // Build, version and database name can be set in the store's settings; the literals stand
        // in for the ones that are not set.
        out["build"] = settings.has("build") ? settings.get("build") : Json("standin");
        out["version"] = settings.has("version") ? settings.get("version") : Json("0.0.0");
        out["db"] = settings.has("db") ? settings.get("db") : Json("in-memory");
        ctx.send(out);
    });

    router.add("GET", "api/user", listUsers);
    router.add("GET", "api/user/{id}", [](Ctx& ctx) { ctx.send(userRecord(ctx.store, user(ctx, ctx.id()))); });
    // The id is set before the body is applied because the check for duplicate names compares ids.
    // The record joins the store last, so a refused body adds no user.
    router.add("POST", "api/user", [](Ctx& ctx) {
        Json created = Json::object();
        created["id"] = Json(ctx.store.nextId("users"));
        created["archived"] = Json(false);
        applyUserBody(ctx, created, ctx.objectBody(), true);
        created["roleIds"] = Json::array();
        ctx.store.list("users").push_back(created);
        ctx.send(userRecord(ctx.store, created), 201);
    });
    router.add("PATCH", "api/user/{id}", [](Ctx& ctx) {
        Json& target = user(ctx, ctx.id());
        // The body is applied to a copy that replaces the stored user once all members have
        // passed, so a refused PATCH changes nothing.
        Json changed = target;
        applyUserBody(ctx, changed, ctx.objectBody(), false);
        target = changed;
        ctx.send(userRecord(ctx.store, target));
    });
    router.add("DELETE", "api/user/{id}", [](Ctx& ctx) {
        std::int64_t id = ctx.id();
        // Called for its refusal of an unknown id; the result is not needed.
        user(ctx, id);
        std::erase_if(ctx.store.list("users"), [&](const Json& u) { return u.get("id").asInt() == id; });
        // Without this the deleted user would stay in userIds and still be counted in numOfUser.
        for (auto& g : ctx.store.list("groups")) removeId(g["userIds"], id);
        ctx.noContent();
    });
    // Makes the handler for either direction. The flag is captured by value because the handler is
    // called long after roleChange has returned.
    auto roleChange = [](bool attach) {
        return [attach](Ctx& ctx) {
            Json& target = user(ctx, ctx.id(0));
            std::int64_t roleId = ctx.id(1);
            if (!ctx.store.byId("roles", roleId)) notFound("Role", roleId);
            if (!target["roleIds"].isArray()) target["roleIds"] = Json::array();
            // Removing a role the user does not have is an error, while attaching one twice is
            // harmless: the id is removed before it is pushed, so it stays in the list once.
            if (!attach && !containsId(target.get("roleIds"), roleId)) badRequest("The user does not have this role");
            removeId(target["roleIds"], roleId);
            if (attach) target["roleIds"].push(Json(roleId));
            ctx.noContent();
        };
    };
    router.add("PUT", "api/user/{id}/role/{id}", roleChange(true));
    router.add("DELETE", "api/user/{id}/role/{id}", roleChange(false));
    router.add("POST", "api/user/{id}/push-instruction", pushInstruction);

    router.add("GET", "api/groups", [](Ctx& ctx) {
        std::vector<Json> records;
        for (const auto& g : ctx.store.list("groups")) records.push_back(groupRecord(ctx.store, g));
        ctx.send(page(ctx, records));
    });
    router.add("GET", "api/groups/{id}", [](Ctx& ctx) { ctx.send(groupRecord(ctx.store, group(ctx, ctx.id()))); });
    router.add("PATCH", "api/groups/{id}", [](Ctx& ctx) {
        Json& g = group(ctx, ctx.id());
        Json body = ctx.objectBody();
        // All members are checked before line one of the group is written, so one bad member
        // refuses the whole body. Members of the group are not editable here; changeGroupUsers
        // does that.
        for (const auto& key : body.keys()) {
            if (key != "name" && key != "description") badRequest("Unknown group property \"" + key + "\"");
            if (!body.get(key).isString()) badRequest(key + " must be a text");
        }
        if (body.has("name") && body.get("name").asString().empty()) badRequest("The group name must not be empty");
        for (const auto& key : body.keys()) g[key] = body.get(key);
        g["updatedAt"] = Json(nowText());
        ctx.send(groupRecord(ctx.store, g));
    });
    router.add("PATCH", "api/groups", changeGroups);
    router.add("POST", "api/groups/{id}/user", changeGroupUsers);
    router.add("DELETE", "api/groups/?", deleteGroups);

    router.add("GET", "api/role", [](Ctx& ctx) {
        Json out = Json::array();
        for (const auto& role : ctx.store.list("roles")) out.push(shape(role, kRole));
        ctx.send(out);
    });

    router.add("GET", "api/unit", [](Ctx& ctx) {
        Json out = Json::array();
        for (const auto& unit : ctx.store.list("units")) out.push(shape(unit, kUnit));
        ctx.send(out);
    });
    router.add("GET", "api/unit/{id}", [](Ctx& ctx) {
        const Json* unit = ctx.store.byId("units", ctx.id());
        if (!unit) notFound("Unit", ctx.id());
        ctx.send(shape(*unit, kUnit));
    });
    router.add("POST", "api/unit", createUnit);
    router.add("DELETE", "api/unit/{id}", deleteUnit);
}

}  // namespace standin
