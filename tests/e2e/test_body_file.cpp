// --body-file FILE|- on the commands that take a JSON body instead of their flags, and the
// line that says a pipe on standard input was not read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

const std::string kPipeNotRead = "standard input is a pipe and was not read; pass --body-file - to send it\n";

// A command that takes its body from standard input or --body-file, the exchanges it makes,
// and the body it builds from its flags.
struct BodyLeaf {
    std::vector<std::string> args;
    std::vector<Stub> stubs;   // the last one answers the write that carries the body
    std::string flagsBody;     // what the write carries without a given body
    std::size_t bodyArgs = 0;  // how many of the last `args` build the body (left out beside --body-file)
    std::string refused;       // how the first of them is named when refused beside --body-file

    std::vector<std::string> withoutBodyArgs() const { return {args.begin(), args.end() - static_cast<long>(bodyArgs)}; }
};

std::vector<BodyLeaf> bodyLeaves() {
    const std::string history = R"([{"id":5,"state":"new","name":"I"}])";
    return {
        {{"unit", "create", "--name=X"}, {reply("POST", "/api/unit", 201, R"({"id":1,"name":"X"})")}, R"({"name":"X"})", 1,
         "--name"},
        {{"user", "create", "-u", "w"}, {reply("POST", "/api/user", 201, R"({"id":2,"name":"w"})")}, R"({"name":"w"})", 2,
         "-u, --username"},
        {{"order", "create", "O"},
         {reply("POST", "/api/order", 201, R"({"id":3,"name":"O"})")},
         R"({"automaticCompletion":true,"name":"O"})", 1, "the argument \"O\""},
        {{"instruction", "update", "5", "--name=N"},
         {Stub{.method = "GET", .path = "/api/instruction/5/history", .body = history},
          reply("PATCH", "/api/instruction/5", 200, R"({"id":5,"state":"new"})")},
         R"({"changenotes":"Changes applied with the zem tool.","name":"N"})", 1, "--name"},
        {{"gpart", "create", "-k", "k"}, {reply("POST", "/api/global-part", 200, R"({"id":4,"key":"k"})")}, R"({"key":"k"})",
         2, "-k, --key"},
        {{"gpart", "update", "31", "-c", "0"},
         {reply("PATCH", "/api/global-part/31", 200, R"({"id":31,"key":"k"})")},
         R"({"categoryId":null})", 2, "-c, --category-id"},
        {{"gpdf", "update", "7", "-n", "P"}, {reply("PATCH", "/api/global-pdf/7", 200, R"({"id":7,"name":"P"})")}, R"({"name":"P"})",
         2, "-n, --name"},
        {{"classifier-entry", "create", "--classifier-id=1", "--data={}"},
         {reply("POST", "/api/external-classifier-entry", 201, R"({"id":8})")},
         R"({"data":{},"externalClassifierId":1})", 2, "--classifier-id"},
        {{"classifier-entry", "update", "8", "--data={}"},
         {reply("PATCH", "/api/external-classifier-entry/8", 200, R"({"id":8})")},
         R"({"data":{}})", 1, "--data"},
    };
}

struct Run {
    RunResult result;
    std::vector<RecordedRequest> requests;
};

// Runs `leaf` with `extra` arguments against a fresh stub server.
Run runLeaf(const BodyLeaf& leaf, const std::vector<std::string>& extra, const RunOptions& options,
            const std::vector<std::pair<std::string, std::string>>& files = {}, bool bodyArgs = true) {
    Sandbox box;
    StubServer server;
    for (const auto& stub : leaf.stubs) server.add(stub);
    box.configure(server);
    for (const auto& [name, content] : files) box.writeFile(name, content);
    auto args = bodyArgs ? leaf.args : leaf.withoutBodyArgs();
    args.insert(args.end(), extra.begin(), extra.end());
    Run run{box.run(args, options), server.requests()};
    return run;
}

std::string lastBody(const Run& run) { return run.requests.empty() ? "<no request>" : run.requests.back().body; }

// --body-file FILE sends what `< FILE` sends, byte for byte, with the same output; --body-file -
// sends a pipe; a pipe without it is left unread and said so, the flags' body sent as before.
TEST(BodyFile, EveryCommandTakingABodyTakesItFromAFileOrAPipe) {
    const std::string body = "{\"name\": \"from a file\",\n \"n\": 1.50}\n";
    for (const auto& leaf : bodyLeaves()) {
        const std::string name = leaf.args[0] + " " + leaf.args[1];
        const auto redirected = runLeaf(leaf, {}, {.stdinData = body, .stdinKind = StdinKind::file});
        ASSERT_EQ(redirected.result.status, 0) << name << redirected.result.err;
        EXPECT_EQ(lastBody(redirected), body) << name;

        const auto fromFile = runLeaf(leaf, {"--body-file", "body.json"}, {}, {{"body.json", body}}, false);
        EXPECT_EQ(fromFile.result.status, 0) << name << fromFile.result.err;
        EXPECT_EQ(fromFile.result.err, "") << name;
        EXPECT_EQ(fromFile.result.out, redirected.result.out) << name;
        EXPECT_EQ(lastBody(fromFile), body) << name;
        EXPECT_EQ(fromFile.requests.size(), redirected.requests.size()) << name;

        const auto fromPipe =
            runLeaf(leaf, {"--body-file=-"}, {.stdinData = body, .stdinKind = StdinKind::pipe}, {}, false);
        EXPECT_EQ(fromPipe.result.status, 0) << name << fromPipe.result.err;
        EXPECT_EQ(fromPipe.result.err, "") << name;
        EXPECT_EQ(fromPipe.result.out, redirected.result.out) << name;
        EXPECT_EQ(lastBody(fromPipe), body) << name;

        const auto unread = runLeaf(leaf, {}, {.stdinData = body, .stdinKind = StdinKind::pipe});
        const auto plain = runLeaf(leaf, {}, {});
        EXPECT_EQ(unread.result.status, 0) << name << unread.result.err;
        EXPECT_EQ(unread.result.err, kPipeNotRead) << name;
        EXPECT_EQ(unread.result.out, plain.result.out) << name;
        EXPECT_EQ(plain.result.err, "") << name;
        EXPECT_EQ(lastBody(unread), leaf.flagsBody) << name;
        EXPECT_EQ(lastBody(plain), leaf.flagsBody) << name;
    }
}

