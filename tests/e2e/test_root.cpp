// The root command, the framework's messages and where the configuration comes from.

#include <gtest/gtest.h>

#include <filesystem>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// Checks behaviour that belongs to no single command: help, version, usage errors, the source of
// the configuration, shell completion and the late loading of the HTTP library. Tests run the tool
// in a Sandbox of their own; where a request is expected, a StubServer gets its replies first and
// the sandbox is pointed at it before the run. The Config tests write the configuration files
// themselves, since finding them is what they test. Many expected texts are compared in full, so a
// new global or run flag, or a changed wording, has to be entered in more than one place.
TEST(Root, AloneAndGroupsPrintHelpWithStatusZero) {
    Sandbox box;
    // No arguments at all is not an error: the help goes to stdout and stderr stays empty.
    auto root = box.run({});
    EXPECT_EQ(root.status, 0);
    EXPECT_EQ(root.err, "");
    EXPECT_TRUE(root.out.starts_with("\nThe zem tool interacts with the main Tarvello REST-API\n")) << root.out;
    // Each entry starts and ends with a line break, so only a whole line matches, padding
    // included. The padding follows the longest command name: order-instruction-assignment has 28
    // characters plus one space, and the other descriptions start in that same column.
    for (const char* line : {"\n  order                        Interact with orders\n",
                             "\n  order-instruction-assignment Interact with order instruction assignments\n",
                             "\n  classifier-entry             Interact with classifier entries\n",
                             "\n  completion                   Generate the autocompletion script for the specified shell\n",
                             "\n      --config string    Config file (default is ./.zem.yaml)\n",
                             "\n      --no-progress      Show no progress line for long work (shown only when stderr is a terminal)\n",
                             "\n      --profile string   Profile of the config file to use (default from ZEM_PROFILE)\n",
                             "\n  config                       Show the configuration in use\n"})
        EXPECT_NE(root.out.find(line), std::string::npos) << line;

    // A group named without a subcommand behaves like the bare tool, with its usage on stdout and
    // status 0. The entries instr and class-e show that this holds for abbreviated names too.
    for (const char* group : {"order", "instr", "class-e", "report-pdf"}) {
        SCOPED_TRACE(group);
        auto help = box.run({group});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("Usage:\n"), std::string::npos);
        EXPECT_EQ(help.err, "");
    }
    // Compared as a whole, so a new subcommand or global flag must be added to this text.
    // Subcommands stand in alphabetical order, and there is no Run Flags section, which belongs to
    // commands that send requests.
    auto group = box.run({"group", "--help"});
    EXPECT_EQ(group.out,
              "Interact with groups\n\n"
              "Usage:\n  zem group [command]\n\n"
              "Available Commands:\n"
              "  add         Add users to group\n"
              "  archive     Archive groups\n"
              "  delete      Delete groups\n"
              "  get         Get group by ID\n"
              "  ls          List all groups\n"
              "  remove      Remove users from group\n"
              "  unarchive   Unarchive groups\n"
              "  update      Updates the name or description of a group. Returns the updated group.\n\n"
              "Flags:\n  -h, --help   help for group\n\n"
              "Global Flags:\n      --config string    Config file (default is ./.zem.yaml)\n"
              "      --no-progress      Show no progress line for long work (shown only when stderr is a terminal)\n"
              "      --profile string   Profile of the config file to use (default from ZEM_PROFILE)\n\n"
              "Use \"zem group [command] --help\" for more information about a command.\n");
}

