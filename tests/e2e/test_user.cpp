// The user commands: every leaf against a stub server, with the exact requests they send.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {


// A user as the server sends it: extra keys, a missing key, nulls and a raw roles object.
const std::string kUserReply =
    R"({"id": 12, "name": "worker1", "archived": false, "displayName": "Anna & Ben <QA>", "firstName": "Anna",)"
    R"( "lastName": null, "email": "anna@plant.example", "job": "welder",)"
    R"( "roles": { "admin" : [1, 2], "note": "a&b", "empty": {} }, "extra": 5})";
// The printed form of kUserReply: the unknown key `extra` is dropped, the missing `defaultLocale`
// appears as null, and the keys stand in a fixed order. `roles` is passed on whole: its keys keep
// the order in which the server sent them, its arrays are spread over lines, an empty object stays
// `{}`, and the `&` inside it is escaped like the one in the display name. The line break before
// the closing delimiter is part of the expected output.
const std::string kUserPrinted = R"({
  "id": 12,
  "name": "worker1",
  "archived": false,
  "displayName": "Anna \u0026 Ben \u003cQA\u003e",
  "firstName": "Anna",
  "lastName": null,
  "email": "anna@plant.example",
  "job": "welder",
  "defaultLocale": null,
  "roles": {
    "admin": [
      1,
      2
    ],
    "note": "a\u0026b",
    "empty": {}
  }
}
)";

// Has only four keys and a null `roles`, for cases where the reply matters less than the request.
const std::string kMinimalUserReply = R"({"id":40,"name":"worker1","archived":true,"roles":null})";
// Keys the server left out print as null and are not omitted, so each record shows the same ten
// keys. A null `roles` stays null and does not become an empty object.
const std::string kMinimalUserPrinted = R"({
  "id": 40,
  "name": "worker1",
  "archived": true,
  "displayName": null,
  "firstName": null,
  "lastName": null,
  "email": null,
  "job": null,
  "defaultLocale": null,
  "roles": null
}
)";

