/*
 * Manages users: listing, reading, creating, updating and deleting them, attaching and removing
 * roles, and pushing an instruction to one. Flags and arguments are tied to option fields at
 * registration, and each handler turns its options into a path, a query or a JSON body, makes one
 * request through api::fetch and returns a Result. Create and update share their fields, flags and
 * body builder through UserEditFields, and the two role commands share theirs through
 * UserRoleFields, so a change to either base reaches both of its commands.
 */
#include "api/fetch.hpp"
#include "api/leaf.hpp"
#include "api/query.hpp"
#include "cmd/families.hpp"
#include "records/admin.hpp"

namespace zem::cmd {
namespace {

using api::Env;

// The values of the edit flags of create and update.
struct UserEditFields {
    std::string username, password, firstName, lastName, email, job, defaultLocale;
    // -1 stands for a flag that was not given, because 0 is already taken: it asks for no filter.
    // getUserEditFlags depends on this default to leave the key out of the body.
    std::int64_t filterEditorID = -1;
    std::int64_t filterAssistantID = -1;
    // Optional, so that a flag that was not given can be told from --is-app=false, which is sent
    // as app false.
    std::optional<bool> isApp;
};

struct UserLsOptions {
    bool all = false;
    std::vector<std::int64_t> groupIDs;
};

struct UserGetOptions {
    // Goes into the URL path without being parsed as a number, unlike the integer IDs of the role
    // and push commands.
    std::string userID;  // as typed
};

struct UserCreateOptions : UserEditFields {
    std::optional<std::string> bodyFile;
};

struct UserUpdateOptions : UserEditFields {
    std::string userID;  // as typed
};

struct UserDeleteOptions {
    std::string userID;  // as typed
};

// The values of the role flags of add role and remove role.
struct UserRoleFields {
    std::int64_t userID = 0;
    std::int64_t roleID = 0;
};

struct UserAddRoleOptions : UserRoleFields {};

struct UserRemoveRoleOptions : UserRoleFields {};

struct UserPushInstructionOptions {
    std::int64_t userID = 0;
    std::int64_t instructionID = 0;
    bool latest = false;
    std::string lang;
    std::int64_t stepVersionPersistentID = 0;
};

// Which leaf the edit flags are for: create requires --username, and --body-file replaces them there.
enum class UserEdit { create, update };

// Adds the edit flags of create and update.
template <class Options>
api::Leaf<Options> addUserEditFlags(api::Leaf<Options> leaf, UserEdit edit) {
    // For create this makes --username required and marks every edit flag as part of the body; for
    // update both are off, so any subset of the flags may be given.
    const bool create = edit == UserEdit::create;
    return leaf
        .flag(&UserEditFields::username, "username", "The user name which will be used for login",
              {.shorthand = "u", .required = create, .body = create})
        .flag(&UserEditFields::password, "password", "The password of the user", {.shorthand = "p", .body = create})
        .flag(&UserEditFields::firstName, "first-name", "First name of the user", {.body = create})
        .flag(&UserEditFields::lastName, "last-name", "Last name of the user", {.body = create})
        .flag(&UserEditFields::email, "email", "Email address of the user", {.body = create})
        .flag(&UserEditFields::job, "job", "The job title", {.body = create})
        .flag(&UserEditFields::defaultLocale, "default-locale", "The default locale for the user", {.body = create})
        .flag(&UserEditFields::filterEditorID, "classifier-filter-editor-id",
              "The id of the classifier filter used in the editor (0 for no filter)", {.body = create})
        .flag(&UserEditFields::filterAssistantID, "classifier-filter-assistant-id",
              "The id of the classifier filter used in the assistant (0 for no filter)", {.body = create})
        .flag(&UserEditFields::isApp, "is-app",
              "Setting this flag means the user object is an app which can't login to the interface",
              {.body = create});
}

// Adds the role flags of add role and remove role.
template <class Options>
api::Leaf<Options> addUserRoleFlags(api::Leaf<Options> leaf) {
    return leaf.flag(&UserRoleFields::userID, "user-id", "The id of the user", {.required = true})
        .flag(&UserRoleFields::roleID, "role-id", "The id of the role", {.required = true});
}

// Builds the user body from the edit flags: a key only for a flag that carries a value.
json::Value getUserEditFlags(const UserEditFields& options) {
    // Texts count as given when they are not empty, so --email "" adds no key, and on update the
    // request does not mention the email.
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
    // Three cases: -1 is skipped, 0 becomes a JSON null, meaning no filter, and another value such
    // as 7 is sent as the number 7. Both branches of the conditional are wrapped in json::Value
    // since nullptr and an integer have no common type.
    for (const auto& [key, id] : filters) {
        if (id == -1) continue;
        body[key] = id == 0 ? json::Value(nullptr) : json::Value(id);
    }
    if (options.isApp) body["app"] = *options.isApp;
    return body;
}

// Add and remove address the same URL and differ only in the method, PUT or DELETE. User 12 with
// role 3 gives api/user/12/role/3.
std::string userRolePath(const UserRoleFields& options) {
    return "api/user/" + std::to_string(options.userID) + "/role/" + std::to_string(options.roleID);
}

Result<json::List<records::user>> runUserLs(Env& env, const UserLsOptions& options) {
    http::Values query;
    // The group IDs are packed into a single value of groupIds; without any, the key is absent and
    // the listing is not narrowed by group.
    if (!options.groupIDs.empty()) query["groupIds"] = {api::bracketedList(options.groupIDs)};
    if (options.all) query["archived"] = {"true"};
    return api::fetch<json::List<records::user>>(env, api::get("api/user", query));
}

Result<records::user> runUserGet(Env& env, const UserGetOptions& options) {
    return api::fetch<records::user>(env, api::get("api/user/" + options.userID));
}

Result<records::user> runUserCreate(Env& env, const UserCreateOptions& options) {
    const auto given = api::givenBody(options.bodyFile);
    // A given body replaces the flags as a whole; the two are not merged.
    std::string body = given ? *given : api::encodeBody(getUserEditFlags(options));
    return api::fetch<records::user>(env, api::call("POST", "api/user", body), "Error creating user: ");
}

Result<records::user> runUserUpdate(Env& env, const UserUpdateOptions& options) {
    // PATCH carries just the keys built from given flags, so the other fields are not mentioned.
    // With no flags at all the request still goes out, its body an object without keys.
    return api::fetch<records::user>(
        env, api::call("PATCH", "api/user/" + options.userID, api::encodeBody(getUserEditFlags(options))),
        "Error updating user: ");
}

Result<void> runUserDelete(Env& env, const UserDeleteOptions& options) {
    return api::fetch(env, api::call("DELETE", "api/user/" + options.userID));
}

Result<void> runUserAddRole(Env& env, const UserAddRoleOptions& options) {
    // ZEM_TRY returns from the handler when the request fails, so the success line below is logged
    // only after the role was attached.
    ZEM_TRY(api::fetch(env, api::call("PUT", userRolePath(options)), "Error attaching role to user: "));
    env.log("Successfully attached role to user");
    return {};
}

Result<void> runUserRemoveRole(Env& env, const UserRemoveRoleOptions& options) {
    ZEM_TRY(api::fetch(env, api::call("DELETE", userRolePath(options)), "Error removing role from user: "));
    env.log("Successfully removed role from user");
    return {};
}

Result<records::pushResponse> runUserPushInstruction(Env& env, const UserPushInstructionOptions& options) {
    json::Value::Object body;
    body["instructionId"] = options.instructionID;
    if (!options.lang.empty()) body["lang"] = options.lang;
    if (options.stepVersionPersistentID > 0) body["stepVersionPersistentId"] = options.stepVersionPersistentID;
    // Sent in every case, false unless --latest is given, whereas lang and the step are optional
    // keys.
    body["useLatestVersion"] = options.latest;
    const std::string path = "api/user/" + std::to_string(options.userID) + "/push-instruction";
    return api::fetch<records::pushResponse>(env, api::call("POST", path, api::encodeBody(json::Value(body))),
                                             "Error fetching users: ");
}

}  // namespace

void registerUserCommands(cli::Command& root) {
    cli::Command& user = root.at("user");
    // add and remove get no handler here and only hold a role leaf each, which gives user add role
    // and user remove role.
    cli::Command& add = user.add("add", "Add objects to user");
    cli::Command& remove = user.add("remove", "Remove object from user");
    const auto exactlyOne = cli::exactArgs(1);

    api::leaf(user, "ls", "List all users", runUserLs, {.aliases = {"list"}})
        .flag(&UserLsOptions::all, "all", "Include archived users", {.shorthand = "a"})
        .flag(&UserLsOptions::groupIDs, "group-ids", "Filter the users by group IDs");

    api::leaf(user, "get [user-id]", "Get user by ID", runUserGet, {.args = exactlyOne})
        .firstArg(&UserGetOptions::userID);

    // The helper takes the leaf and returns it, so create can still append stdinBody and update
    // its firstArg. The options are of the derived type, while the flags point to members of the
    // UserEditFields base.
    addUserEditFlags(api::leaf(user, "create", "Create a user. A unique username must be set.", runUserCreate,
                               {.aliases = {"new"}, .writes = true}),
                     UserEdit::create)
        .stdinBody(&UserCreateOptions::bodyFile);

    addUserEditFlags(api::leaf(user, "update [user-id]", "Update a user. Specified by the user id", runUserUpdate,
                               {.args = exactlyOne, .writes = true, .config = api::ConfigCheck::first}),
                     UserEdit::update)
        .firstArg(&UserUpdateOptions::userID);

    api::leaf(user, "delete [user-id]", "Delete a user by ID", runUserDelete,
              {.aliases = {"del"}, .args = exactlyOne, .writes = true})
        .firstArg(&UserDeleteOptions::userID);

    // Positional arguments are refused, so both IDs have to come through the required flags.
    addUserRoleFlags(api::leaf(add, "role", "Add specified role to specified user", runUserAddRole,
                               {.args = cli::noArgs(), .writes = true}));
    addUserRoleFlags(api::leaf(remove, "role", "Remove specified role from specified user", runUserRemoveRole,
                               {.args = cli::noArgs(), .writes = true}));

    api::leaf(user, "push-instruction", "Push instruction to user", runUserPushInstruction,
              {.aliases = {"pi"},
               .writes = true,
               .longHelp = "To push an instruction to a user the instruction must be in the state active or\n"
                           "archived. If the user is logged into the assistant this command will open the\n"
                           "instruction directly.\n"
                           "The pushed instruction id will be returned.",
               .config = api::ConfigCheck::first})
        .flag(&UserPushInstructionOptions::userID, "user-id", "User ID to push instruction to (required)",
              {.required = true})
        .flag(&UserPushInstructionOptions::instructionID, "instruction-id",
              "Instruction ID which should be pushed (required)", {.required = true})
        .flag(&UserPushInstructionOptions::latest, "latest", "Set for pushing the latest version of this instruction")
        .flag(&UserPushInstructionOptions::lang, "lang", "Set the language of the instruction opened in assistant",
              {.shorthand = "l"})
        .flag(&UserPushInstructionOptions::stepVersionPersistentID, "step-version-persistent-id",
              "The version persistent ID of the step which should initially be opened");
}

}  // namespace zem::cmd