TEST(Root, LeafHelpShowsFlagsWithDefaults) {
    Sandbox box;
    auto help = box.run({"help", "group", "ls"});
    EXPECT_EQ(help.status, 0);
    // The command's own flags come first, then the global, run and output flags, each section
    // sorted by name with its own column width. The default is written with a colon for
    // --page-index and without one for --page-size, and both spellings are part of the expected
    // text. There is no --dry-run line because ls changes nothing.
    EXPECT_EQ(help.out,
              "List all groups\n\n"
              "Usage:\n  zem group ls [flags]\n\n"
              "Flags:\n"
              "  -h, --help               help for ls\n"
              "      --page-index int     The page index used for pagination, starts with 0. (default: \"0\")\n"
              "      --page-size string   Limit the maximum of returned entities. Can be between 20 and 200. If you "
              "want to fetch all entries you can use \"all\". (default \"100\")\n\n"
              "Global Flags:\n      --config string    Config file (default is ./.zem.yaml)\n"
              "      --no-progress      Show no progress line for long work (shown only when stderr is a terminal)\n"
              "      --profile string   Profile of the config file to use (default from ZEM_PROFILE)\n\n"
              "Run Flags:\n"
              "      --error-format string     How a failure is written on stderr: text (one line) or json (one "
              "object; see zem help exit-codes) (default \"text\")\n"
              "      --exit-codes string       Exit status of a failure: plain (always 1) or detailed (a code for each "
              "kind of failure; see zem help exit-codes) (default \"plain\")\n"
              "      --no-input                Never wait for input on a terminal: fail at once, naming the value that "
              "is missing\n"
              "      --retry int               Try a request that failed for a passing cause (connection refused or "
              "cut, time-out, 429, 502, 503, 504) up to N more times; POST and PATCH only when nothing was sent; "
              "default from ZEM_RETRY\n"
              "      --retry-max-time string   Stop retrying once this much time has passed since the first try "
              "(default \"2m\")\n"
              "      --timeout string          Time limit of each request, such as 30s, 2m or 1h, instead of 60s (600s "
              "for media uploads); default from ZEM_TIMEOUT\n\n"
              "Output Flags:\n"
              "      --fields string   Print only these keys of each record, in its order (id,name; dotted for nested "
              "records: steps.name); without a value, list the keys and send nothing\n"
              "      --jq string       Print the results of this jq filter on the result (jq's numbers are doubles: "
              "integers beyond 2^53 lose digits)\n"
              "      --ndjson          Print a list as one compact record per line as each page arrives; when a later "
              "page fails, the lines printed stay, the error names the page index, exit status 1\n"
              "      --raw             With --jq, print string results bare, one per line\n");
    // Asking with -h on the command itself must give the same text as the help command.
    EXPECT_EQ(box.run({"group", "ls", "-h"}).out, help.out);
}

// Every command that can take its body from standard input says in its help when it does, and
// a pipe is indeed not read (and said so).
TEST(Root, CommandsTakingTheirBodyFromStdinSayWhen) {
    const std::string note =
        "Standard input is sent as the JSON body instead of the flags when it is a non-empty file\n"
        "(< body.json); a pipe, a terminal or /dev/null is never read. A loop that reads a file must give each\n"
        "command < /dev/null (while read n; do zem ... < /dev/null; done < names.txt), or the rest of the file\n"
        "becomes the first command's body. --body-file FILE sends that file instead, and --body-file - sends\n"
        "standard input whatever it is, a pipe included.\n";
    Sandbox box;
    // Each entry needs at least two words, because the failure messages below read args[0] and
    // args[1].
    const std::vector<std::vector<std::string>> commands = {
        {"unit", "create"},           {"user", "create"},          {"order", "create"},
        {"instruction", "update"},    {"gpart", "create"},         {"gpart", "update"},
        {"gpdf", "update"},           {"classifier-entry", "create"}, {"classifier-entry", "update"},
    };
    // Taken by value, since --help is appended and the table itself is const.
    for (auto args : commands) {
        args.push_back("--help");
        const auto help = box.run(args);
        EXPECT_EQ(help.status, 0);
        // The line breaks in the search string make the note a paragraph of its own, directly
        // before the usage: it ends in a line break, and the one added before "Usage:" gives the
        // blank line.
        EXPECT_NE(help.out.find("\n\n" + note + "\nUsage:"), std::string::npos) << args[0] << " " << args[1] << help.out;
        EXPECT_NE(help.out.find("\n      --body-file string "), std::string::npos) << args[0] << " " << args[1];
    }
    // The counterexample: without it, a tool that printed the note on every command would pass the
    // loop above.
    const auto other = box.run({"order", "update", "--help"});
    EXPECT_EQ(other.out.find(note), std::string::npos);
    EXPECT_EQ(other.out.find("--body-file"), std::string::npos);

    StubServer server;
    server.reply("POST", "/api/unit", 201, R"({"id":1,"name":"X"})");
    box.configure(server);
    // Flag and pipe carry different names, X and Y, so the body that arrives tells which one was
    // used. Only X may reach the server; the run still succeeds, with one line on stderr saying
    // that the pipe was left unread.
    const auto piped = box.run({"unit", "create", "--name=X"}, {.stdinData = R"({"name":"Y"})", .stdinKind = StdinKind::pipe});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "standard input is a pipe and was not read; pass --body-file - to send it\n");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body, R"({"name":"X"})");
}

