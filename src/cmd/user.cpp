#include "api/input.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/admin.hpp"

namespace zem::cmd {
namespace {

void addUserEditFlags(cli::Command& cmd) {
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
}

void addUserRoleFlags(cli::Command& cmd) {
    cmd.flags().addInt("user-id", "", 0, "The id of the user");
    cmd.flags().addInt("role-id", "", 0, "The id of the role");
    cmd.markRequired("user-id");
    cmd.markRequired("role-id");
}

// Builds the user body from the edit flags: a key only for a flag that carries a value.
json::Value getUserEditFlags(const cli::Command& cmd) {
    json::Value::Object body;
    // clang-format off
    const std::pair<const char*, const char*> texts[] = {
        {"name", "username"}, {"password", "password"}, {"email", "email"}, {"job", "job"},
        {"firstName", "first-name"}, {"lastName", "last-name"}, {"defaultLocale", "default-locale"},
    };
    const std::pair<const char*, const char*> filters[] = {
        {"externalClassifierFilterEditor", "classifier-filter-editor-id"},
        {"externalClassifierFilterAssistant", "classifier-filter-assistant-id"},
    };
    // clang-format on
    for (const auto& [key, flag] : texts)
        if (auto value = cmd.getString(flag); !value.empty()) body[key] = value;
    for (const auto& [key, flag] : filters) {
        auto id = cmd.getInt(flag);
        if (id == -1) continue;
        body[key] = id == 0 ? json::Value(nullptr) : json::Value(id);
    }
    if (cmd.changed("is-app")) body["app"] = cmd.getBool("is-app");
    return body;
}

std::string userRolePath(const cli::Command& cmd) {
    return "api/user/" + std::to_string(cmd.getInt("user-id")) + "/role/" + std::to_string(cmd.getInt("role-id"));
}

void runUserLs(cli::Command& cmd, const cli::Args&) {
    http::Values query;
    if (auto ids = cmd.getIntList("group-ids"); !ids.empty()) query["groupIds"] = {api::bracketedList(ids)};
    if (cmd.getBool("all")) query["archived"] = {"true"};
    json::List<records::user> users;
    api::getAndPrint("api/user", query, users);
}

void runUserGet(cli::Command&, const cli::Args& args) {
    records::user user;
    api::getAndPrint("api/user/" + args[0], {}, user);
}

void runUserCreate(cli::Command& cmd, const cli::Args&) {
    std::string body = api::isDataPipedIn() ? api::getDataFromStdin() : api::encodeBody(getUserEditFlags(cmd));
    api::requireConfig();
    auto resp = api::sendOrFail(api::call("POST", "api/user", body), "Error creating user: ");
    records::user user;
    api::printReply(resp, user);
}

void runUserUpdate(cli::Command& cmd, const cli::Args& args) {
    api::requireConfig();
    auto resp = api::sendOrFail(api::call("PATCH", "api/user/" + args[0], api::encodeBody(getUserEditFlags(cmd))), "Error updating user: ");
    records::user user;
    api::printReply(resp, user);
}

void runUserDelete(cli::Command&, const cli::Args& args) {
    api::requireConfig();
    const std::string path = "api/user/" + args[0];
    api::sendOrFail(api::call("DELETE", path, std::nullopt), "Error running DELETE " + path + ": ");
}

void runUserAddRole(cli::Command& cmd, const cli::Args&) {
    api::requireConfig();
    api::sendOrFail(api::call("PUT", userRolePath(cmd), std::nullopt), "Error attaching role to user: ");
    logLine("Successfully attached role to user");
}

void runUserRemoveRole(cli::Command& cmd, const cli::Args&) {
    api::requireConfig();
    api::sendOrFail(api::call("DELETE", userRolePath(cmd), std::nullopt), "Error removing role from user: ");
    logLine("Successfully removed role from user");
}

void runUserPushInstruction(cli::Command& cmd, const cli::Args&) {
    api::requireConfig();
    json::Value::Object body;
    body["instructionId"] = cmd.getInt("instruction-id");
    if (auto lang = cmd.getString("lang"); !lang.empty()) body["lang"] = lang;
    if (auto step = cmd.getInt("step-version-persistent-id"); step > 0) body["stepVersionPersistentId"] = step;
    body["useLatestVersion"] = cmd.getBool("latest");
    auto resp = api::sendOrFail(api::call("POST", "api/user/" + std::to_string(cmd.getInt("user-id")) + "/push-instruction", api::encodeBody(json::Value(body))), "Error fetching users: ");
    records::pushResponse reply;
    api::printReply(resp, reply);
}

}  // namespace

void registerUserCommands(cli::Command& root) {
    cli::Command& user = root.at("user");
    auto& add = user.add("add", "Add objects to user");
    auto& remove = user.add("remove", "Remove object from user");

    auto& ls = user.add("ls", "List all users", runUserLs);
    ls.prints = json::prints<json::List<records::user>>();
    ls.aliases = {"list"};
    ls.flags().addBool("all", "a", false, "Include archived users");
    ls.flags().addIntList("group-ids", "", "Filter the users by group IDs");

    auto& get = user.add("get [user-id]", "Get user by ID", runUserGet, cli::exactArgs(1));
    get.prints = json::prints<records::user>();

    auto& create = user.add("create", "Create a user. A unique username must be set.", runUserCreate);
    create.prints = json::prints<records::user>();
    create.aliases = {"new"};
    addUserEditFlags(create);
    create.markRequired("username");
    api::describeStdinBody(create);

    auto& update = user.add("update [user-id]", "Update a user. Specified by the user id", runUserUpdate, cli::exactArgs(1));
    update.prints = json::prints<records::user>();
    addUserEditFlags(update);

    auto& del = user.add("delete [user-id]", "Delete a user by ID", runUserDelete, cli::exactArgs(1));
    del.prints = json::printsNothing();
    del.aliases = {"del"};

    auto& addRole = add.add("role", "Add specified role to specified user", runUserAddRole, cli::noArgs());
    addRole.prints = json::printsNothing();
    addUserRoleFlags(addRole);
    auto& removeRole = remove.add("role", "Remove specified role from specified user", runUserRemoveRole, cli::noArgs());
    removeRole.prints = json::printsNothing();
    addUserRoleFlags(removeRole);

    auto& push = user.add("push-instruction", "Push instruction to user", runUserPushInstruction);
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
}

}  // namespace zem::cmd
