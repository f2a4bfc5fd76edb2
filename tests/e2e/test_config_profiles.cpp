// Named profiles in the configuration file, token_command, login's token from standard input
// and `zem config`: what each reads, where it writes, and what it refuses before any request.

#include <sys/stat.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {
namespace fs = std::filesystem;

const std::string kVersionReply = R"({"build":"b","version":"1.2.3","db":"d"})";

void addPingReplies(StubServer& server) {
    server.reply("GET", "/api", 200, "");
    server.reply("GET", "/api/version", 200, kVersionReply);
}

std::string pingOutput(const std::string& url) {
    return "{\n  \"server\": \"" + url + "\",\n  \"version\": \"1.2.3\"\n} \n";
}

// A file with a top-level host and token (a dead port) and the profiles "test" and "prod",
// written as each format's users write nested settings. "{url}" is the stub server.
struct ProfileFile {
    const char* name;
    const char* text;
};
// clang-format off
const ProfileFile kProfileFiles[] = {
    {".zem.json", R"({"host": "http://127.0.0.1:1", "token": "top",
  "profiles": {"test": {"host": "{url}", "token": "test-token"}, "prod": {"host": "http://127.0.0.1:1", "token": "p"}}})"},
    {".zem.yaml", "host: http://127.0.0.1:1\ntoken: top\nprofiles:\n  test:\n    host: {url}\n    token: test-token\n"
                  "  prod:\n    host: http://127.0.0.1:1\n    token: p\n"},
    {".zem.toml", "host = \"http://127.0.0.1:1\"\ntoken = \"top\"\n\n[profiles.test]\nhost = \"{url}\"\n"
                  "token = \"test-token\"\n\n[profiles.prod]\nhost = \"http://127.0.0.1:1\"\ntoken = \"p\"\n"},
    {".zem.ini", "host = http://127.0.0.1:1\ntoken = top\n\n[profiles.test]\nhost = {url}\ntoken = test-token\n\n"
                 "[profiles.prod]\nhost = http://127.0.0.1:1\ntoken = p\n"},
    {".zem.env", "HOST=http://127.0.0.1:1\nTOKEN=top\nPROFILES.TEST.HOST={url}\nPROFILES.TEST.TOKEN=test-token\n"
                 "PROFILES.PROD.HOST=http://127.0.0.1:1\nPROFILES.PROD.TOKEN=p\n"},
    {".zem.properties", "host = http://127.0.0.1:1\ntoken = top\nprofiles.test.host = {url}\n"
                        "profiles.test.token = test-token\nprofiles.prod.host = http://127.0.0.1:1\nprofiles.prod.token = p\n"},
    {".zem.hcl", "host = \"http://127.0.0.1:1\"\ntoken = \"top\"\nprofiles \"test\" {\n  host = \"{url}\"\n"
                 "  token = \"test-token\"\n}\nprofiles \"prod\" {\n  host = \"http://127.0.0.1:1\"\n  token = \"p\"\n}\n"},
};
// clang-format on

// --profile and ZEM_PROFILE select the profile's host and token in every format; the
// environment still overrides the profile; without a selection the top level counts.
TEST(ConfigProfiles, SelectedProfileGivesHostAndTokenInEveryFormat) {
    for (const auto& f : kProfileFiles) {
        SCOPED_TRACE(f.name);
        struct Run {
            const char* name;
            std::vector<std::string> args;
            std::map<std::string, std::string> env;
            const char* wantToken;
        };
        const Run runs[] = {
            {"flag", {"--profile", "test", "ping"}, {}, "test-token"},
            {"flag after the command", {"ping", "--profile=test"}, {}, "test-token"},
            {"environment", {"ping"}, {{"ZEM_PROFILE", "test"}}, "test-token"},
            {"flag over environment", {"ping", "--profile=test"}, {{"ZEM_PROFILE", "prod"}}, "test-token"},
            {"ZEM_TOKEN over the profile", {"ping", "--profile=test"}, {{"ZEM_TOKEN", "env-token"}}, "env-token"},
        };
        for (const auto& run : runs) {
            SCOPED_TRACE(run.name);
            StubServer server;
            addPingReplies(server);
            Sandbox box;
            box.writeFile(f.name, fill(f.text, server.url()));
            RunOptions options;
            options.env = run.env;
            auto r = box.run(run.args, options);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out, pingOutput(server.url()));
            ASSERT_EQ(server.requests().size(), 2u);
            EXPECT_EQ(server.requests()[0].header("Authorization"), std::string("Bearer ") + run.wantToken);
            server.verify();
        }
    }
}

