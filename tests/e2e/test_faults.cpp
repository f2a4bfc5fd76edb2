// Transport faults crossed with the four kinds of exchange (a list GET, a create POST, a
// download and a multipart upload): every cell must end in one fatal line with the
// handler's prefix and exit status 1, print nothing on stdout, leave no file behind and
// never show the token.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cases.hpp"
#include "fault_server.hpp"
#include "harness.hpp"

namespace zem::e2e {
namespace {

const std::vector<FaultCommand>& commands() {
    static const std::vector<FaultCommand> kCommands = {
        {"groupLs", {"group", "ls"}, R"({"pageIndex":0,"pageSize":100,"items":[]})",
         "Error running GET api/groups: Get \"{url}/api/groups?pageIndex=0&pageSize=100\": ", "[]\n"},
        {"unitCreate", {"unit", "create", "--name=x"}, R"({"id":1,"name":"x"})",
         "Error creating unit: Post \"{url}/api/unit\": ", "{\n  \"id\": 1,\n  \"name\": \"x\",\n  \"type\": \"\"\n}\n"},
        {"download", {"report-pdf", "download", "5"}, "%PDF-1.4\n%fault\n", "Get \"{url}/api/report-pdf/5/file\": ",
         ""},
        {"upload", {"gimage", "create", "-f", "big.bin"}, R"({"id":1})",
         "Error creating media: Post \"{url}/api/global-image\": ", ""},
    };
    return kCommands;
}

struct CellParam {
    Fault fault;
    std::size_t command;
};

std::string cellName(const testing::TestParamInfo<CellParam>& info) {
    return faultName(info.param.fault) + "_" + commands()[info.param.command].name;
}

std::vector<CellParam> quickCells() {
    std::vector<CellParam> cells;
    for (Fault fault : allFaults()) {
        if (fault == Fault::trickleBody) continue;  // ends only at the 60/600 s budget: slow label
        for (std::size_t i = 0; i < commands().size(); ++i) cells.push_back({fault, i});
    }
    return cells;
}

class FaultCell : public testing::TestWithParam<CellParam> {};

TEST_P(FaultCell, EndsInOneFatalLine) {
    const auto& command = commands()[GetParam().command];
    FaultServer server(GetParam().fault, command.body,
                       command.name == "download" ? "application/pdf" : "application/json");
    const auto outcome = runFaultCell(server, command, {});
    expectFatalCell(outcome, command, server.url());
    recordCell(outcome, command);

    // The request log must not show the token either.
    FaultServer debugServer(GetParam().fault, command.body);
    const auto debug = runFaultCell(debugServer, command, {{"DEBUG", "true"}});
    EXPECT_EQ(debug.run.status, 1) << debug.run.err;
    EXPECT_EQ(debug.run.out, "");
    EXPECT_EQ(debug.run.err.find(kFaultToken), std::string::npos) << debug.run.err;
    EXPECT_EQ(debug.filesLeft, expectedFiles(command));
    recordCell(debug, command, "debug");
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultCell, testing::ValuesIn(quickCells()), cellName);

// The same commands against a sound server: the cells above fail because of the fault only.
TEST(FaultCellControl, SoundServerSucceeds) {
    for (const auto& command : commands()) {
        SCOPED_TRACE(command.name);
        StubServer server;
        const std::string path = command.name == "groupLs"      ? "/api/groups"
                                 : command.name == "unitCreate" ? "/api/unit"
                                 : command.name == "download"   ? "/api/report-pdf/5/file"
                                                                : "/api/global-image";
        server.add(Stub{.method = command.name == "groupLs" || command.name == "download" ? "GET" : "POST",
                        .path = path,
                        .body = command.body,
                        .headers = {{"Content-Type", command.name == "download" ? "application/pdf" : "application/json"}}});
        Sandbox box;
        box.configure(server, kFaultToken);
        box.writeFile("big.bin", uploadContent());
        auto run = box.run(command.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        if (command.name == "upload") {
            EXPECT_TRUE(run.out.starts_with("{\n  \"id\": 1,")) << run.out;
        } else {
            EXPECT_EQ(run.out, command.printed);
        }
        if (command.name == "download") {
            EXPECT_EQ(box.readFile("report_5.pdf"), command.body);
        }
    }
}

}  // namespace
}  // namespace zem::e2e

namespace zem::e2e {
namespace {

// A handful of the malformed replies (the unit tests run a thousand in-process) through the
// binary: one fatal line pair, nothing on stdout, exit 1.
TEST(MalformedReplyThroughBinary, IsRefused) {
    const std::vector<std::string> bodies = {
        "",
        "\xEF\xBB\xBF[]",
        R"([{"id":1,"name":"kg","type":"mass"}] x)",
        R"([{"id":2147483648}])",
        R"([{"id":NaN}])",
        "[{\"id\":1,\"zz\":" + std::string(10000, '[') + std::string(10000, ']') + "}]",
        "<html><body><h1>502 Bad Gateway</h1></body></html>",
        R"([{"id":1,"unknown":[1,2,}])",
    };
    for (const auto& body : bodies) {
        runCase({.name = "malformed: " + body.substr(0, 40),
                 .args = {"unit", "ls"},
                 .stubs = {reply("GET", "/api/unit", 200, body)},
                 .err = "Error parsing response from server: <*>\nOriginal response: " + body + "\n",
                 .status = 1,
                 .requests = {{"GET", "/api/unit"}}});
    }
}

}  // namespace
}  // namespace zem::e2e

namespace zem::e2e {
namespace {

// A file name may hold CR and LF; sent raw they would end the part's header and let the name
// add headers of its own. They travel percent-encoded inside the quoted name.
TEST(HostileUploadName, CannotAddPartHeaders) {
    FaultServer server(Fault::delayedAnswer, R"({"id":1})");
    Sandbox box;
    box.writeFile(".zem.yaml", "host: " + server.url() + "\ntoken: secret\n");
    const std::string name = "a\r\n\r\nX-Injected: 1\r\n.png";
    box.writeFile(name, "PNGDATA");
    auto run = box.run({"gimage", "create", "-f", name});
    EXPECT_EQ(run.status, 0) << run.err;
    auto bodies = server.requestBodies();
    ASSERT_EQ(bodies.size(), 1u);
    const auto& body = bodies[0];
    EXPECT_NE(body.find("\r\nContent-Disposition: form-data; name=\"file\"; "
                        "filename=\"a%0D%0A%0D%0AX-Injected: 1%0D%0A.png\"\r\n"
                        "Content-Type: application/octet-stream\r\n\r\nPNGDATA\r\n--"),
              std::string::npos)
        << body;
    EXPECT_EQ(body.find("\r\nX-Injected"), std::string::npos) << body;
}

}  // namespace
}  // namespace zem::e2e
