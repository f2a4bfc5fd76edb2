// The dry-run transport: reads go on, writes are planned and answered with an empty success,
// the plan's JSON, a missing answer ending the plan, and the guard of commands that do not write.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/dry_run.hpp"
#include "capture.hpp"
#include "json/output.hpp"
#include "json/types.hpp"

namespace zem::api {
namespace {

// Answers every call with status 200 and the body "inner", recording the calls.
class Recorder final : public Transport {
public:
    Result<http::Response> send(const Call& call) override {
        // Only the method and path are kept; the query and body of a call are not recorded.
        calls.push_back(call.method + " " + call.path);
        http::Response reply;
        reply.status = 200;
        reply.body = "inner";
        return reply;
    }
    std::vector<std::string> calls;
};

// A file in a fresh folder, removed with it.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        // mkdtemp writes the generated name into its argument, so this must be a writable array
        // and not a string literal.
        char dir[] = "/tmp/zem-dry-XXXXXX";
        m_dir = mkdtemp(dir);
        // The space and the quotes in the name are deliberate: they have to be escaped once in the
        // part header and again in the plan's JSON.
        m_path = (m_dir / "a \"b\".bin").string();
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test reads it.
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TempFile() { std::filesystem::remove_all(m_dir); }
    const std::string& path() const { return m_path; }
    std::string dir() const { return m_dir.string(); }

private:
    std::filesystem::path m_dir;
    std::string m_path;
};

TEST(DryRunTransport, SendsReadsAndPlansWritesInOrder) {
    Recorder inner;
    Plan plan;
    DryRunTransport dry(inner, plan);
    TempFile file("12345678");

    struct Row {
        Call call;
        bool reachesInner;
    };
    // A body that is not JSON appears in the plan as a JSON string, "a=b", whereas a JSON body is
    // embedded as a value.
    Call nonJSON = call("PUT", "api/x", std::string("a=b"));
    const std::vector<Row> rows = {
        {get("api/unit", {{"pageIndex", {"0"}}}), true},
        {call("HEAD", "api/unit"), true},
        {call("POST", "/api/unit", std::string(R"({"name":"L \u0026 M","n":[1,2.50]})"), {{"lang", {"de fr"}}}), false},
        {call("DELETE", "api/unit/7"), false},
        {nonJSON, false},
        {upload("POST", "api/global-image", file.path()), false},
        {call("PATCH", "api/unit/7", std::string("{}")), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call.method + " " + row.call.path);
        const std::size_t before = inner.calls.size();
        auto reply = dry.send(row.call);
        ASSERT_TRUE(reply.has_value());
        // The count is compared per row, so a write that leaks to the inner transport is reported
        // under its own method and path.
        EXPECT_EQ(inner.calls.size(), before + (row.reachesInner ? 1 : 0));
        // A planned write answers with a success every record decodes from.
        EXPECT_EQ(reply->body, row.reachesInner ? "inner" : "null");
        EXPECT_EQ(reply->status, 200);
    }
    // Planning a write switches on the holding back of log lines for the whole process; it is
    // released here so that later tests still see theirs.
    holdBackLogLines(false);
    // The typed path with its quotes escaped in the part header, then both as JSON strings.
    const std::string fileJSON = file.dir() + R"(/a \"b\".bin)";
    // Two layers of escaping meet here: a quote in the file name is \" in the part header, and
    // that backslash and quote become \\\" once the header is a JSON string. The line break
    // between the header lines is likewise written as \r\n.
    const std::string headerJSON = R"(Content-Disposition: form-data; name=\"file\"; filename=\")" + file.dir() +
                                   R"(/a \\\"b\\\".bin\"\r\nContent-Type: application/octet-stream)";
    EXPECT_EQ(plan.text(),
              R"([{"method":"POST","path":"api/unit","query":"lang=de+fr","body":{"name":"L \u0026 M","n":[1,2.50]}},)"
              R"({"method":"DELETE","path":"api/unit/7","query":"","body":null},)"
              R"({"method":"PUT","path":"api/x","query":"","body":"a=b"},)"
              R"({"method":"POST","path":"api/global-image","query":"","body":{"file":")" + fileJSON +
                  R"(","size":8,"partHeader":")" + headerJSON + R"("}},)"
              R"({"method":"PATCH","path":"api/unit/7","query":"","body":{}}])");
}