TEST(Root, VersionFlag) {
    Sandbox box;
    // The sandbox is not configured, so the version must print without host or token.
    for (const char* flag : {"--version", "-v"}) {
        auto r = box.run({flag});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string("zem version ") + kVersion + "\n");
    }
}

TEST(Root, AFailedWriteOfTheResultIsAFailure) {
    // /dev/full is a device on which each write fails for lack of space, which is where the "No
    // space left on device" text comes from. Systems without it skip the test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    StubServer server;
    // Only group ls uses this reply; its default paging goes out as pageIndex=0&pageSize=100. The
    // --version run sends nothing.
    server.reply("GET", "/api/groups", 200, R"({"pageIndex":0,"pageSize":100,"items":[{"id":1,"name":"g"}]})",
                 "pageIndex=0&pageSize=100");
    Sandbox box;
    box.configure(server);
    // One command prints fixed text and the other the result of a request. Both would succeed with
    // a working stdout, so status 1 can only come from noticing the failed write.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"group", "ls"}}) {
        SCOPED_TRACE(args[0]);
        auto r = box.run(args, {.stdoutPath = "/dev/full"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Error writing output: No space left on device\n");
    }
}

TEST(Root, UnknownTopLevelCommandSuggests) {
    Sandbox box;
    auto r = box.run({"ordr"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The text already ends in a line break after the suggestion, so the "\nRun" that follows it
    // leaves a blank line before the usage hint. The message then appears a second time as the
    // closing fatal line.
    const std::string message = "unknown command \"ordr\" for \"zem\"\n\nDid you mean this?\n\torder\n";
    EXPECT_EQ(r.err, "Error: " + message + "\nRun 'zem --help' for usage.\n" + message);

    // While ordr is one letter short of order, xyzzy is close to no command: the suggestion is
    // absent, and with it the blank line before the usage hint.
    auto far = box.run({"xyzzy"});
    EXPECT_EQ(far.err, "Error: unknown command \"xyzzy\" for \"zem\"\nRun 'zem --help' for usage.\n"
                       "unknown command \"xyzzy\" for \"zem\"\n");
}

TEST(Root, FrameworkErrorsPrintUsageThenTheFatalLine) {
    // Status 1 and an empty stdout are the same for each row, so a row holds only its arguments
    // and message.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Missing flags are reported together, sorted by name: role-id before user-id. A list value is
    // checked by element, so 1,x is refused with x named as the culprit. A surplus word after
    // group ls is reported as an unknown command, whereas group get, which takes an argument,
    // complains about the count.
    const Case cases[] = {
        {{"group", "get", "1", "2"}, "accepts at most 1 arg(s), received 2"},
        {{"user", "get"}, "accepts 1 arg(s), received 0"},
        {{"group", "ls", "extra"}, "unknown command \"extra\" for \"zem group ls\""},
        {{"group", "archive"}, "required flag(s) \"group-ids\" not set"},
        {{"user", "add", "role"}, "required flag(s) \"role-id\", \"user-id\" not set"},
        {{"group", "get", "--nope"}, "unknown flag: --nope"},
        {{"group", "get", "--group-id=abc"}, "invalid argument \"abc\" for \"--group-id\" flag: not a decimal integer"},
        {{"group", "archive", "--group-ids=1,x"},
         "invalid argument \"1,x\" for \"--group-ids\" flag: element \"x\" is not a decimal integer"},
        {{"user", "ls", "-x"}, "unknown shorthand flag: 'x' in -x"},
        {{"group", "get", "--group-id"}, "flag needs an argument: --group-id"},
    };
    // Left unconfigured on purpose: these errors must be found before host and token are looked
    // up, or the not-configured message would appear instead.
    Sandbox box;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = box.run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // Only both ends of stderr are compared, because the usage text between them differs by
        // command. The message stands first after "Error: " and again as the last line, set off by
        // a blank line.
        EXPECT_TRUE(r.err.starts_with("Error: " + c.message + "\nUsage:\n")) << r.err;
        EXPECT_TRUE(r.err.ends_with("\n\n" + c.message + "\n")) << r.err;
    }
}

// A required flag counts as given by being present, not by its value. A check that compared the
// identifier with 0 would refuse this run as if the flag were missing.
TEST(Root, RequiredFlagGivenAsZeroCountsAsGiven) {
    StubServer server;
    server.reply("DELETE", "/api/groups/", 204, "");
    Sandbox box;
    box.configure(server);
    auto r = box.run({"group", "delete", "--group-ids=0"});
    EXPECT_EQ(r.status, 0) << r.err;
    server.verify();
}

// libcurl is opened at the first request: a run that makes none starts without it, and a
// request without it ends in one line naming the library and why it could not be loaded.
TEST(Root, TheHttpLibraryIsOpenedOnlyForARequest) {
    // No reply is registered, as no request may arrive. The server is here for its address, which
    // makes the configuration complete and appears in the error text.
    StubServer server;
    Sandbox box;
    box.configure(server);
    // A file of that name that is no library, found first on the library path.
    const auto lib = box.cwd() / "lib";
    std::filesystem::create_directories(lib);
    // The loader searches LD_LIBRARY_PATH before the system's default folders, so this file hides
    // an installed libcurl. Its 14 bytes are fewer than an ELF header needs, which is why the
    // message below ends in "file too short".
    box.writeFile(lib / "libcurl.so.4", "not a library\n");
    RunOptions options;
    options.env["LD_LIBRARY_PATH"] = lib.string();

    // Each row pairs arguments with the expected status. The surplus identifier fails with 1 while
    // the arguments are checked, and the delete with --dry-run only prints the request it would
    // have sent, so neither needs the library.
    const std::vector<std::pair<std::vector<std::string>, int>> noRequest = {
        {{"--version"}, 0}, {{"unit", "get", "--help"}, 0}, {{"__complete", "unit", "g"}, 0}, {{"unit", "get", "1", "2"}, 1},
        {{"unit", "delete", "7", "--dry-run"}, 0}};
    for (const auto& [args, status] : noRequest) {
        SCOPED_TRACE(args.back());
        auto r = box.run(args, options);
        EXPECT_EQ(r.status, status) << r.err;
        // Searches for the library's name instead of expecting an empty stderr, because the row
        // with status 1 prints its usage error there.
        EXPECT_EQ(r.err.find("libcurl"), std::string::npos) << r.err;
    }
    auto version = box.run({"--version"}, options);
    EXPECT_EQ(version.out, std::string("zem version ") + kVersion + "\n");

    // Same sandbox and environment, but this command has to send a request, so it is the first run
    // here to reach the loading step.
    auto get = box.run({"unit", "get", "7"}, options);
    EXPECT_EQ(get.status, 1);
    EXPECT_EQ(get.out, "");
    EXPECT_EQ(get.err, "Error running GET api/unit/7: Get \"" + server.url() +
                           "/api/unit/7\": requests need the HTTP library libcurl.so.4, which could not be loaded: " +
                           (lib / "libcurl.so.4").string() + ": file too short\n");
    // Loading fails before a connection is opened, so the server has seen nothing.
    EXPECT_TRUE(server.requests().empty());
    server.verify();
}

// Each case writes configuration files and checks which token reaches the server.
struct ConfigCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // path (~/ = home) -> content with {url}
    std::map<std::string, std::string> env;
    // Appended after "unit ls", the command that each row runs.
    std::vector<std::string> extraArgs;
    std::string wantToken;  // empty: the command fails as not configured
};


// A file given by --config comes first, then the working folder, then home; in one folder
// .zem.json beats .zem.yaml, and non-empty ZEM_HOST and ZEM_TOKEN override the file. Competing
// sources carry different tokens, so the Authorization header shows which one won.
TEST(Config, WhereHostAndTokenComeFrom) {
    // A chosen file that cannot be used is not replaced by the next one: the broken .zem.json
    // hides the good file in home, and a missing --config file hides .zem.yaml. Both end as not
    // configured, with no word about the file. In the environment row the file's host points at
    // another port, so the request arrives only if ZEM_HOST wins as well as ZEM_TOKEN.
    const std::vector<ConfigCase> cases = {
        {"json beats yaml in one folder",
         {{".zem.json", R"({"host":"{url}","token":"from-json"})"}, {".zem.yaml", "host: {url}\ntoken: from-yaml\n"}},
         {}, {}, "from-json"},
        {"working folder beats home",
         {{"~/.zem.yaml", "host: {url}\ntoken: from-home\n"}, {".zem.ini", "host = {url}\ntoken = from-ini\n"}},
         {}, {}, "from-ini"},
        {"home is searched", {{"~/.zem.yml", "host: {url}\ntoken: from-home\n"}}, {}, {}, "from-home"},
        {"invalid file is used silently and hides home",
         {{".zem.json", "{not json"}, {"~/.zem.yaml", "host: {url}\ntoken: from-home\n"}}, {}, {}, ""},
        {"missing --config is silent", {{".zem.yaml", "host: {url}\ntoken: t\n"}}, {}, {"--config=missing.yaml"}, ""},
        {"--config names the file",
         {{"conf/my.toml", "host = \"{url}\"\ntoken = \"from-toml\"\n"}, {".zem.yaml", "host: {url}\ntoken: y\n"}},
         {}, {"--config=conf/my.toml"}, "from-toml"},
        {"environment overrides the file",
         {{".zem.yaml", "host: http://127.0.0.1:1\ntoken: file\n"}}, {{"ZEM_HOST", "{url}"}, {"ZEM_TOKEN", "from-env"}},
         {}, "from-env"},
        {"empty environment is ignored",
         {{".zem.yaml", "host: {url}\ntoken: file\n"}}, {{"ZEM_HOST", ""}, {"ZEM_TOKEN", ""}}, {}, "file"},
        {"environment alone", {}, {{"ZEM_HOST", "{url}"}, {"ZEM_TOKEN", "env-only"}}, {}, "env-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubServer server;
        // Rows that must fail get no reply, as they are expected to stop before sending anything.
        if (!c.wantToken.empty()) server.reply("GET", "/api/unit", 200, "[]");
        Sandbox box;
        // The row's files are the only ones set up, so box.configure is not called in this test.
        for (const auto& [path, content] : c.files) {
            std::string text = fill(content, server.url());
            // The "~/" is a mark of this table and no shell expands it: substr(2) cuts it off, and
            // ~/.zem.yaml becomes .zem.yaml in the sandbox's home.
            if (path.starts_with("~/")) box.writeFile(box.home() / path.substr(2), text);
            else box.writeFile(path, text);
        }
        std::map<std::string, std::string> env;
        // Variables can hold {url} as well, and the address is known only once this row's server
        // exists.
        for (const auto& [k, v] : c.env) env[k] = fill(v, server.url());
        std::vector<std::string> args = {"unit", "ls"};
        args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
        auto r = box.run(args, {.env = env});
        if (c.wantToken.empty()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, kNotConfigured);
            EXPECT_TRUE(server.requests().empty());
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "[]\n");
            ASSERT_EQ(server.requests().size(), 1u);
            EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer " + c.wantToken);
        }
        server.verify();
    }
}