// --body-file replaces the body the flags would build: a flag (or the name argument) that builds
// the body is refused beside it, whichever comes first, before anything is sent; a required body
// flag is not required with --body-file (checked above: the runs from a file leave them out).
TEST(BodyFile, FlagsThatBuildTheBodyAreRefusedBesideIt) {
    for (const auto& leaf : bodyLeaves()) {
        const std::string name = leaf.args[0] + " " + leaf.args[1];
        const auto base = leaf.withoutBodyArgs();
        const std::vector<std::string> bodyArgs(leaf.args.end() - static_cast<long>(leaf.bodyArgs), leaf.args.end());
        // The reason names the long flag; the framework's line names it as help does ("-u, --username").
        const auto comma = leaf.refused.find(", ");
        const std::string named = comma == std::string::npos ? leaf.refused : leaf.refused.substr(comma + 2);
        const std::string reason = "--body-file gives the whole body, so " + named + " would be dropped: give one of them";
        const bool positional = !bodyArgs[0].starts_with("-");
        std::vector<std::string> fileFirst = base;
        fileFirst.insert(fileFirst.end(), {"--body-file", "b.json"});
        fileFirst.insert(fileFirst.end(), bodyArgs.begin(), bodyArgs.end());
        std::vector<std::string> flagFirst = leaf.args;
        flagFirst.insert(flagFirst.end(), {"--body-file", "b.json"});
        // A flag parsed second names its own value; --body-file parsed second names the file.
        const auto equals = bodyArgs[0].find('=');
        const std::string flagValue = equals != std::string::npos ? bodyArgs[0].substr(equals + 1)
                                      : bodyArgs.size() > 1       ? bodyArgs[1]
                                                                  : "";
        const std::string& flagShown = leaf.refused;
        const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
            {fileFirst, positional ? reason + "\n"
                                   : usageError("invalid argument \"" + flagValue + "\" for \"" + flagShown +
                                                "\" flag: " + reason)},
            {flagFirst, positional ? reason + "\n"
                                   : usageError("invalid argument \"b.json\" for \"--body-file\" flag: " + reason)},
        };
        for (const auto& [args, err] : runs) {
            Sandbox box;
            StubServer server;
            box.configure(server);
            box.writeFile("b.json", "{}");
            const auto r = box.run(args);
            EXPECT_EQ(r.status, 1) << name;
            EXPECT_TRUE(matches(err, r.err)) << name << ": " << r.err;
            EXPECT_EQ(r.out, "") << name;
            EXPECT_TRUE(server.requests().empty()) << name;
            const auto detailed = box.run([&] {
                auto more = args;
                more.push_back("--exit-codes=detailed");
                return more;
            }());
            EXPECT_EQ(detailed.status, 2) << name << ": " << detailed.err;
        }
    }
}

TEST(BodyFile, RefusalsSendNothing) {
    struct Row {
        std::string name;
        std::vector<std::string> args;
        std::string err;
        StdinKind stdinKind = StdinKind::none;
    };
    const std::vector<Row> rows = {
        {"a file that is not there",
         {"unit", "create", "--body-file", "missing.json"},
         "Error reading the request body: open missing.json: no such file or directory\n"},
        {"a folder", {"unit", "create", "--body-file", "."}, "Error reading the request body: <*>\n"},
        {"a command that takes no body", {"unit", "delete", "3", "--body-file", "b.json"},
         usageError("unknown flag: --body-file")},
        {"a command that builds its body from flags only", {"order", "update", "3", "--body-file", "b.json"},
         usageError("unknown flag: --body-file")},
        {"the pipe line names what was missing too: the name of an order",
         {"order", "create"},
         kPipeNotRead + "No name of order specified\n",
         StdinKind::pipe},
    };
    for (const auto& row : rows) {
        Sandbox box;
        StubServer server;
        box.configure(server);
        box.writeFile("b.json", "{}");
        const auto r = box.run(row.args, {.stdinData = "{\"name\":\"piped\"}", .stdinKind = row.stdinKind});
        EXPECT_EQ(r.status, 1) << row.name;
        EXPECT_TRUE(matches(row.err, r.err)) << row.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << row.name;
        EXPECT_TRUE(server.requests().empty()) << row.name;
    }
}

}  // namespace
}  // namespace zem::e2e