TEST(DryRunTransport, AnUnreadableUploadFailsAndIsNotPlanned) {
    Recorder inner;
    Plan plan;
    DryRunTransport dry(inner, plan);
    // The first path does not exist; the second exists but is a directory, so a mere existence
    // check would let it through.
    for (const std::string& path : {std::string("/nonexistent/zem-file"), std::string("/tmp")}) {
        SCOPED_TRACE(path);
        auto reply = dry.send(upload("PUT", "api/global-pdf/4/original", path));
        ASSERT_FALSE(reply.has_value());
        EXPECT_TRUE(reply.error().message.starts_with("error reading file")) << reply.error().message;
    }
    // The failed upload left no entry, so the file has to be read successfully before the call is
    // added to the plan.
    EXPECT_EQ(plan.text(), "[]");
    EXPECT_TRUE(inner.calls.empty());
}

TEST(DryRunTransport, PlannedWritesHoldBackTheNoticesThatFollow) {
    Recorder inner;
    Plan plan;
    DryRunTransport dry(inner, plan);
    // A read does not start the holding back: the line logged after it is still shown. Only the
    // planned DELETE below silences what follows, since its success notice would report something
    // that did not happen.
    auto before = testing::capture([&] {
        logLine("read first");
        ASSERT_TRUE(dry.send(get("api/unit")).has_value());
        logLine("still shown");
    });
    auto after = testing::capture([&] {
        ASSERT_TRUE(dry.send(call("DELETE", "api/unit/1")).has_value());
        logLine("Successfully deleted");
    });
    // Released before the expectations, because the state outlives both the transport and the
    // capture.
    holdBackLogLines(false);
    EXPECT_EQ(before.err, "read first\nstill shown\n");
    EXPECT_EQ(after.err, "");
}

TEST(DryRunPlan, AMissingAnswerEndsThePlanOnlyInADryRun) {
    // With no plan set, a missing answer is no reason to stop and the call simply returns.
    setDryRunPlan(nullptr);
    EXPECT_NO_THROW(answerNeeded("id of the order"));
    Plan plan;
    plan.addFile("./.zem.yml", "host: h\ntoken: \"********\"\n");
    setDryRunPlan(&plan);
    // The missing answer is written to the plan before the exception leaves, which is why it is
    // the last entry in the text below.
    EXPECT_THROW(answerNeeded("id of the order"), PlanEnds);
    // The plan is a local object, so the global pointer to it has to be cleared before the test
    // returns.
    setDryRunPlan(nullptr);
    EXPECT_EQ(plan.text(), R"([{"file":"./.zem.yml","content":"host: h\ntoken: \"********\"\n"},{"missing":"id of the order"}])");
}

TEST(DryRunOutput, ADiscardingOutputPrintsNothingUntilReleased) {
    json::Output output;
    output.setDiscarding(true);
    // Each way of printing reports success while discarding, so callers need no special case for a
    // dry run.
    auto held = testing::capture([&] {
        EXPECT_TRUE(output.print(json::ReceivedValue{R"({"a":1})"}).has_value());
        EXPECT_TRUE(output.printBytes("raw").has_value());
        auto pieces = output.pieces<json::ReceivedValue>();
        EXPECT_TRUE(pieces.add({json::ReceivedValue{"1"}}).has_value());
        EXPECT_TRUE(pieces.finish().has_value());
    });
    // Discarded output is gone, not queued: after the release only the new value [1] is printed,
    // indented by two spaces.
    output.setDiscarding(false);
    auto released = testing::capture([&] { EXPECT_TRUE(output.print(json::ReceivedValue{"[1]"}).has_value()); });
    EXPECT_EQ(held.out, "");
    EXPECT_EQ(released.out, "[\n  1\n]\n");
}

TEST(ReadOnlyTransportDeathTest, AWriteFromACommandNotDeclaredWritingAborts) {
    Recorder inner;
    ReadOnlyTransport guard(inner, "zem unit ls");
    ASSERT_TRUE(guard.send(get("api/unit")).has_value());
    EXPECT_EQ(inner.calls, std::vector<std::string>{"GET api/unit"});
    // The abort ends the process, so GoogleTest runs this statement in a child and matches the
    // text against its stderr. The child's calls never reach `inner` in the parent.
    EXPECT_DEATH(guard.send(call("POST", "api/unit")),
                 "zem: programming error: command \"zem unit ls\" sends POST api/unit but was not declared as writing");
}

}  // namespace
}  // namespace zem::api