// Covers the two reading commands. `ls` turns its flags into a query string, while `get` puts its
// one argument into the path as given, so `me` is sent as `/api/user/me` and it is left to the
// server to refuse it.
TEST(User, ListAndGet) {
    // The query value `%5B1%2C2%2C30%5D` is `[1,2,30]` percent-encoded: the ids of both
    // `--group-ids` flags are joined into one list, in the order given, and `archived` comes
    // before it. Without flags there is no query. Failures name the path without its leading
    // slash, while the `Request url` line shows the full address including the query. A reply of
    // `{"id":"5"}` arrives with status 200 but still fails, because the id must be a number; the
    // reply is then quoted unchanged after the parse error.
    const std::vector<Case> cases = {
        {.name = "ls prints every user",
         .args = {"user", "ls"},
         .stubs = {reply("GET", "/api/user", 200, "[" + kUserReply + "," + kMinimalUserReply + "]")},
         .out = printedList({kUserPrinted, kMinimalUserPrinted}),
         .requests = {{"GET", "/api/user"}}},
        {.name = "list alias with archived and bracketed group ids from two flags",
         .args = {"user", "list", "-a", "--group-ids=1,2", "--group-ids", "30"},
         .stubs = {reply("GET", "/api/user", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/user", "archived=true&groupIds=%5B1%2C2%2C30%5D"}}},
        {.name = "group ids alone",
         .args = {"user", "ls", "--group-ids=7"},
         .stubs = {reply("GET", "/api/user", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/user", "groupIds=%5B7%5D"}}},
        {.name = "ls failure names the path",
         .args = {"user", "ls", "--all"},
         .stubs = {reply("GET", "/api/user", 401, "")},
         .err = "Error running GET api/user: Not authenticated. Maybe token expired or got revoked?\n"
                "Request url: {url}/api/user?archived=true\n",
         .status = 1,
         .requests = {{"GET", "/api/user", "archived=true"}}},
        {.name = "get prints the record",
         .args = {"user", "get", "12"},
         .stubs = {reply("GET", "/api/user/12", 200, kUserReply)},
         .out = kUserPrinted,
         .requests = {{"GET", "/api/user/12"}}},
        {.name = "get puts the argument into the path unchecked",
         .args = {"user", "get", "me"},
         .stubs = {reply("GET", "/api/user/me", 404, R"({"error":"no such user"})")},
         .err = "Error running GET api/user/me: Requested resource not found. Original error: "
                "{\"error\":\"no such user\"}\nRequest url: {url}/api/user/me\n",
         .status = 1,
         .requests = {{"GET", "/api/user/me"}}},
        {.name = "get of a reply that does not decode",
         .args = {"user", "get", "5"},
         .stubs = {reply("GET", "/api/user/5", 200, R"({"id":"5"})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"id\":\"5\"}\n",
         .status = 1,
         .requests = {{"GET", "/api/user/5"}}},
        {.name = "get without argument",
         .args = {"user", "get"},
         .err = usageError("accepts 1 arg(s), received 0"),
         .status = 1},
        {.name = "get with two arguments",
         .args = {"user", "get", "1", "2"},
         .err = usageError("accepts 1 arg(s), received 2"),
         .status = 1},
        {.name = "get unconfigured",
         .args = {"user", "get", "1"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    // The cases with a wrong number of arguments and the unconfigured one list no requests, since
    // they must end before the server is reached.
    for (const auto& c : cases) runCase(c);
}

// The body comes from one of two sources, never from a mix: a non-empty standard input is sent
// byte for byte, with its spacing and final line break, and the flags are then ignored. Otherwise
// the body is built from the flags.
TEST(User, CreateBuildsTheBodyFromFlagsOrTakesStdin) {
    // Keys are sorted by their JSON names, which differ from the flag names: `--username` becomes
    // `name` and `--is-app` becomes `app`. The filter ids have three outcomes: -1, the default,
    // leaves the key out, 0 sends null, and 7 sends 7. `--is-app` goes by whether it was given, so
    // `--is-app=false` sends `"app":false`, while leaving it off sends nothing. `--username` must
    // be set even when standard input supplies the body, although its value is then unused.
    // Replies with 200 and with 201 both count as created.
    const std::vector<Case> cases = {
        {.name = "only flags that carry a value",
         .args = {"user", "create", "-u", "worker1", "--job=welder"},
         .stubs = {reply("POST", "/api/user", 201, kUserReply)},
         .out = kUserPrinted,
         .requests = {{"POST", "/api/user", "", R"({"job":"welder","name":"worker1"})"}}},
        {.name = "every flag, keys in ascending order, filter 0 is null, html escaped",
         .args = {"user", "new", "--username=w2", "-p", "s3cret", "--first-name=A<B>&C", "--last-name=Lee",
                  "--email=w2@plant.example", "--job=fitter", "--default-locale=de",
                  "--classifier-filter-editor-id=0", "--classifier-filter-assistant-id=7", "--is-app"},
         .stubs = {reply("POST", "/api/user", 200, kMinimalUserReply)},
         .out = kMinimalUserPrinted,
         .requests = {{"POST", "/api/user", "",
                       R"({"app":true,"defaultLocale":"de","email":"w2@plant.example",)"
                       R"("externalClassifierFilterAssistant":7,"externalClassifierFilterEditor":null,)"
                       R"("firstName":"A\u003cB\u003e\u0026C","job":"fitter","lastName":"Lee","name":"w2",)"
                       R"("password":"s3cret"})"}}},
        {.name = "editor filter 7, assistant filter left at -1",
         .args = {"user", "create", "-u", "w3", "--classifier-filter-editor-id=7",
                  "--classifier-filter-assistant-id=-1"},
         .stubs = {reply("POST", "/api/user", 200, kMinimalUserReply)},
         .out = kMinimalUserPrinted,
         .requests = {{"POST", "/api/user", "", R"({"externalClassifierFilterEditor":7,"name":"w3"})"}}},
        {.name = "is-app=false is sent because it was given",
         .args = {"user", "create", "-u", "w4", "--is-app=false"},
         .stubs = {reply("POST", "/api/user", 200, kMinimalUserReply)},
         .out = kMinimalUserPrinted,
         .requests = {{"POST", "/api/user", "", R"({"app":false,"name":"w4"})"}}},
        {.name = "stdin replaces the flags and is sent unchanged",
         .args = {"user", "create", "-u", "ignored", "--job=ignored"},
         .stdinFile = "{\"name\": \"from-file\",\n  \"job\": \"x & y\"}\n",
         .stubs = {reply("POST", "/api/user", 201, kMinimalUserReply)},
         .out = kMinimalUserPrinted,
         .requests = {{"POST", "/api/user", "", "{\"name\": \"from-file\",\n  \"job\": \"x & y\"}\n"}}},
        {.name = "stdin that is not JSON is sent as well; the refusal is reported",
         .args = {"user", "create", "-u", "x"},
         .stdinFile = "not json at all",
         .stubs = {reply("POST", "/api/user", 400, "bad body")},
         .err = "Error creating user: The server returned the following error: bad body\nRequest url: {url}/api/user\n",
         .status = 1,
         .requests = {{"POST", "/api/user", "", "not json at all"}}},
        {.name = "an empty stdin file counts as no input",
         .args = {"user", "create", "-u", "w5"},
         .stdinFile = "",
         .stubs = {reply("POST", "/api/user", 200, kMinimalUserReply)},
         .out = kMinimalUserPrinted,
         .requests = {{"POST", "/api/user", "", R"({"name":"w5"})"}}},
        {.name = "username is required",
         .args = {"user", "create", "--job=welder"},
         .err = usageError("required flag(s) \"username\" not set"),
         .status = 1},
        {.name = "username is required also with a body on stdin",
         .args = {"user", "create"},
         .stdinFile = R"({"name":"x"})",
         .err = usageError("required flag(s) \"username\" not set"),
         .status = 1},
        {.name = "create unconfigured",
         .args = {"user", "create", "-u", "x"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "a reply that does not decode",
         .args = {"user", "create", "-u", "x"},
         .stubs = {reply("POST", "/api/user", 201, "created")},
         .err = "Error parsing response from server: <*>\nOriginal response: created\n",
         .status = 1,
         .requests = {{"POST", "/api/user", "", R"({"name":"x"})"}}},
    };
    // Standard input is not checked on the client: `not json at all` is posted as it is, and the
    // server's 400 produces the error.
    for (const auto& c : cases) runCase(c);
}

// Update takes the same flags as create but needs none of them, and it reads its body from the
// flags alone. Delete reports success by its exit status, with nothing printed.
TEST(User, UpdateAndDelete) {
    // An update without flags still sends a request, with `{}` as its body. The case with standard
    // input expects a body made only of the two flags, with filter 0 turned into null as in
    // create. For delete, 204 is the success answer and 202 is treated as a failure even though it
    // is a 2xx status. The statuses 403 and 404 get a wording of their own followed by the
    // server's text; a 202 falls under the general `The server returned the following error`.
    const std::vector<Case> cases = {
        {.name = "is-app=false alone",
         .args = {"user", "update", "12", "--is-app=false"},
         .stubs = {reply("PATCH", "/api/user/12", 200, kUserReply)},
         .out = kUserPrinted,
         .requests = {{"PATCH", "/api/user/12", "", R"({"app":false})"}}},
        {.name = "no flag sends an empty object",
         .args = {"user", "update", "12"},
         .stubs = {reply("PATCH", "/api/user/12", 200, kUserReply)},
         .out = kUserPrinted,
         .requests = {{"PATCH", "/api/user/12", "", "{}"}}},
        {.name = "stdin is never the body of an update",
         .args = {"user", "update", "12", "--classifier-filter-assistant-id=0", "-p", "new"},
         .stdinFile = R"({"name":"from-file"})",
         .stubs = {reply("PATCH", "/api/user/12", 200, kMinimalUserReply)},
         .out = kMinimalUserPrinted,
         .requests = {{"PATCH", "/api/user/12", "", R"({"externalClassifierFilterAssistant":null,"password":"new"})"}}},
        {.name = "update failure",
         .args = {"user", "update", "12", "--job=x"},
         .stubs = {reply("PATCH", "/api/user/12", 403, "forbidden")},
         .err = "Error updating user: No permissions for this request. Original error: forbidden\n"
                "Request url: {url}/api/user/12\n",
         .status = 1,
         .requests = {{"PATCH", "/api/user/12", "", R"({"job":"x"})"}}},
        {.name = "update without argument",
         .args = {"user", "update", "--job=x"},
         .err = usageError("accepts 1 arg(s), received 0"),
         .status = 1},
        {.name = "update unconfigured",
         .args = {"user", "update", "1"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "delete prints nothing",
         .args = {"user", "del", "5"},
         .stubs = {reply("DELETE", "/api/user/5", 204, "")},
         .requests = {{"DELETE", "/api/user/5"}}},
        {.name = "delete of a missing user",
         .args = {"user", "delete", "999"},
         .stubs = {reply("DELETE", "/api/user/999", 404, "user 999 not found")},
         .err = "Error running DELETE api/user/999: Requested resource not found. Original error: user 999 not found\n"
                "Request url: {url}/api/user/999\n",
         .status = 1,
         .requests = {{"DELETE", "/api/user/999"}}},
        {.name = "delete answered with 202 is an error",
         .args = {"user", "delete", "6"},
         .stubs = {reply("DELETE", "/api/user/6", 202, "queued")},
         .err = "Error running DELETE api/user/6: The server returned the following error: queued\n"
                "Request url: {url}/api/user/6\n",
         .status = 1,
         .requests = {{"DELETE", "/api/user/6"}}},
        {.name = "delete without argument",
         .args = {"user", "delete"},
         .err = usageError("accepts 1 arg(s), received 0"),
         .status = 1},
    };
    // The prefix of an error depends on the command: a failed update says `Error updating user`,
    // while a failed delete names the method and the path.
    for (const auto& c : cases) runCase(c);
}

// Adding and removing a role send no body; everything is in the path, first the user, then the
// role. Their success message is expected on the error stream, so standard output stays free of
// it.
TEST(User, RolesAndPush) {
    // The flags decide the path by name and not by position: `--role-id=9 --user-id=30` gives
    // `/api/user/30/role/9`. A push sends `useLatestVersion` as false when `--latest` is missing,
    // but leaves out `lang` and the step id when they are not given, and also a step id of -2,
    // since only positive ones are sent. The printed id is read from the reply: in the case with
    // every flag, 8 is sent and 9 is printed. Other keys of the reply are dropped. Several missing
    // flags are named in alphabetical order.
    const std::vector<Case> cases = {
        {.name = "add role",
         .args = {"user", "add", "role", "--user-id=3", "--role-id=4"},
         .stubs = {reply("PUT", "/api/user/3/role/4", 200, R"({"id":3})")},
         .err = "Successfully attached role to user\n",
         .requests = {{"PUT", "/api/user/3/role/4"}}},
        {.name = "add role failure",
         .args = {"user", "add", "role", "--user-id=3", "--role-id=4"},
         .stubs = {reply("PUT", "/api/user/3/role/4", 401, "")},
         .err = "Error attaching role to user: Not authenticated. Maybe token expired or got revoked?\n"
                "Request url: {url}/api/user/3/role/4\n",
         .status = 1,
         .requests = {{"PUT", "/api/user/3/role/4"}}},
        {.name = "add role needs both flags",
         .args = {"user", "add", "role", "--user-id=3"},
         .err = usageError("required flag(s) \"role-id\" not set"),
         .status = 1},
        {.name = "add role takes no argument",
         .args = {"user", "add", "role", "3", "--user-id=3", "--role-id=4"},
         .err = usageError("unknown command \"3\" for \"zem user add role\""),
         .status = 1},
        {.name = "remove role",
         .args = {"user", "remove", "role", "--role-id=9", "--user-id=30"},
         .stubs = {reply("DELETE", "/api/user/30/role/9", 204, "")},
         .err = "Successfully removed role from user\n",
         .requests = {{"DELETE", "/api/user/30/role/9"}}},
        {.name = "remove role failure",
         .args = {"user", "remove", "role", "--role-id=9", "--user-id=30"},
         .stubs = {reply("DELETE", "/api/user/30/role/9", 500, "boom")},
         .err = "Error removing role from user: The server returned the following error: boom\n"
                "Request url: {url}/api/user/30/role/9\n",
         .status = 1,
         .requests = {{"DELETE", "/api/user/30/role/9"}}},
        {.name = "remove role unconfigured",
         .args = {"user", "remove", "role", "--role-id=9", "--user-id=30"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "push with the two required flags",
         .args = {"user", "push-instruction", "--user-id=3", "--instruction-id=8"},
         .stubs = {reply("POST", "/api/user/3/push-instruction", 200, R"({"instructionId":8,"other":1})")},
         .out = "{\n  \"instructionId\": 8\n}\n",
         .requests = {{"POST", "/api/user/3/push-instruction", "", R"({"instructionId":8,"useLatestVersion":false})"}}},
        {.name = "push with every flag",
         .args = {"user", "pi", "--user-id=3", "--instruction-id=8", "--latest", "-l", "de_DE",
                  "--step-version-persistent-id=55"},
         .stubs = {reply("POST", "/api/user/3/push-instruction", 200, R"({"instructionId":9})")},
         .out = "{\n  \"instructionId\": 9\n}\n",
         .requests = {{"POST", "/api/user/3/push-instruction", "",
                       R"({"instructionId":8,"lang":"de_DE","stepVersionPersistentId":55,"useLatestVersion":true})"}}},
        {.name = "push leaves out a step id that is not positive",
         .args = {"user", "push-instruction", "--user-id=3", "--instruction-id=8", "--step-version-persistent-id=-2"},
         .stubs = {reply("POST", "/api/user/3/push-instruction", 200, R"({"instructionId":8})")},
         .out = "{\n  \"instructionId\": 8\n}\n",
         .requests = {{"POST", "/api/user/3/push-instruction", "", R"({"instructionId":8,"useLatestVersion":false})"}}},
        {.name = "push failure",
         .args = {"user", "push-instruction", "--user-id=3", "--instruction-id=8"},
         .stubs = {reply("POST", "/api/user/3/push-instruction", 400, "instruction not active")},
         .err = "Error fetching users: The server returned the following error: instruction not active\n"
                "Request url: {url}/api/user/3/push-instruction\n",
         .status = 1,
         .requests = {{"POST", "/api/user/3/push-instruction", "", R"({"instructionId":8,"useLatestVersion":false})"}}},
        {.name = "push needs both flags",
         .args = {"user", "pi"},
         .err = usageError("required flag(s) \"instruction-id\", \"user-id\" not set"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// Talks to the server directly instead of using a table of cases, because it looks at the headers
// of the recorded requests.
TEST(User, EveryRequestCarriesTheFixedHeaders) {
    StubServer server;
    // The two commands differ in method and reply, one with a body and one without, so the header
    // checks do not rest on one kind of request.
    server.reply("GET", "/api/user", 200, "[]");
    server.reply("DELETE", "/api/user/5", 204, "");
    Sandbox box;
    // The token is given explicitly so that the `Authorization` value expected below is known.
    box.configure(server, "tok-123");
    // Both runs go to the same server, which collects their requests. These are EXPECT checks, so
    // the second command runs even if the first one fails.
    EXPECT_EQ(box.run({"user", "ls"}).status, 0);
    EXPECT_EQ(box.run({"user", "delete", "5"}).status, 0);
    auto got = server.requests();
    // Stops the test here if a request is missing or there is one too many, as the loop below
    // would otherwise check the wrong set, or nothing at all.
    ASSERT_EQ(got.size(), 2u);
    for (const auto& request : got) {
        // Adds the request line to a failure message, which tells the two passes of the loop
        // apart.
        SCOPED_TRACE(request.line());
        EXPECT_EQ(request.header("Authorization"), "Bearer tok-123");
        EXPECT_EQ(request.header("User-Agent"), kUserAgent);
        // Expected on GET and DELETE as well, although neither of them carries a body here.
        EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
    server.verify();
}

TEST(User, HelpNamesEveryFlag) {
    // The line with both `ls, list` covers the alias that the list case above uses.
    expectHelp({"user", "ls"}, {"List all users", "ls, list", "-a, --all Include archived users",
                                "--group-ids ints Filter the users by group IDs"});
    expectHelp({"user", "get"}, {"Get user by ID", "zem user get [user-id] [flags]"});
    // Shared by create and update, so a changed flag text has to be changed only here, and both
    // commands must keep showing it alike. The default of -1 for the two filter ids is what lets 0
    // mean `no filter`: a default of 0 could not be told apart from a filter that is to be
    // cleared.
    const std::vector<std::string> editFlags = {
        "-u, --username string The user name which will be used for login",
        "-p, --password string The password of the user",
        "--first-name string First name of the user",
        "--last-name string Last name of the user",
        "--email string Email address of the user",
        "--job string The job title",
        "--default-locale string The default locale for the user",
        "--classifier-filter-editor-id int The id of the classifier filter used in the editor (0 for no filter) "
        "(default -1)",
        "--classifier-filter-assistant-id int The id of the classifier filter used in the assistant (0 for no "
        "filter) (default -1)",
        "--is-app Setting this flag means the user object is an app which can't login to the interface",
    };
    // Works on a copy, so the lines added for create do not end up among those expected for
    // update.
    auto create = editFlags;
    create.insert(create.end(), {"Create a user. A unique username must be set.", "create, new"});
    expectHelp({"user", "create"}, create);
    // Starts again from the shared list; only the description and the usage line with the user id
    // differ.
    auto update = editFlags;
    update.insert(update.end(), {"Update a user. Specified by the user id", "zem user update [user-id] [flags]"});
    expectHelp({"user", "update"}, update);
    expectHelp({"user", "delete"}, {"Delete a user by ID", "delete, del"});
    // The groups `add` and `remove` list their subcommand, while the flags belong to `role` and
    // are checked one level down.
    expectHelp({"user", "add"}, {"Add objects to user", "role Add specified role to specified user"});
    expectHelp({"user", "remove"}, {"Remove object from user", "role Remove specified role from specified user"});
    // Both role commands take the same two flags with the same texts, so one loop covers them.
    for (const char* group : {"add", "remove"})
        expectHelp({"user", group, "role"}, {"--user-id int The id of the user", "--role-id int The id of the role"});
    // Asks through the alias `pi` and expects the help of the full command. The description is
    // wrapped over several lines in the output, so it is listed in pieces that break where the
    // lines do; rewording it can move those breaks.
    expectHelp({"user", "pi"},
               {"To push an instruction to a user the instruction must be in the state active or",
                "archived. If the user is logged into the assistant this command will open the",
                "instruction directly.", "The pushed instruction id will be returned.", "push-instruction, pi",
                "--user-id int User ID to push instruction to (required)",
                "--instruction-id int Instruction ID which should be pushed (required)",
                "--latest Set for pushing the latest version of this instruction",
                "-l, --lang string Set the language of the instruction opened in assistant",
                "--step-version-persistent-id int The version persistent ID of the step which should initially be "
                "opened"});
}

}  // namespace
}  // namespace zem::e2e