// An unknown profile ends the command before any request, naming the file and its profiles.
TEST(ConfigProfiles, UnknownProfileIsRefusedBeforeAnyRequest) {
    for (const auto& f : kProfileFiles) {
        SCOPED_TRACE(f.name);
        StubServer server;
        Sandbox box;
        box.writeFile(f.name, fill(f.text, server.url()));
        const std::string file = fs::canonical(box.cwd()).string() + "/" + f.name;
        auto r = box.run({"ping", "--profile", "staging"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        std::string names = std::string(f.name) == ".zem.env" ? "PROD, TEST" : "prod, test";
        EXPECT_EQ(r.err, "Profile \"staging\" not found in " + file + "; profiles: " + names + "\n");
        EXPECT_TRUE(server.requests().empty());
        server.verify();
    }
    Sandbox box;
    auto none = box.run({"user", "ls", "--profile=x"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "Profile \"x\" not found: no config file found\n");
}

// login --profile writes host, token and insecure into that profile and keeps every other
// key and profile as it was.
TEST(ConfigProfiles, LoginWritesIntoTheProfile) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;  // "{url}" is the server
    };
    const Case cases[] = {
        {".zem.yaml", "host: https://top.example\nprofiles:\n  prod:\n    host: https://prod.example\n    token: p\n",
         "host: https://top.example\nprofiles:\n    prod:\n        host: https://prod.example\n        token: p\n"
         "    test:\n        host: {url}\n        insecure: false\n        token: new\n"},
        {".zem.json", R"({"host": "https://top.example", "Profiles": {"test": {"host": "https://old.example", "keep": 1.50}}})",
         "{\n  \"host\": \"https://top.example\",\n  \"Profiles\": {\n    \"test\": {\n      \"host\": \"{url}\",\n"
         "      \"insecure\": false,\n      \"keep\": 1.50,\n      \"token\": \"new\"\n    }\n  }\n}\n"},
        {".zem.ini", "host = https://top.example\n", "host = https://top.example\n\n[profiles.test]\nhost = {url}\n"
                                                    "insecure = false\ntoken = new\n"},
        {".zem.env", "HOST=https://top.example\n", "HOST=https://top.example\nPROFILES.TEST.HOST={url}\n"
                                                  "PROFILES.TEST.INSECURE=false\nPROFILES.TEST.TOKEN=new\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubServer server;
        addPingReplies(server);
        Sandbox box;
        box.writeFile(c.name, c.before);
        auto r = box.run({"login", "--profile=test", "--host=" + server.url(), "--token=new"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "Logged in successfully\n");
        EXPECT_EQ(box.readFile(c.name), fill(c.after, server.url()));
        server.verify();
    }
}

// Without any file, login --profile creates ./.zem.yml holding only that profile.
TEST(ConfigProfiles, LoginCreatesTheFileWithTheProfile) {
    StubServer server;
    addPingReplies(server);
    Sandbox box;
    auto r = box.run({"login", "--host=" + server.url(), "--token=new"}, RunOptions{.env = {{"ZEM_PROFILE", "ci"}}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(box.readFile(".zem.yml"), "profiles:\n    ci:\n        host: " + server.url() +
                                            "\n        insecure: false\n        token: new\n");
    server.verify();
}

// Writes ./.zem.yaml with the profiles "a" and "b", both on `server`, with their tokens.
void writeProfilesAB(const Sandbox& box, const StubServer& server, const std::string& tokenA,
                     const std::string& tokenB) {
    box.writeFile(".zem.yaml", "profiles:\n  a:\n    host: " + server.url() + "\n    token: " + tokenA +
                                   "\n  b:\n    host: " + server.url() + "\n    token: " + tokenB + "\n");
}

// Returns the Authorization header of every request `server` received, in order.
std::vector<std::string> authorizations(const StubServer& server) {
    std::vector<std::string> headers;
    for (const auto& request : server.requests()) headers.push_back(request.header("Authorization"));
    return headers;
}

// ping --all-profiles pings each profile with its own host and token and prints one result
// per profile; one failing profile fails the command after all are printed.
TEST(ConfigProfiles, PingAllProfiles) {
    StubServer server;
    server.reply("GET", "/api", 200, "");
    server.reply("GET", "/api/version", 200, kVersionReply);
    server.reply("GET", "/api", 401, "");
    Sandbox box;
    writeProfilesAB(box, server, "ta", "tb");
    auto r = box.run({"ping", "--all-profiles"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(0, r.out.find("\"error\"")),
              "[\n  {\n    \"profile\": \"a\",\n    \"server\": \"" + server.url() +
                  "\",\n    \"version\": \"1.2.3\"\n  },\n  {\n    ");
    EXPECT_NE(r.out.find("\"error\": \"Error pinging server. Not authenticated."), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("\"profile\": \"b\"\n  }\n]\n")) << r.out;
    EXPECT_EQ(r.err, "Error pinging profiles: b\n");
    EXPECT_EQ(authorizations(server), (std::vector<std::string>{"Bearer ta", "Bearer ta", "Bearer tb"}));
    server.verify();
}

// With the JSON error format, a profile's error hides its token, in whatever form the server
// echoed it.
TEST(ConfigProfiles, PingAllProfilesHidesAnEchoedTokenInJsonMode) {
    StubServer server;
    server.reply("GET", "/api", 400, R"({"detail":"token t\/a refused"})");
    server.reply("GET", "/api", 403, "token t%2Bb refused");
    Sandbox box;
    writeProfilesAB(box, server, "t/a", "t+b");
    auto r = box.run({"ping", "--all-profiles", "--error-format=json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "[\n  {\n    \"error\": \"Error pinging server. The server returned the following error: "
                     "{\\\"detail\\\":\\\"token *** refused\\\"}\\nRequest url: " + server.url() + "/api\",\n"
                     "    \"profile\": \"a\"\n  },\n  {\n    \"error\": \"Error pinging server. No permissions for this "
                     "request. Original error: token *** refused\\nRequest url: " + server.url() + "/api\",\n"
                     "    \"profile\": \"b\"\n  }\n]\n");
    EXPECT_EQ(r.err, R"({"error":"Error pinging profiles: a, b","exitCode":1})" "\n");
    EXPECT_EQ(authorizations(server), (std::vector<std::string>{"Bearer t/a", "Bearer t+b"}));
    server.verify();
}

// A host and a token travel together: with --all-profiles a host or a token from the
// environment would mix one profile's with every other's, so they are refused before any
// request (and before any token command runs).
TEST(ConfigProfiles, PingAllProfilesRefusesHostAndTokenFromTheEnvironment) {
    for (const std::string variable : {"ZEM_HOST", "ZEM_TOKEN", "ZEM_TOKEN_COMMAND"}) {
        for (const bool detailed : {false, true}) {
            SCOPED_TRACE(variable + (detailed ? " detailed" : " plain"));
            StubServer server;
            Sandbox box;
            box.writeFile(".zem.yaml", "profiles:\n  a:\n    host: " + server.url() + "\n    token: ta\n");
            const std::string value = variable == "ZEM_HOST" ? server.url() : "touch ran";
            std::vector<std::string> args = {"ping", "--all-profiles"};
            if (detailed) args.push_back("--exit-codes=detailed");
            auto r = box.run(args, RunOptions{.env = {{variable, value}}});
            EXPECT_EQ(r.status, detailed ? 2 : 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, variable +
                                 " cannot be used with --all-profiles: each profile is pinged with its own host and token\n");
            EXPECT_TRUE(server.requests().empty());
            EXPECT_FALSE(fs::exists(box.cwd() / "ran"));
            server.verify();
        }
    }
    SCOPED_TRACE("set but empty counts as unset: the profile's own host and token are used");
    StubServer server;
    server.reply("GET", "/api", 401, "");
    Sandbox box;
    box.writeFile(".zem.yaml", "profiles:\n  a:\n    host: " + server.url() + "\n    token: ta\n");
    auto r = box.run({"ping", "--all-profiles"},
                     RunOptions{.env = {{"ZEM_HOST", ""}, {"ZEM_TOKEN", ""}, {"ZEM_TOKEN_COMMAND", ""}}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error pinging profiles: a\n");
    EXPECT_EQ(authorizations(server), std::vector<std::string>{"Bearer ta"});
    server.verify();
}

// login --dry-run shows the file it would write with every token masked: the top level's and
// each profile's, in every format (a line format keeps "profiles.<name>.token" as one key).
TEST(ConfigProfiles, LoginDryRunMasksEveryProfilesToken) {
    std::vector<ProfileFile> files(std::begin(kProfileFiles), std::end(kProfileFiles));
    files.push_back({".zem.dotenv", "host=http://127.0.0.1:1\ntoken=top\nprofiles.test.host={url}\n"
                                    "profiles.test.Token=test-token\nprofiles.prod.host=http://127.0.0.1:1\n"
                                    "profiles.prod.token=p\n"});
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        StubServer server;
        addPingReplies(server);
        Sandbox box;
        const std::string text = fill(f.text, server.url());
        box.writeFile(f.name, text);
        auto r = box.run({"login", "--host=" + server.url(), "--token=new-token", "--dry-run"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        for (const char* token : {"new-token", "test-token", "top", "=p", "= p", "\\\"p\\\"", ": p"})
            EXPECT_EQ(r.out.find(token), std::string::npos) << token << " in " << r.out;
        std::size_t masks = 0;
        for (auto at = r.out.find("********"); at != std::string::npos; at = r.out.find("********", at + 8)) ++masks;
        EXPECT_EQ(masks, 3u) << r.out;
        EXPECT_EQ(box.readFile(f.name), text);
        server.verify();
    }
}

// token_command: the token is what the command prints, trimmed; from the home folder's file,
// a file named with --config, or ZEM_TOKEN_COMMAND.
TEST(ConfigTokenCommand, TheCommandsOutputIsTheToken) {
    struct Case {
        const char* name;
        std::string homeFile;  // .zem.yaml in the home folder; "{url}" is the server
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
    };
    const Case cases[] = {
        {"top level", "host: {url}\ntoken_command: printf '  from-command \\n'\n", {"ping"}, {}},
        {"profile", "profiles:\n  p:\n    host: {url}\n    token_command: echo from-command\n", {"ping", "--profile=p"}, {}},
        {"environment", "host: {url}\n", {"ping"}, {{"ZEM_TOKEN_COMMAND", "echo from-command"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubServer server;
        addPingReplies(server);
        Sandbox box;
        box.writeFile(box.home() / ".zem.yaml", fill(c.homeFile, server.url()));
        RunOptions options;
        options.env = c.env;
        auto r = box.run(c.args, options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer from-command");
        EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer from-command");
        server.verify();
    }
}

// Every refusal and failure of token_command ends the command before any request with one
// line naming token_command, never showing what it printed.
TEST(ConfigTokenCommand, RefusalsAndFailuresEndBeforeAnyRequest) {
    struct Case {
        const char* name;
        std::string where;  // "cwd", "home", or "named" (conf/zem.yaml, given with --config)
        std::string text;
        mode_t mode;
        std::string err;  // "{file}" is the file's path
    };
    const Case cases[] = {
        {"found in the working folder", "cwd", "host: {url}\ntoken_command: echo x\n", 0600,
         "token_command in {file} is refused: a file found in the working folder may not run commands"},
        {"group-writable", "named", "host: {url}\ntoken_command: echo x\n", 0620,
         "token_command in {file} is refused: it is writable by group or others"},
        {"fails", "home", "host: {url}\ntoken_command: echo secret-output; exit 3\n", 0600,
         "token_command failed with exit status 3"},
        {"prints nothing", "home", "host: {url}\ntoken_command: printf '  \\n'\n", 0600,
         "token_command printed no token (exit status 0)"},
        {"killed", "home", "host: {url}\ntoken_command: echo secret-output; kill -9 $$\n", 0600,
         "token_command was ended by signal 9"},
        {"ambiguous", "home", "host: {url}\ntoken: t\ntoken_command: echo x\n", 0600,
         "token and token_command are both set in {file}: the token is ambiguous, keep one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubServer server;
        Sandbox box;
        const fs::path file = c.where == "named" ? fs::canonical(box.cwd()) / "conf" / "zem.yaml"
                              : (c.where == "cwd" ? fs::canonical(box.cwd()) : box.home()) / ".zem.yaml";
        box.writeFile(file, fill(c.text, server.url()));
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        std::vector<std::string> args = {"ping"};
        if (c.where == "named") args.push_back("--config=conf/zem.yaml");
        auto r = box.run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        std::string err = c.err;
        if (auto at = err.find("{file}"); at != std::string::npos) err.replace(at, 6, file.string());
        EXPECT_EQ(r.err, "Error loading config: " + err + "\n");
        EXPECT_EQ(r.err.find("secret-output"), std::string::npos);
        EXPECT_TRUE(server.requests().empty());
        server.verify();
    }
}

// token_command and ZEM_TOKEN from the environment together are ambiguous as well, and a
// file named with --config may run the command when it is the user's own.
TEST(ConfigTokenCommand, EnvironmentAndNamedFile) {
    StubServer server;
    addPingReplies(server);
    Sandbox box;
    box.writeFile("conf/zem.yaml", "host: " + server.url() + "\ntoken_command: echo named\n");
    ASSERT_EQ(::chmod((box.cwd() / "conf/zem.yaml").c_str(), 0600), 0);
    auto named = box.run({"ping", "--config=conf/zem.yaml"});
    EXPECT_EQ(named.status, 0) << named.err;
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer named");
    server.verify();

    RunOptions both;
    both.env = {{"ZEM_HOST", server.url()}, {"ZEM_TOKEN", "t"}, {"ZEM_TOKEN_COMMAND", "echo x"}};
    auto r = box.run({"user", "ls"}, both);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ZEM_TOKEN and ZEM_TOKEN_COMMAND are both set: the token is ambiguous, keep one\n");
}

// login --token-stdin reads the token from standard input, with or without a final line break.
TEST(ConfigLogin, TokenFromStandardInput) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> extra;
        int status;
        std::string err;
        const char* stored;  // empty: nothing written
    };
    const Case cases[] = {
        {"line", "tok-from-stdin\nrest\n", {}, 0, "creating new config file\nLogged in successfully\n", "tok-from-stdin"},
        {"no line break", "  tok  ", {}, 0, "creating new config file\nLogged in successfully\n", "tok"},
        {"empty input", "", {}, 1, "error reading input: EOF\n", ""},
        {"blank line", "\n", {}, 1, "error reading input: no token on standard input\n", ""},
        {"with --token", "x\n", {"--token=y"}, 1, "--token and --token-stdin cannot be used together\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubServer server;
        if (c.status == 0) addPingReplies(server);
        Sandbox box;
        std::vector<std::string> args = {"login", "--host=" + server.url(), "--token-stdin"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunOptions options;
        options.stdinData = c.input;
        options.stdinKind = StdinKind::pipe;
        auto r = box.run(args, options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        if (*c.stored) {
            EXPECT_EQ(box.readFile(".zem.yml"),
                      "host: " + server.url() + "\ninsecure: false\ntoken: " + c.stored + "\n");
            ASSERT_EQ(server.requests().size(), 2u);
            EXPECT_EQ(server.requests()[0].header("Authorization"), std::string("Bearer ") + c.stored);
        } else {
            EXPECT_FALSE(fs::exists(box.cwd() / ".zem.yml"));
        }
        server.verify();
    }
}

// config path names the file in use, or the folders searched; config view tells each
// setting's value and source, the token only as set and its last four characters.
TEST(ConfigCommand, PathAndView) {
    Sandbox box;
    const std::string cwd = fs::canonical(box.cwd()).string();
    auto nothing = box.run({"config", "path"});
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_EQ(nothing.out, "{\n  \"file\": null,\n  \"searched\": [\n    \"" + cwd + "\",\n    \"" +
                               box.home().string() + "\"\n  ]\n}\n");

    box.writeFile(box.home() / ".zem.yaml",
                  "host: https://top.example\ntoken: top-secret-1234\nprofiles:\n  p:\n    host: https://p.example\n"
                  "    token_command: echo command-secret-9876\n    insecure: true\n");
    const std::string file = box.home().string() + "/.zem.yaml";
    auto path = box.run({"config", "path", "--profile=p"});
    EXPECT_EQ(path.out, "{\n  \"file\": \"" + file + "\",\n  \"profile\": \"p\"\n}\n");

    auto top = box.run({"config", "view"}, RunOptions{.env = {{"ZEM_HOST", "https://env.example"}}});
    EXPECT_EQ(top.status, 0) << top.err;
    EXPECT_EQ(top.out, "{\n  \"file\": \"" + file +
                           "\",\n  \"host\": {\n    \"source\": \"environment\",\n    \"value\": \"https://env.example\",\n"
                           "    \"variable\": \"ZEM_HOST\"\n  },\n  \"insecure\": {\n    \"source\": \"unset\",\n"
                           "    \"value\": false\n  },\n  \"token\": {\n    \"lastFour\": \"1234\",\n    \"set\": true,\n"
                           "    \"source\": \"file\"\n  }\n}\n");
    EXPECT_EQ(top.out.find("top-secret"), std::string::npos);

    auto profile = box.run({"config", "view", "--profile=p"});
    EXPECT_EQ(profile.status, 0) << profile.err;
    EXPECT_EQ(profile.out, "{\n  \"file\": \"" + file +
                               "\",\n  \"host\": {\n    \"source\": \"file\",\n    \"value\": \"https://p.example\"\n  },\n"
                               "  \"insecure\": {\n    \"source\": \"file\",\n    \"value\": true\n  },\n  \"profile\": \"p\",\n"
                               "  \"token\": {\n    \"lastFour\": \"9876\",\n    \"set\": true,\n    \"source\": \"token_command\"\n"
                               "  }\n}\n");
    EXPECT_EQ(profile.err, "");

    // --jq applies to both documents; --fields and --ndjson, which need a known record, are refused.
    auto host = box.run({"config", "view", "--profile=p", "--jq", ".host.value"});
    EXPECT_EQ(host.status, 0) << host.err;
    EXPECT_EQ(host.out, "\"https://p.example\"\n");
    auto where = box.run({"config", "path", "--jq", ".file"});
    EXPECT_EQ(where.status, 0) << where.err;
    EXPECT_EQ(where.out, "\"" + file + "\"\n");
    auto fields = box.run({"config", "view", "--fields", "host"});
    EXPECT_EQ(fields.status, 1);
    EXPECT_EQ(fields.out, "");
}

}  // namespace
}  // namespace zem::e2e