// The same two keys are written in each format, and only the extension tells the tool how to read
// them. The dotenv row has its keys in capitals and the env row in small letters, so both must be
// accepted; the three properties spellings also differ in their separator: " = ", "=" and ": ".
TEST(Config, EveryExtensionIsRead) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"json", R"({"host": "{url}", "token": "tok"})"},
        {"toml", "host = \"{url}\"\ntoken = \"tok\"\n"},
        {"yaml", "host: {url}\ntoken: tok\n"},
        {"yml", "host: {url}\ntoken: tok\n"},
        {"properties", "host = {url}\ntoken = tok\n"},
        {"props", "host={url}\ntoken=tok\n"},
        {"prop", "host: {url}\ntoken: tok\n"},
        {"hcl", "host = \"{url}\"\ntoken = \"tok\"\n"},
        {"tfvars", "host = \"{url}\"\ntoken = \"tok\"\n"},
        {"dotenv", "HOST={url}\nTOKEN=tok\n"},
        {"env", "host={url}\ntoken=tok\n"},
        {"ini", "host = {url}\ntoken = tok\n"},
    };
    for (const auto& [ext, content] : files) {
        SCOPED_TRACE(ext);
        StubServer server;
        server.reply("GET", "/api/unit", 200, "[]");
        // A fresh sandbox for each format, because files left over from earlier rows would compete
        // in one folder, as json does with yaml above.
        Sandbox box;
        box.writeFile(".zem." + ext, fill(content, server.url()));
        auto r = box.run({"unit", "ls"});
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer tok");
    }
}

