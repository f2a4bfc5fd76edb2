// The cases that end only at the real client budgets (60 s, and 600 s for media creation).
// They take minutes, so they carry the ctest label "slow" and are registered only when the
// build is configured with -DZEM_SLOW_TESTS=ON: ctest -L slow.

#include <gtest/gtest.h>

#include "cases.hpp"
#include "fault_server.hpp"

namespace zem::e2e {
namespace {

using namespace std::chrono_literals;

// A reply padded with blanks, so that trickled at one byte per second it outlasts `budget`.
std::string padded(const std::string& json, std::chrono::seconds budget) {
    return json + std::string(static_cast<std::size_t>(budget.count()) + 30, ' ');
}

TEST(SlowFaults, TrickledBodyEndsAtTheBudget) {
    const std::vector<std::pair<FaultCommand, std::chrono::seconds>> rows = {
        {{"groupLs", {"group", "ls"}, padded(R"({"pageIndex":0,"pageSize":100,"items":[]})", 60s),
          "Error running GET api/groups: Get \"{url}/api/groups?pageIndex=0&pageSize=100\": ", ""},
         60s},
        {{"unitCreate", {"unit", "create", "--name=x"}, padded(R"({"id":1,"name":"x"})", 60s),
          "Error creating unit: Post \"{url}/api/unit\": ", ""},
         60s},
        {{"download", {"report-pdf", "download", "5"}, padded("%PDF-1.4\n", 60s), "Get \"{url}/api/report-pdf/5/file\": ",
          ""},
         60s},
        {{"upload", {"gimage", "create", "-f", "big.bin"}, padded(R"({"id":1})", 600s),
          "Error creating media: Post \"{url}/api/global-image\": ", ""},
         600s},
    };
    for (const auto& [command, budget] : rows) {
        SCOPED_TRACE(command.name);
        FaultServer server(Fault::trickleBody, command.body);
        auto outcome = runFaultCell(server, command, {}, budget + 30s);
        expectFatalCell(outcome, command, server.url());
        EXPECT_LT(outcome.run.elapsed, budget + 2s);
    }
}

TEST(SlowFaults, IdleServerEndsAtTheBudget) {
    FaultCommand command{"groupLs", {"group", "ls"}, "{}",
                         "Error running GET api/groups: Get \"{url}/api/groups?pageIndex=0&pageSize=100\": ", ""};
    FaultServer server(Fault::silent, command.body);
    auto outcome = runFaultCell(server, command, {}, 90s);
    expectFatalCell(outcome, command, server.url());
    EXPECT_LT(outcome.run.elapsed, 62s);
}

// Media creation has 600 s, media replacement the ordinary 60 s.
TEST(SlowFaults, MediaCreateOutlastsTheOrdinaryBudget) {
    FaultServer server(Fault::delayedAnswer, R"({"id":7})", "application/json", 70s);
    FaultCommand create{"upload", {"gimage", "create", "-f", "big.bin"}, "", "", ""};
    auto created = runFaultCell(server, create, {}, 120s);
    EXPECT_EQ(created.run.status, 0) << created.run.err;
    EXPECT_TRUE(created.run.out.starts_with("{\n  \"id\": 7,")) << created.run.out;

    FaultServer late(Fault::delayedAnswer, R"({"id":7})", "application/json", 70s);
    FaultCommand replace{"upload", {"gimage", "replace", "7", "-f", "big.bin"}, "",
                         "Error replacing media: Put \"{url}/api/global-image/7/original\": ", ""};
    auto replaced = runFaultCell(late, replace, {}, 120s);
    expectFatalCell(replaced, replace, late.url());
}

// A filter that takes memory without end is stopped at 1 GiB (the floor of a run), in one line;
// how long the worker takes to get there depends on the machine.
TEST(SlowFaults, AFilterPastItsMemoryIsStopped) {
    StubServer server;
    server.add(reply("GET", "/api/groups/3", 200, R"({"id":3})"));
    Sandbox box;
    box.configure(server);
    const auto r = box.run({"group", "get", "3", "--jq", "reduce range(40) as $i ([0]; . + .) | length", "--timeout=10m"},
                           {.deadline = 600s});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "jq: error: the filter needed more than 1024 MiB of memory and was stopped\n");
    server.verify();
}

}  // namespace
}  // namespace zem::e2e
