// Scenarios of the progress, report-PDF and feedback commands against the stand-in.

#include <filesystem>

#include <gtest/gtest.h>

#include "driver.hpp"

namespace standin::scenario {
namespace {

// The search is for a literal substring, with no wildcards, and an empty part is found in any
// text. The scenarios use it where the rest of a message or file is left open.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The one file in the workspace whose name starts with `prefix`.
std::string fileStartingWith(const Workspace& ws, const std::string& prefix) {
    // Stays empty when nothing matches, which the caller has to check. If several names match, the
    // last one visited wins, and the order of a directory iteration is unspecified, so a prefix
    // should fit one file.
    std::string found;
    // Looks at the top level of the workspace only. The rfind with position 0 can match at the
    // start alone, so it acts as a prefix test.
    for (const auto& entry : std::filesystem::directory_iterator(ws.dir()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found = entry.path().filename().string();
    return found;
}

// Three runs share one server, and their order matters: the second run has to meet the finished
// job that the first one left behind.
TEST(ProgressScenario, GenerateReportPdfWaitsForTheJobAndDownloadsIt) {
    StandIn server;  // new report jobs stay pending for exactly one read
    Workspace ws;
    ws.login(server);

    Result generated = ws.zem({"progress", "generate-report-pdf", "1", "-l", "de", "--filepath=report.pdf"});
    ASSERT_EQ(generated.status, 0) << generated.err;
    EXPECT_EQ(generated.out, "");
    // The waiting notice goes to stderr, which keeps stdout empty for scripts. It does not depend
    // on a pending read: the failing job in the next scenario prints it with zero pending polls.
    EXPECT_EQ(generated.err, "Waiting for PDF generation to finish (timeout 100 sec.)\n");
    std::string pdf = ws.read("report.pdf");
    EXPECT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
    // The text is looked for in the raw bytes of the PDF, so this works only while the page
    // content is stored uncompressed. Tj is the PDF operator that shows a string.
    EXPECT_TRUE(contains(pdf, "(Progress 1: Pump P-101 maintenance) Tj")) << pdf;
    // The German title shows that -l de reached the report, since progress 1 is called "Pump
    // maintenance" when no language is given.
    EXPECT_TRUE(contains(pdf, "(Instruction: Pumpenwartung) Tj")) << pdf;

    Json reports = ws.zem({"report-pdf", "ls", "--progress-id=1"}).json();
    // Two reports although this test has created one: the server starts with a report for progress
    // 1. The assertion also guards the index 1 used below, where the new job is expected after the
    // older one.
    ASSERT_EQ(reports.items().size(), 2u);
    EXPECT_EQ(reports.items()[1].get("localeCode").asString(), "de");
    EXPECT_EQ(reports.items()[1].get("status").asString(), "completed");

    // The same settings again: the server refuses to retry a job that did not fail, zem goes on
    // and downloads the finished report without waiting.
    Result again = ws.zem({"progress", "generate-report-pdf", "1", "-l", "de", "--filepath=again.pdf"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ws.read("again.pdf"), pdf);

    Result unknownLanguage = ws.zem({"progress", "generate-report-pdf", "1", "-l", "fr"});
    EXPECT_EQ(unknownLanguage.status, 1);
    // In the source, three backslashes and a quote give one backslash and one quote, so the
    // message is expected to show the language with its quotes still escaped.
    EXPECT_TRUE(contains(unknownLanguage.err, "The progress is not available in \\\"fr\\\"")) << unknownLanguage.err;
}

TEST(ProgressScenario, FailedReportJobIsReported) {
    // With zero pending polls the job has its final state at the first read, so the failure shows
    // up without a wait.
    StandIn server({"--pdf-pending-polls", "0"});
    Workspace ws;
    ws.login(server);
    // No --filepath is given, so the default name, built from the progress id, is the one that
    // must not exist afterwards.
    Result failed = ws.zem({"progress", "generate-report-pdf", "3", "-l", "en"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "Waiting for PDF generation to finish (timeout 100 sec.)\n"
                          "Could not generate a PDF with given settings. ReportPdf status: failed The report template "
                          "of this plant has no logo\n");
    EXPECT_FALSE(std::filesystem::exists(ws.path("report_3.pdf")));
}

TEST(ProgressScenario, InspectionAndDownloads) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    Json progress = ws.zem({"progress", "get", "1"}).json();
    EXPECT_EQ(progress.get("instructionName").asString(), "Pump maintenance");
    EXPECT_EQ(progress.get("numOfSteps").asInt(), 2);
    EXPECT_EQ(progress.get("pdfs").items().size(), 1u);
    // The default language differs by progress: 1 answers in English without -l, while 2 answers
    // in German and needs -l en for its English title.
    EXPECT_EQ(ws.zem({"progress", "get", "2", "-l", "en"}).json().get("instructionName").asString(), "Leak test");
    EXPECT_EQ(ws.zem({"progress", "get", "2"}).json().get("instructionName").asString(), "Dichtheitsprüfung");

    EXPECT_EQ(ids(ws.zem({"progress", "history", "1"}).json()), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(ids(ws.zem({"progress", "get", "step-log", "1"}).json()), (std::vector<std::int64_t>{1, 2}));
    Json values = ws.zem({"progress", "get", "interaction-value", "1", "--interaction-tag-ids=2"}).json();
    ASSERT_EQ(ids(values), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(values.items()[0].get("numberOfChanges").asInt(), 2);
    EXPECT_EQ(values.items()[0].get("changesBy").items().size(), 2u);
    // Archived entries are left out by default, so 1 and 2 come here and 3 appears only with
    // --archived=only.
    EXPECT_EQ(ids(ws.zem({"progress", "get", "media-feedback", "1"}).json()), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(ids(ws.zem({"progress", "get", "media-feedback", "1", "--archived=only"}).json()),
              (std::vector<std::int64_t>{3}));
    EXPECT_EQ(ids(ws.zem({"progress", "get", "classifier-entry", "1"}).json()), (std::vector<std::int64_t>{1}));

    ASSERT_EQ(ws.zem({"report-pdf", "download", "1"}).status, 0);
    EXPECT_EQ(ws.read("report_1.pdf").rfind("%PDF-", 0), 0u);
    ASSERT_EQ(ws.zem({"image-feedback", "download", "1"}).status, 0);
    // The test does not fix which extension is chosen, so the file is found by its stem.
    std::string image = fileStartingWith(ws, "image_1");
    ASSERT_NE(image, "");
    EXPECT_NE(image, "image_1");  // the JPEG content gave the name an extension
    // FF D8 FF is the signature at the start of a JPEG file.
    EXPECT_EQ(ws.read(image).rfind("\xFF\xD8\xFF", 0), 0u);
    ASSERT_EQ(ws.zem({"video-feedback", "download", "2", "--filepath=clip.mp4"}).status, 0);
    // An MP4 file opens with a four-byte box size, then the box type ftyp and the brand mp42,
    // hence eight characters from offset 4.
    EXPECT_EQ(ws.read("clip.mp4").substr(4, 8), "ftypmp42");
    // Id 1 was just downloaded as an image, so the refusal shows that the kind of feedback is
    // checked along with the id.
    Result wrongKind = ws.zem({"pdf-feedback", "download", "1"});
    EXPECT_EQ(wrongKind.status, 1);
    EXPECT_TRUE(contains(wrongKind.err, "pdf feedback with id 1 not found")) << wrongKind.err;

    ASSERT_EQ(ws.zem({"progress", "download-csv", "1"}).status, 0);
    // The whole file is compared, header included. The first record has no comment, which leaves
    // two semicolons side by side after "true".
    EXPECT_EQ(ws.read("report_1.csv"),
              "Step;Row;Interaction;Value;Comment;Updated by;Updated at\n"
              "Prepare the pump;Switch off and lock out;lockout-done;true;;mbauer;2026-03-16T06:15:00Z\n"
              "Replace the seal;Fit the new seal;torque;25.4;Torque wrench #7;lchen;2026-03-16T12:50:00Z\n");
}

// The steps build on each other: progress 1 is reopened first and 2 is locked, renamed and
// classified later, and the closing listings depend on both.
TEST(ProgressScenario, ReopenLockAndRename) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    Result reopened = ws.zem({"progress", "reopen", "--progress-id=1", "--note=Torque value typo"});
    ASSERT_EQ(reopened.status, 0) << reopened.err;
    EXPECT_EQ(reopened.json().get("state").asString(), "in-progress");
    EXPECT_EQ(reopened.json().get("revision").asInt(), 2);
    // The inspection scenario finds two history entries for the untouched progress, so reopening
    // has added one.
    EXPECT_EQ(ws.zem({"progress", "history", "1"}).json().items().size(), 3u);

    Result notDone = ws.zem({"progress", "reopen", "--progress-id=2", "--note=again"});
    EXPECT_EQ(notDone.status, 1);
    EXPECT_TRUE(contains(notDone.err, "Error occurred while reopening progress: ")) << notDone.err;
    EXPECT_TRUE(contains(notDone.err, "Only finished progresses can be reopened")) << notDone.err;

    Result locked = ws.zem({"progress", "lock", "--progress-id=2", "--locked"});
    EXPECT_EQ(locked.err, "Successfully locked the progress\n");
    Result rename = ws.zem({"progress", "update", "2", "--name=Leak test L3"});
    EXPECT_EQ(rename.status, 1);
    EXPECT_TRUE(contains(rename.err, "Progress 2 is locked")) << rename.err;
    // The value must be attached with "=", because a bare --locked already means true. The rename
    // that was refused under the lock is then repeated and has to succeed.
    EXPECT_EQ(ws.zem({"progress", "lock", "--progress-id=2", "--locked=false"}).err, "Successfully unlocked the progress\n");
    EXPECT_EQ(ws.zem({"progress", "update", "2", "--name=Leak test L3"}).status, 0);
    EXPECT_EQ(ws.zem({"progress", "get", "2"}).json().get("name").asString(), "Leak test L3");

    EXPECT_EQ(ws.zem({"progress", "add", "classifier-entry", "--progress-id=2", "--classifier-entry-ids=1,2"}).status, 0);
    // Progress 1 is in progress too since its reopening, but it was not given both entries here.
    // Its absence shows that the default combination asks for all the listed entries, whereas
    // union below accepts one of them.
    EXPECT_EQ(ids(ws.zem({"progress", "ls", "--state=in-progress", "--classifier-entry-ids=1,2"}).json()),
              (std::vector<std::int64_t>{2}));
    EXPECT_EQ(ids(ws.zem({"progress", "ls", "--state=all", "--classifier-entry-ids=1,2",
                          "--classifier-combination=union"}).json()),
              (std::vector<std::int64_t>{1, 2}));
}

TEST(FetchAllScenario, ProgressListingOverSeveralPages) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    Result all = ws.zem({"progress", "ls"});
    ASSERT_EQ(all.status, 0) << all.err;
    Json done = all.json();
    ASSERT_EQ(done.items().size(), 421u);  // pages of 200, 200 and 21
    EXPECT_EQ(done.items().front().get("id").asInt(), 1);
    EXPECT_EQ(done.items().back().get("name").asString(), "Leak test, batch 420");

    EXPECT_EQ(ids(ws.zem({"progress", "ls", "--state=in-progress"}).json()), (std::vector<std::int64_t>{2, 3}));
    // Naming a page turns off the fetching of all pages. The index starts at 0, so index 8 with
    // size 50 skips 400 entries and leaves 421 - 400 = 21.
    Result page = ws.zem({"progress", "ls", "--page-size=50", "--page-index=8"});
    EXPECT_EQ(page.json().items().size(), 21u);
}

}  // namespace
}  // namespace standin::scenario