TEST(Completion, BashScriptCompletesCommandsAndFlags) {
    if (system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
    Sandbox box;
    auto script = box.run({"completion", "bash"});
    // Everything below sources this script, so the test stops here if it could not be made.
    ASSERT_EQ(script.status, 0);
    box.writeFile("zem.bash", script.out);
    // The folder of the binary under test, put first on PATH below so that the name zem leads to
    // it. The path must contain a slash: /x/zem gives /x.
    std::string dir = zemBinary().substr(0, zemBinary().rfind('/'));
    // Stands in for pressing Tab. Bash passes the typed words in COMP_WORDS and the index of the
    // word being completed in COMP_CWORD, and the function leaves its candidates in COMPREPLY. The
    // index counts from 0 with zem as the first word, so in "zem group l" the l is 2.
    auto complete = [&](const std::string& words, int cword) {
        // The cd comes first so that ./zem.bash is found. The folders and the script for bash -c
        // stand in single quotes, so neither the paths nor the words may contain one.
        std::string cmd = "cd '" + box.cwd().string() + "' && PATH='" + dir + ":/usr/bin:/bin' bash -c '" +
                          "source ./zem.bash; COMP_WORDS=(" + words + "); COMP_CWORD=" + std::to_string(cword) +
                          "; _zem_completions; printf \"%s\\n\" \"${COMPREPLY[@]}\"'";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        // A line longer than the buffer arrives in pieces, and fgets keeps line breaks, so
        // appending each piece rebuilds the output unchanged.
        char buf[4096];
        while (p && fgets(buf, sizeof buf, p)) out += buf;
        if (p) pclose(p);
        return out;
    };
    // Candidates come one per line: "ord" fits two commands, "l" only ls among the subcommands of
    // group, and "--page" two flags of group ls.
    EXPECT_EQ(complete("zem ord", 1), "order\norder-instruction-assignment\n");
    EXPECT_EQ(complete("zem group l", 2), "ls\n");
    EXPECT_EQ(complete("zem group ls --page", 3), "--page-index\n--page-size\n");
    // These scripts are not run, as their shells may be absent. It is enough that each refers to
    // __complete, the command that the library test above also calls directly.
    for (const char* shell : {"zsh", "fish", "powershell"}) {
        auto r = box.run({"completion", shell});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("__complete"), std::string::npos) << shell;
    }
}

}  // namespace
}  // namespace zem::e2e
