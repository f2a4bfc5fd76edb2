#include "api/input.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/admin.hpp"

namespace zem::cmd {
namespace {

// The values of the edit flags of create and update.
struct UserEditOptions {
    std::string username, password, firstName, lastName, email, job, defaultLocale;
    std::int64_t filterEditorID = -1;
    std::int64_t filterAssistantID = -1;
    std::optional<bool> isApp;
    std::optional<std::string> bodyFile;  // --body-file
};

struct UserLsOptions {
    bool all = false;
    std::vector<std::int64_t> groupIDs;
};

struct UserRoleOptions {
    std::int64_t userID = 0;
    std::int64_t roleID = 0;
};

struct UserPushInstructionOptions {
    std::int64_t userID = 0;
    std::int64_t instructionID = 0;
    bool latest = false;
    std::string lang;
    std::int64_t stepVersionPersistentID = 0;
};

void addUserEditFlags(cli::Command& cmd, UserEditOptions& options) {
    auto& f = cmd.flags();
    f.addText("username", "u", "", "The user name which will be used for login");
    f.addText("password", "p", "", "The password of the user");
    f.addText("first-name", "", "", "First name of the user");
    f.addText("last-name", "", "", "Last name of the user");
    f.addText("email", "", "", "Email address of the user");
    f.addText("job", "", "", "The job title");
    f.addText("default-locale", "", "", "The default locale for the user");
    f.addInt("classifier-filter-editor-id", "", -1, "The id of the classifier filter used in the editor (0 for no filter)");
    f.addInt("classifier-filter-assistant-id", "", -1,
             "The id of the classifier filter used in the assistant (0 for no filter)");
    f.addBool("is-app", "", false, "Setting this flag means the user object is an app which can't login to the interface");
    cmd.bind("username", options.username);
    cmd.bind("password", options.password);
    cmd.bind("first-name", options.firstName);
    cmd.bind("last-name", options.lastName);
    cmd.bind("email", options.email);
    cmd.bind("job", options.job);
    cmd.bind("default-locale", options.defaultLocale);
    cmd.bind("classifier-filter-editor-id", options.filterEditorID);
    cmd.bind("classifier-filter-assistant-id", options.filterAssistantID);
    cmd.bind("is-app", options.isApp);
}

void addUserRoleFlags(cli::Command& cmd, UserRoleOptions& options) {
    cmd.flags().addInt("user-id", "", 0, "The id of the user");
    cmd.flags().addInt("role-id", "", 0, "The id of the role");
    cmd.markRequired("user-id");
    cmd.markRequired("role-id");
    cmd.bind("user-id", options.userID);
    cmd.bind("role-id", options.roleID);
}

// Builds the user body from the edit flags: a key only for a flag that carries a value.
json::Value getUserEditFlags(const UserEditOptions& options) {
    json::Value::Object body;
    // clang-format off
    const std::pair<const char*, const std::string*> texts[] = {
        {"name", &options.username}, {"password", &options.password}, {"email", &options.email}, {"job", &options.job},
        {"firstName", &options.firstName}, {"lastName", &options.lastName}, {"defaultLocale", &options.defaultLocale},
    };
    const std::pair<const char*, std::int64_t> filters[] = {
        {"externalClassifierFilterEditor", options.filterEditorID},
        {"externalClassifierFilterAssistant", options.filterAssistantID},
    };
    // clang-format on
    for (const auto& [key, value] : texts)
        if (!value->empty()) body[key] = *value;
    for (const auto& [key, id] : filters) {
        if (id == -1) continue;
        body[key] = id == 0 ? json::Value(nullptr) : json::Value(id);
    }
    if (options.isApp) body["app"] = *options.isApp;
    return body;
}

std::string userRolePath(const UserRoleOptions& options) {
    return "api/user/" + std::to_string(options.userID) + "/role/" + std::to_string(options.roleID);
}

void runUserLs(const UserLsOptions& options, const cli::Args&) {
    http::Values query;
    if (!options.groupIDs.empty()) query["groupIds"] = {api::bracketedList(options.groupIDs)};
    if (options.all) query["archived"] = {"true"};
    json::List<records::user> users;
    api::getAndPrint("api/user", query, users);
}

void runUserGet(cli::Command&, const cli::Args& args) {
    records::user user;
    api::getAndPrint("api/user/" + args[0], {}, user);
}

void runUserCreate(const UserEditOptions& options, const cli::Args&) {
    const auto given = api::givenBody(options.bodyFile);
    std::string body = given ? *given : api::encodeBody(getUserEditFlags(options));
    api::requireConfig();
    auto resp = api::sendOrFail(api::call("POST", "api/user", body), "Error creating user: ");
    records::user user;
    api::printReply(resp, user);
}

void runUserUpdate(const UserEditOptions& options, const cli::Args& args) {
    api::requireConfig();
    auto resp = api::sendOrFail(api::call("PATCH", "api/user/" + args[0], api::encodeBody(getUserEditFlags(options))),
                                "Error updating user: ");
    records::user user;
    api::printReply(resp, user);
}

void runUserDelete(cli::Command&, const cli::Args& args) {
    api::sendOrFailRunning(api::call("DELETE", "api/user/" + args[0]));
}

void runUserAddRole(const UserRoleOptions& options, const cli::Args&) {
    api::requireConfig();
    api::sendOrFail(api::call("PUT", userRolePath(options)), "Error attaching role to user: ");
    logLine("Successfully attached role to user");
}

void runUserRemoveRole(const UserRoleOptions& options, const cli::Args&) {
    api::requireConfig();
    api::sendOrFail(api::call("DELETE", userRolePath(options)), "Error removing role from user: ");
    logLine("Successfully removed role from user");
}

void runUserPushInstruction(const UserPushInstructionOptions& options, const cli::Args&) {
    api::requireConfig();
    json::Value::Object body;
    body["instructionId"] = options.instructionID;
    if (!options.lang.empty()) body["lang"] = options.lang;
    if (options.stepVersionPersistentID > 0) body["stepVersionPersistentId"] = options.stepVersionPersistentID;
    body["useLatestVersion"] = options.latest;
    auto resp = api::sendOrFail(api::call("POST", "api/user/" + std::to_string(options.userID) + "/push-instruction",
                                          api::encodeBody(json::Value(body))),
                                "Error fetching users: ");
    records::pushResponse reply;
    api::printReply(resp, reply);
}

}  // namespace

void registerUserCommands(cli::Command& root) {
    cli::Command& user = root.at("user");
    auto& add = user.add("add", "Add objects to user");
    auto& remove = user.add("remove", "Remove object from user");

    auto& ls = user.add("ls", "List all users");
    ls.prints = json::prints<json::List<records::user>>();
    ls.aliases = {"list"};
    ls.flags().addBool("all", "a", false, "Include archived users");
    ls.flags().addIntList("group-ids", "", "Filter the users by group IDs");
    auto& lsOptions = ls.handle(runUserLs);
    ls.bind("all", lsOptions.all);
    ls.bind("group-ids", lsOptions.groupIDs);

    auto& get = user.add("get [user-id]", "Get user by ID", runUserGet, cli::exactArgs(1));
    get.prints = json::prints<records::user>();

    auto& create = user.add("create", "Create a user. A unique username must be set.");
    create.writes = true;
    create.prints = json::prints<records::user>();
    create.aliases = {"new"};
    auto& createOptions = create.handle(runUserCreate);
    addUserEditFlags(create, createOptions);
    create.markRequired("username");
    api::describeStdinBody(create);
    create.bind(api::kBodyFileFlag, createOptions.bodyFile);
    api::markBodyFlags(create, {"username", "password", "first-name", "last-name", "email", "job", "default-locale",
                                "classifier-filter-editor-id", "classifier-filter-assistant-id", "is-app"});

    auto& update = user.add("update [user-id]", "Update a user. Specified by the user id", {}, cli::exactArgs(1));
    update.writes = true;
    update.prints = json::prints<records::user>();
    addUserEditFlags(update, update.handle(runUserUpdate));

    auto& del = user.add("delete [user-id]", "Delete a user by ID", runUserDelete, cli::exactArgs(1));
    del.writes = true;
    del.prints = json::printsNothing();
    del.aliases = {"del"};

    auto& addRole = add.add("role", "Add specified role to specified user", {}, cli::noArgs());
    addRole.writes = true;
    addRole.prints = json::printsNothing();
    addUserRoleFlags(addRole, addRole.handle(runUserAddRole));
    auto& removeRole = remove.add("role", "Remove specified role from specified user", {}, cli::noArgs());
    removeRole.writes = true;
    removeRole.prints = json::printsNothing();
    addUserRoleFlags(removeRole, removeRole.handle(runUserRemoveRole));

    auto& push = user.add("push-instruction", "Push instruction to user");
    push.writes = true;
    push.prints = json::prints<records::pushResponse>();
    push.aliases = {"pi"};
    push.longHelp =
        "To push an instruction to a user the instruction must be in the state active or\n"
        "archived. If the user is logged into the assistant this command will open the\n"
        "instruction directly.\n"
        "The pushed instruction id will be returned.";
    push.flags().addInt("user-id", "", 0, "User ID to push instruction to (required)");
    push.flags().addInt("instruction-id", "", 0, "Instruction ID which should be pushed (required)");
    push.flags().addBool("latest", "", false, "Set for pushing the latest version of this instruction");
    push.flags().addText("lang", "l", "", "Set the language of the instruction opened in assistant");
    push.flags().addInt("step-version-persistent-id", "", 0, "The version persistent ID of the step which should initially be opened");
    push.markRequired("user-id");
    push.markRequired("instruction-id");
    auto& pushOptions = push.handle(runUserPushInstruction);
    push.bind("user-id", pushOptions.userID);
    push.bind("instruction-id", pushOptions.instructionID);
    push.bind("latest", pushOptions.latest);
    push.bind("lang", pushOptions.lang);
    push.bind("step-version-persistent-id", pushOptions.stepVersionPersistentID);
}

}  // namespace zem::cmd
