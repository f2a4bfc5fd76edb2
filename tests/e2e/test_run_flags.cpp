// The run flags of unattended runs: --timeout (and ZEM_TIMEOUT) in place of the request
// budgets, and where help lists them.

#include <gtest/gtest.h>

#include "cases.hpp"
#include "fault_server.hpp"
#include "harness.hpp"

namespace zem::e2e {
namespace {

using namespace std::chrono_literals;

// A silent server ends a run only at the budget: the run's own time-out replaces the 60 s of
// a request and the 600 s of a media upload, from the flag or from the environment (the flag
// wins).
TEST(RunTimeout, EndsASilentExchangeAtTheGivenBudget) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string prefix;
        std::chrono::milliseconds budget;
    };
    const std::string list = "Error running GET api/groups: Get \"{url}/api/groups?pageIndex=0&pageSize=100\": ";
    const std::vector<Row> rows = {
        {"flag", {"group", "ls", "--timeout=1s"}, {}, list, 1s},
        {"flagSeparateValue", {"group", "ls", "--timeout", "1500ms"}, {}, list, 1500ms},
        {"environment", {"group", "ls"}, {{"ZEM_TIMEOUT", "1s"}}, list, 1s},
        {"flagOverEnvironment", {"group", "ls", "--timeout=1s"}, {{"ZEM_TIMEOUT", "1h"}}, list, 1s},
        {"mediaUpload", {"gimage", "create", "-f", "big.bin", "--timeout=1s"}, {},
         "Error creating media: Post \"{url}/api/global-image\": ", 1s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FaultServer server(Fault::silent, "{}");
        const FaultCommand command{row.name, row.args, "{}", row.prefix, ""};
        const auto outcome = runFaultCell(server, command, row.env);
        expectFatalCell(outcome, command, server.url());
        EXPECT_NE(outcome.run.err.find("timed out"), std::string::npos) << outcome.run.err;
        EXPECT_GE(outcome.run.elapsed, row.budget - 100ms);
        EXPECT_LT(outcome.run.elapsed, row.budget + 2s);
    }
}

// An answer inside the given budget prints exactly what it prints without the flag.
TEST(RunTimeout, AnswerWithinTheBudgetPrintsAsWithout) {
    FaultServer server(Fault::delayedAnswer, R"({"pageIndex":0,"pageSize":100,"items":[{"id":3,"name":"g"}]})",
                       "application/json", 300ms);
    const FaultCommand plain{"plain", {"group", "ls"}, "", "", ""};
    const FaultCommand timed{"timed", {"group", "ls", "--timeout=5s"}, "", "", ""};
    const auto without = runFaultCell(server, plain, {});
    const auto with = runFaultCell(server, timed, {});
    EXPECT_EQ(without.run.status, 0) << without.run.err;
    EXPECT_EQ(with.run.status, 0) << with.run.err;
    EXPECT_EQ(with.run.err, "");
    EXPECT_EQ(with.run.out, without.run.out);
    EXPECT_NE(with.run.out.find("\"name\": \"g\""), std::string::npos) << with.run.out;
}

// A value that is no duration is refused before any request, naming the flag or variable.
TEST(RunTimeout, BadValueIsRefusedBeforeAnyRequest) {
    const std::string form = "use a number and a unit (ms, s, m or h), such as 30s, 2m or 1h";
    struct Row {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string lastLine;
        bool usage;  // a flag's value is refused with the command's usage, as every bad flag value
    };
    const std::vector<Row> rows = {
        {{"group", "ls", "--timeout=30"}, {}, "invalid argument \"30\" for \"--timeout\" flag: " + form, true},
        {{"group", "ls", "--timeout", "soon"}, {}, "invalid argument \"soon\" for \"--timeout\" flag: " + form, true},
        {{"group", "ls", "--timeout=0s"}, {}, "invalid argument \"0s\" for \"--timeout\" flag: must be at least 1ms", true},
        {{"group", "ls", "--timeout=-1s"}, {}, "invalid argument \"-1s\" for \"--timeout\" flag: " + form, true},
        {{"group", "ls"}, {{"ZEM_TIMEOUT", "5x"}}, "invalid ZEM_TIMEOUT \"5x\": " + form, false},
        {{"group", "ls"}, {{"ZEM_TIMEOUT", "0ms"}}, "invalid ZEM_TIMEOUT \"0ms\": must be at least 1ms", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lastLine);
        StubServer server;
        Sandbox box;
        box.configure(server);
        RunOptions options;
        options.env = row.env;
        auto r = box.run(row.args, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.ends_with("\n" + row.lastLine + "\n") || r.err == row.lastLine + "\n") << r.err;
        if (row.usage) {
            EXPECT_TRUE(r.err.starts_with("Error: " + row.lastLine + "\nUsage:\n  zem group ls [flags]\n")) << r.err;
        } else {
            EXPECT_EQ(r.err, row.lastLine + "\n");
        }
        EXPECT_TRUE(server.requests().empty());
    }
}

// Help lists the run flags under their own heading on commands that send requests, and not
// on groups or on the framework's own commands; a bad ZEM_TIMEOUT does not stop those.
TEST(RunTimeout, HelpListsRunFlagsOnCommandsThatSend) {
    Sandbox box;
    const std::string section =
        "\n\nRun Flags:\n"
        "      --timeout string   Time limit of each request, such as 30s, 2m or 1h, instead of 60s (600s for media "
        "uploads); default from ZEM_TIMEOUT\n";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"group", "delete", "--help"}, {"login", "--help"}, {"gimage", "create", "--help"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        auto help = box.run(args);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.ends_with(section)) << help.out;
    }
    RunOptions badTimeout;
    badTimeout.env = {{"ZEM_TIMEOUT", "never"}};
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"group", "--help"}, {"help", "--help"}, {"completion", "bash", "--help"}}) {
        SCOPED_TRACE(args[0]);
        auto help = box.run(args, badTimeout);
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.out.find("Run Flags:"), std::string::npos) << help.out;
    }
    auto completion = box.run({"completion", "bash"}, badTimeout);
    EXPECT_EQ(completion.status, 0) << completion.err;
    EXPECT_FALSE(completion.out.empty());
}

}  // namespace
}  // namespace zem::e2e
