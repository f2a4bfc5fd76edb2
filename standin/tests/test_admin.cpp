// Scenarios of the stand-in itself and of the connection and administration commands.

#include <signal.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "driver.hpp"

namespace standin::scenario {
namespace {

// Talks to the server over plain HTTP, without zem, to cover an accepted token, a wrong one, a
// missing record and a path without a route.
TEST(StandInServer, PrintsItsUrlChecksTheTokenAndStopsCleanly) {
    StandIn server;
    int status = 0;
    std::string body = fetch(server, "/api/version", &status);
    EXPECT_EQ(status, 200);
    // The body is compared as text, so the order of the keys and the absence of spaces are part of
    // what is checked.
    EXPECT_EQ(body, R"({"build":"standin","version":"7.4.0","db":"in-memory"})");

    httplib::Client client(server.url());
    auto refused = client.Get("/api/version", {{"Authorization", "Bearer wrong"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    EXPECT_EQ(refused->body, R"({"code":401,"message":"Unauthorized: missing or unknown bearer token"})");

    fetch(server, "/api/order/999", &status);
    EXPECT_EQ(status, 404);
    EXPECT_EQ(fetch(server, "/api/no-such-thing", &status), R"({"code":404,"message":"No resource /api/no-such-thing"})");

    // Status 0 means that the server caught the signal and exited by itself; had SIGINT (2) ended
    // it, stop would return 130.
    EXPECT_EQ(server.stop(SIGINT), 0);
}

TEST(StandInServer, StopsOnSigtermAndRefusesABrokenDataFile) {
    StandIn server;
    EXPECT_EQ(server.stop(SIGTERM), 0);

    Workspace ws;
    // The list and the object are both left open, so the text cannot be parsed.
    ws.write("broken.json", "{\"users\": [");
    Result r = runProgram(STANDIN_BINARY, {"--data", ws.path("broken.json").string()}, ws.dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not a JSON object"), std::string::npos) << r.err;
    // Standard output stays empty on a refused start, which matters because StandIn takes the
    // first line there for the URL.
    EXPECT_EQ(r.out, "");

    r = runProgram(STANDIN_BINARY, {"--port", "x"}, ws.dir());
    // A bad command line gives 2, while the unusable data file above gives 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--port needs a number"), std::string::npos) << r.err;
}

TEST(StandInServer, APortInUseIsRefusedAndAFreedOneTakenAgain) {
    StandIn first;
    // The URL has a colon after "http" as well, so the port is what follows the last one.
    const std::string port = first.url().substr(first.url().rfind(':') + 1);
    int status = 0;
    // This request gives the port a real connection before the restart further down.
    fetch(first, "/api/version", &status);
    ASSERT_EQ(status, 200);

    // A second stand-in on the same port must not start (were it to serve, `timeout` ends it).
    Workspace ws;
    // `timeout` passes on the exit status of its command and returns 124 when the time runs out,
    // so a status of 1 shows that the second server gave up by itself.
    Result second = runProgram("/usr/bin/timeout", {"10", STANDIN_BINARY, "--port", port, "--quiet"}, ws.dir());
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "tarvello-standin: cannot listen on 127.0.0.1:" + port + "\n");
    EXPECT_EQ(second.out, "");
    // The failed start must leave the first server answering.
    fetch(first, "/api/version", &status);
    EXPECT_EQ(status, 200);

    // Once the first has stopped, its port is free at once, connections in TIME_WAIT or not.
    EXPECT_EQ(first.stop(SIGTERM), 0);
    // StandIn puts this after its own "--port 0", and the URL check below shows that the later
    // value wins.
    StandIn again({"--port", port});
    EXPECT_EQ(again.url(), "http://127.0.0.1:" + port);
    fetch(again, "/api/version", &status);
    EXPECT_EQ(status, 200);
}

TEST(LoginScenario, LoginWritesTheConfigurationAndPingUsesIt) {
    StandIn server;
    Workspace ws;
    Result bad = ws.zem({"login", "--host=" + server.url(), "--token=wrong"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Error pinging server. Not authenticated. Maybe token expired or got revoked?"),
              std::string::npos)
        << bad.err;
    // A refused login must leave no configuration behind.
    EXPECT_FALSE(std::filesystem::exists(ws.path(".zem.yml")));

    Result login = ws.zem({"login", "--host=" + server.url(), "--token=" + server.token()});
    ASSERT_EQ(login.status, 0) << login.err;
    // The space before the last line break belongs to the expected output, as the comparison is
    // exact.
    std::string expected = "{\n  \"server\": \"" + server.url() + "\",\n  \"version\": \"7.4.0\"\n} \n";
    EXPECT_EQ(login.out, expected);
    EXPECT_NE(ws.read(".zem.yml").find("host: " + server.url()), std::string::npos);

    // No host or token is given, and runProgram clears ZEM_HOST and ZEM_TOKEN, so ping depends on
    // the file that login wrote.
    Result ping = ws.zem({"ping"});
    EXPECT_EQ(ping.status, 0) << ping.err;
    EXPECT_EQ(ping.out, expected);
}

// The steps build on each other and on the built-in data: users 1 to 4 exist, so the new one gets
// 5, and the later commands name that number directly.
TEST(UserScenario, CreateAttachRoleUpdateAndDelete) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    Result ls = ws.zem({"user", "ls"});
    ASSERT_EQ(ls.status, 0) << ls.err;
    EXPECT_EQ(ids(ls.json()), (std::vector<std::int64_t>{1, 2, 3}));
    // With -a the listing also has user 4, which the plain one leaves out.
    EXPECT_EQ(ids(ws.zem({"user", "ls", "-a"}).json()), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(ids(ws.zem({"user", "ls", "--group-ids=2"}).json()), (std::vector<std::int64_t>{3}));

    Result created = ws.zem({"user", "create", "-u", "worker9", "--job=welder", "--email=w9@example.com"});
    ASSERT_EQ(created.status, 0) << created.err;
    Json user = created.json();
    EXPECT_EQ(user.get("id").asInt(), 5);
    EXPECT_EQ(user.get("name").asString(), "worker9");
    EXPECT_EQ(user.get("job").asString(), "welder");

    Result again = ws.zem({"user", "create", "-u", "worker9"});
    EXPECT_EQ(again.status, 1);
    // The message is looked for in its raw JSON form, hence the backslashes before the quotes.
    EXPECT_NE(again.err.find("A user with the name \\\"worker9\\\" already exists"), std::string::npos) << again.err;

    Result role = ws.zem({"user", "add", "role", "--user-id=5", "--role-id=3"});
    EXPECT_EQ(role.status, 0) << role.err;
    // The success message goes to standard error, not to standard output.
    EXPECT_EQ(role.err, "Successfully attached role to user\n");
    // Reads the user again, so the role is checked as the server stored it.
    Json fetched = ws.zem({"user", "get", "5"}).json();
    ASSERT_EQ(fetched.get("roles").items().size(), 1u);
    EXPECT_EQ(fetched.get("roles").items()[0].get("name").asString(), "Worker");

    Result updated = ws.zem({"user", "update", "5", "--first-name=Wanda"});
    ASSERT_EQ(updated.status, 0) << updated.err;
    EXPECT_EQ(updated.json().get("firstName").asString(), "Wanda");

    Result push = ws.zem({"user", "push-instruction", "--user-id=5", "--instruction-id=2"});
    ASSERT_EQ(push.status, 0) << push.err;
    EXPECT_EQ(push.json().get("instructionId").asInt(), 2);
    // Instruction 5 is refused for its state, whereas instruction 2 above was accepted for the
    // same user.
    Result pushDraft = ws.zem({"user", "push-instruction", "--user-id=5", "--instruction-id=5"});
    EXPECT_EQ(pushDraft.status, 1);
    EXPECT_NE(pushDraft.err.find("Only instructions in the state active or archived can be pushed"), std::string::npos);

    EXPECT_EQ(ws.zem({"user", "delete", "5"}).status, 0);
    Result gone = ws.zem({"user", "get", "5"});
    EXPECT_EQ(gone.status, 1);
    // zem puts its own sentence in front and keeps the server's JSON body unchanged behind it.
    EXPECT_NE(gone.err.find("Requested resource not found. Original error: {\"code\":404,\"message\":\"User with id 5 "
                            "not found\"}"),
              std::string::npos)
        << gone.err;
}

TEST(GroupScenario, MembersArchiveAndDelete) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    Result ls = ws.zem({"group", "ls"});
    ASSERT_EQ(ls.status, 0) << ls.err;
    EXPECT_EQ(ids(ls.json()), (std::vector<std::int64_t>{1, 2, 3}));

    // Group 2 starts with user 3 alone: adding 1 and 2 makes three members, and removing 3 leaves
    // two.
    EXPECT_EQ(ws.zem({"group", "add", "2", "--user-ids=1,2"}).status, 0);
    EXPECT_EQ(ws.zem({"group", "get", "2"}).json().get("numOfUser").asInt(), 3);
    EXPECT_EQ(ws.zem({"group", "remove", "2", "--user-ids=3"}).status, 0);
    EXPECT_EQ(ws.zem({"group", "get", "2"}).json().get("numOfUser").asInt(), 2);

    Result unknownUser = ws.zem({"group", "add", "2", "--user-ids=99"});
    EXPECT_EQ(unknownUser.status, 1);
    EXPECT_NE(unknownUser.err.find("User with id 99 not found"), std::string::npos) << unknownUser.err;

    EXPECT_EQ(ws.zem({"group", "archive", "--group-ids=1,2"}).status, 0);
    EXPECT_TRUE(ws.zem({"group", "get", "1"}).json().get("archived").asBool());
    // Both groups were archived in one call, but only group 1 is brought back.
    EXPECT_EQ(ws.zem({"group", "unarchive", "--group-ids=1"}).status, 0);
    EXPECT_FALSE(ws.zem({"group", "get", "1"}).json().get("archived").asBool());

    Result renamed = ws.zem({"group", "update", "1", "--name=Morning shift"});
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_EQ(renamed.json().get("name").asString(), "Morning shift");

    EXPECT_EQ(ws.zem({"group", "delete", "--group-ids=3"}).status, 0);
    EXPECT_EQ(ws.zem({"group", "get", "3"}).status, 1);
    // An identifier of 0 is sent and looked up like other numbers, not taken as an empty list.
    Result none = ws.zem({"group", "delete", "--group-ids=0"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Group with id 0 not found"), std::string::npos) << none.err;
}

TEST(UnitScenario, CustomUnitsComeAndGoSystemUnitsStay) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    Result created = ws.zem({"unit", "create", "Litre"});
    ASSERT_EQ(created.status, 0) << created.err;
    // Five units exist at the start, so the new one gets 6 and the listing below has six elements.
    EXPECT_EQ(created.out, "{\n  \"id\": 6,\n  \"name\": \"Litre\",\n  \"type\": \"custom\"\n}\n");
    EXPECT_EQ(ws.zem({"unit", "get", "6"}).out, created.out);
    EXPECT_EQ(ws.zem({"unit", "ls"}).json().items().size(), 6u);

    // The name is given as an option this time and as a plain argument above; both forms reach the
    // same duplicate check.
    Result twice = ws.zem({"unit", "create", "--name=Litre"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("exists already"), std::string::npos) << twice.err;

    Result system = ws.zem({"unit", "delete", "2"});
    EXPECT_EQ(system.status, 1);
    // The body carries its own code, 1201, in place of the HTTP status that other errors repeat
    // there.
    EXPECT_NE(system.err.find("Error running DELETE /api/unit/2: The server returned the following error: "
                              "{\"code\":1201,\"message\":\"Only custom units can be deleted\"}"),
              std::string::npos)
        << system.err;
    // Unit 4 is refused for a different reason than unit 2: interactions still refer to it.
    Result used = ws.zem({"unit", "delete", "4"});
    EXPECT_EQ(used.status, 1);
    EXPECT_NE(used.err.find("The unit is used by interactions"), std::string::npos) << used.err;

    // Litre is custom and no interaction uses it, so neither refusal applies.
    EXPECT_EQ(ws.zem({"unit", "delete", "6"}).status, 0);
    EXPECT_EQ(ws.zem({"unit", "get", "6"}).status, 1);

    Result roles = ws.zem({"role", "ls"});
    ASSERT_EQ(roles.status, 0);
    EXPECT_EQ(roles.json().items()[0].get("permissions").items().size(), 2u);
}

TEST(FetchAllScenario, GroupListingOverSeveralPages) {
    Workspace ws;
    // The server makes 405 groups from the template, with {n} counting from 1.
    ws.write("groups.json", R"({"bulk": [{"collection": "groups", "count": 405,
        "template": {"name": "Team {n}", "description": "Generated", "archived": false, "userIds": []}}]})");
    // The data file must exist before the server starts. Being declared after the folder, the
    // server is also stopped before the folder is removed.
    StandIn server({"--data", ws.path("groups.json").string()});
    ws.login(server);

    // A page holds at most 200 groups, so 405 of them take at least three requests, which zem
    // joins into one list.
    Result all = ws.zem({"group", "ls", "--page-size=all"});
    ASSERT_EQ(all.status, 0) << all.err;
    Json groups = all.json();
    // ASSERT, because front and back below need a list that is not empty.
    ASSERT_EQ(groups.items().size(), 405u);
    EXPECT_EQ(groups.items().front().get("name").asString(), "Team 1");
    EXPECT_EQ(groups.items().back().get("name").asString(), "Team 405");

    // Without a page size the command returns a single page of 100, not the whole list.
    Result onePage = ws.zem({"group", "ls"});
    EXPECT_EQ(onePage.json().items().size(), 100u);
    // A size above the limit is an error; it is not cut down to 200.
    Result tooLarge = ws.zem({"group", "ls", "--page-size=500"});
    EXPECT_EQ(tooLarge.status, 1);
    EXPECT_NE(tooLarge.err.find("pageSize must be between 1 and 200"), std::string::npos) << tooLarge.err;
}

}  // namespace
}  // namespace standin::scenario
