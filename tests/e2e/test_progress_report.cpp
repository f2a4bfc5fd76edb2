// The CSV export of a progress and the report-PDF generation: request bodies, the wait for
// the server's job, which report is taken, and the files written.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_progress_downloads.hpp"

namespace zem::e2e {
namespace {

// A CSV export with non-ASCII letters (one escaped), quotes and CRLF line ends.
const std::string kCsvReply =
    R"({"progressId":42,"updatedAt":"2020-01-01T00:00:00Z","csv":"step;value\r\n\"Pr\u00fcfung\";\"Gr)"
    "\xc3\xb6\xc3\x9f"
    R"(e \"A\"\"\r\n"})";
const std::string kCsvBytes = "step;value\r\n\"Pr\xc3\xbc" "fung\";\"Gr\xc3\xb6\xc3\x9f" "e \"A\"\"\r\n";

// The path is fixed to progress 42, so a case that asks for another identifier has to build its
// own Stub, as the 4a case below does.
Stub csvReply(std::string body, int status = 200) {
    return Stub{.method = "GET", .path = "/api/progress/42/csv", .status = status, .body = std::move(body)};
}

// The csv member of the reply is written as it is, with no check of its content: text that starts
// like a PDF is still stored under the given name. A reply without that member counts as an empty
// export and still creates the file, whereas a member of the wrong type is an error in the next
// test.
TEST(ProgressDownloadCsv, WritesTheExactBytes) {
    // Without --filepath the name comes from the identifier, here report_42.csv. The file out/keep
    // is there beforehand so that the folder out exists, since the command does not create
    // folders, as the case with missing/p.csv shows. The overwrite case starts from a longer file,
    // so leftover bytes after the "x" would show up if the target were not truncated.
    const std::vector<FileCase> cases = {
        {.name = "default target beside the working folder",
         .args = {"progress", "download-csv", "42"},
         .stubs = {csvReply(kCsvReply)},
         .requests = {{"GET", "/api/progress/42/csv"}},
         .files = {{"report_42.csv", kCsvBytes}}},
        {.name = "a given path gets no extension, custom report",
         .args = {"progress", "download-csv", "42", "--filepath=out/p.txt", "--custom"},
         .stubs = {csvReply(R"({"csv":"a,b\n"})")},
         .before = {{"out/keep", "k"}},
         .requests = {{"GET", "/api/progress/42/csv", "custom=true"}},
         .files = {{"out/keep", "k"}, {"out/p.txt", "a,b\n"}}},
        {.name = "a path without extension stays as given",
         .args = {"progress", "download-csv", "42", "--filepath=export"},
         .stubs = {csvReply(R"({"csv":"%PDF-1.4 looks like a PDF"})")},
         .requests = {{"GET", "/api/progress/42/csv"}},
         .files = {{"export", "%PDF-1.4 looks like a PDF"}}},
        {.name = "an existing file is overwritten completely",
         .args = {"progress", "download-csv", "42"},
         .stubs = {csvReply(R"({"csv":"x"})")},
         .before = {{"report_42.csv", "a much longer earlier export\n"}},
         .requests = {{"GET", "/api/progress/42/csv"}},
         .files = {{"report_42.csv", "x"}}},
        {.name = "an empty export is an empty file",
         .args = {"progress", "download-csv", "42"},
         .stubs = {csvReply(R"({"progressId":42})")},
         .requests = {{"GET", "/api/progress/42/csv"}},
         .files = {{"report_42.csv", ""}}},
    };
    for (const auto& c : cases) runFileCase(c);
}

// The expected requests show how far a run got. The unconfigured run and the one without an
// argument list none, so they must end before the server is contacted, while a missing folder is
// noticed only after the export has been fetched.
TEST(ProgressDownloadCsv, FailuresLeaveNoFile) {
    // In the expected error text {url} stands for the address of the stub server, which differs
    // from run to run, and <*> for a part that is not compared, such as the wording of the JSON
    // parser.
    const std::vector<FileCase> cases = {
        {.name = "the identifier is taken as typed",
         .args = {"progress", "download-csv", "4a"},
         .stubs = {Stub{.method = "GET", .path = "/api/progress/4a/csv", .status = 404, .body = "gone"}},
         .err = "Error running GET api/progress/4a/csv: Requested resource not found. Original error: gone\n"
                "Request url: {url}/api/progress/4a/csv\n",
         .status = 1,
         .requests = {{"GET", "/api/progress/4a/csv"}}},
        {.name = "a reply that is no export",
         .args = {"progress", "download-csv", "42"},
         .stubs = {csvReply(R"({"csv":7})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"csv\":7}\n",
         .status = 1,
         .requests = {{"GET", "/api/progress/42/csv"}}},
        {.name = "a folder that does not exist",
         .args = {"progress", "download-csv", "42", "--filepath=missing/p.csv"},
         .stubs = {csvReply(R"({"csv":"x"})")},
         .err = "Error creating file: open missing/p.csv: no such file or directory\n",
         .status = 1,
         .requests = {{"GET", "/api/progress/42/csv"}}},
        {.name = "unconfigured",
         .args = {"progress", "download-csv", "42"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "exactly one argument",
         .args = {"progress", "download-csv"},
         .err = usageError("accepts 1 arg(s), received 0"),
         .status = 1},
    };
    for (const auto& c : cases) runFileCase(c);
}

// Opening the target and writing to it fail with different messages. The missing folder above
// covers the open, and this test covers a write that fails after a successful open.
TEST(ProgressDownloadCsv, WriteFailureKeepsADeviceTarget) {
    // /dev/full is a Linux device that can be opened but answers a write with "no space left on
    // device". Systems without it skip the test instead of failing it.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    runFileCase({.name = "a full disk",
                 .args = {"progress", "download-csv", "42", "--filepath=/dev/full"},
                 .stubs = {csvReply(R"({"csv":"x"})")},
                 .err = "Error writing file: write /dev/full: no space left on device\n",
                 .status = 1,
                 .requests = {{"GET", "/api/progress/42/csv"}}});
    // A command that deletes its target after a failed write would remove the device node here,
    // which can succeed when the tests run as root. The target must therefore still exist.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// The generation request of `generate-report-pdf 42 -l de` with every switch at its default.
const std::string kDefaultSettingsBody =
    R"({"includeAttachedMediaSection":true,"includeCommentsSection":true,"includeCompletedBy":true,)"
    R"("includeCustomerAddress":false,"includeInstructionClassifiers":false,"includeInstructionMetadataSection":true,)"
    R"("includeListOfParticipants":false,"includeMaterialSection":true,"includeOrderHeader":false,)"
    R"("includeOrderSection":true,"includePassedStatus":false,"includeStatusSection":true,)"
    R"("includeStepLogSection":true,"includeStepOverviewSection":true,"includeTimestamps":true,"localeCode":"de",)"
    R"("onlyCustomRows":false,"showMandatoryMarkup":true,"useDatetime":true,"useFullUsername":false})";

// These nineteen switches and localeCode make up the twenty members of kDefaultSettingsBody, with
// the same values. Change both together: if a default differs between them, the report that
// reportJson builds no longer matches what the command asks for, and the tests that expect a match
// fail.
const std::map<std::string, bool> kDefaultSwitches = {
    {"onlyCustomRows", false},         {"includeStatusSection", true},
    {"includeOrderSection", true},     {"includeMaterialSection", true},
    {"includeInstructionMetadataSection", true},
    {"includeTimestamps", true},       {"useDatetime", true},
    {"useFullUsername", false},        {"showMandatoryMarkup", true},
    {"includeAttachedMediaSection", true},
    {"includeCommentsSection", true},  {"includeStepOverviewSection", true},
    {"includeCustomerAddress", false}, {"includePassedStatus", false},
    {"includeInstructionClassifiers", false},
    {"includeStepLogSection", true},   {"includeListOfParticipants", false},
    {"includeCompletedBy", true},      {"includeOrderHeader", false},
};

// The defaults describe a report that matches `-l de` with no other switch, at the revision that
// progressPoll gives the progress. A test therefore names just the fields in which its report
// deviates, besides the id and the status.
struct Report {
    int id;
    std::string status;
    std::string locale = "de";
    // Equal to the revision in progressPoll. A report with a lower one, such as 2, belongs to an
    // earlier state of the progress and must not be taken even when it is completed.
    int revision = 3;
    std::map<std::string, bool> changed = {};  // switches that differ from the defaults
    // Sent as statusMessage. For a failed report the command prints it after the status, as in
    // "failed renderer crashed".
    std::string message = "";
};

// Builds the JSON by plain concatenation without escaping, so locale, status and message must not
// contain quotes or backslashes.
std::string reportJson(const Report& r) {
    std::string out = R"({"id":)" + std::to_string(r.id) + R"(,"progressId":42,"localeCode":")" + r.locale +
                      R"(","status":")" + r.status + R"(","statusMessage":")" + r.message + "\"";
    // The pair is copied on purpose: value can then be overwritten for this report while the
    // shared defaults stay as they are.
    for (auto [key, value] : kDefaultSwitches) {
        // The loop walks the defaults, so a name in changed that is not among them is dropped
        // without notice. A misspelt switch would turn an intended near miss into an exact match.
        if (auto it = r.changed.find(key); it != r.changed.end()) value = it->second;
        out += ",\"" + key + "\":" + (value ? "true" : "false");
    }
    return out + R"(,"revision":)" + std::to_string(r.revision) + "}";
}

// The progress as polled: revision 3 and the given reports.
Stub progressPoll(const std::vector<Report>& reports, bool repeat = false) {
    std::string pdfs;
    // The comma is chosen before the report is appended, so the first gets none and an empty list
    // yields "pdfs":[].
    for (const auto& r : reports) pdfs += (pdfs.empty() ? "" : ",") + reportJson(r);
    // A stub without repeat serves one request, which lets a test queue two polls with different
    // contents. With repeat the same reply serves all ten polls of a run that finds no match.
    return Stub{.method = "GET",
                .path = "/api/progress/42",
                .body = R"({"id":42,"revision":3,"pdfs":[)" + pdfs + "]}",
                .repeat = repeat};
}

// The tests use this for both outcomes. Besides 200 and 201, a 409 with code 1005 and a 500 with
// the text about retrying let the command go on to polling, while a 500 with code 1006 ends it.
// The status alone therefore does not decide.
Stub generateReply(int status, std::string body) {
    return Stub{.method = "POST", .path = "/api/progress/42/generate-pdf", .status = status, .body = std::move(body)};
}

// Tests register just the file of the report that should win, so a command that picks another id
// asks for a path with no prepared reply.
Stub fileReply(int id, int status, std::string body) {
    return Stub{.method = "GET", .path = "/api/report-pdf/" + std::to_string(id) + "/file", .status = status,
                .body = std::move(body)};
}

// The fields are method, path, query and body. The empty third field states that the settings
// travel in the body and not in the query.
const Want kGenerate = {"POST", "/api/progress/42/generate-pdf", "", kDefaultSettingsBody};
const Want kPoll = {"GET", "/api/progress/42"};
// Written to the error stream once the generation request has been accepted and before the first
// poll, so it also precedes the error text of later failures. The 100 seconds correspond to ten
// polls with a pause of ten seconds each.
const std::string kWaiting = "Waiting for PDF generation to finish (timeout 100 sec.)\n";

// Completed reports that differ from the settings asked for in one respect each.
const std::vector<Report> kNearMisses = {
    {.id = 1, .status = "completed", .revision = 2},
    {.id = 2, .status = "completed", .locale = "de-AT"},
    {.id = 3, .status = "completed", .changed = {{"includeOrderHeader", true}}},
    {.id = 5, .status = "failed", .changed = {{"onlyCustomRows", true}}},
};

TEST(ProgressGeneratePdf, TakesTheMatchingReport) {
    std::vector<Report> reports = kNearMisses;
    // The matching report comes last, after completed ones with another revision, locale or
    // switch. Taking the first completed report would fetch id 1 instead of 4.
    reports.push_back({.id = 4, .status = "completed"});
    // In the second case report 4 matches the default switches and comes first, but the command
    // line changed two of them, so 6 has to be chosen. That case also shows that "report" becomes
    // report.pdf, unlike the CSV export, which leaves a given path alone, while "r.pdf" in the
    // third keeps its name.
    const std::vector<FileCase> cases = {
        {.name = "twenty members sent; of the completed reports only the matching one is fetched",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
         .stubs = {generateReply(201, "{}"), progressPoll(reports), fileReply(4, 200, kPdfBytes)},
         .err = kWaiting,
         .requests = {kGenerate, kPoll, {"GET", "/api/report-pdf/4/file"}},
         .files = {{"report_42.pdf", kPdfBytes}}},
        {.name = "a job that already ran is no failure; switches are sent and matched; the extension is added",
         .args = {"progress", "generate-report-pdf", "42", "--lang=de", "--only-custom-rows",
                  "--include-timestamps=false", "--filepath=report"},
         .stubs = {generateReply(409, R"({"message":"exists","code":1005})"),
                   progressPoll({{.id = 4, .status = "completed"},
                                 {.id = 6,
                                  .status = "completed",
                                  .changed = {{"onlyCustomRows", true}, {"includeTimestamps", false}}}}),
                   fileReply(6, 200, kPdfBytes)},
         .err = kWaiting,
         .requests = {{"POST", "/api/progress/42/generate-pdf", "",
                       R"({"includeAttachedMediaSection":true,"includeCommentsSection":true,"includeCompletedBy":true,)"
                       R"("includeCustomerAddress":false,"includeInstructionClassifiers":false,)"
                       R"("includeInstructionMetadataSection":true,"includeListOfParticipants":false,)"
                       R"("includeMaterialSection":true,"includeOrderHeader":false,"includeOrderSection":true,)"
                       R"("includePassedStatus":false,"includeStatusSection":true,"includeStepLogSection":true,)"
                       R"("includeStepOverviewSection":true,"includeTimestamps":false,"localeCode":"de",)"
                       R"("onlyCustomRows":true,"showMandatoryMarkup":true,"useDatetime":true,)"
                       R"("useFullUsername":false})"},
                      kPoll,
                      {"GET", "/api/report-pdf/6/file"}},
         .files = {{"report.pdf", kPdfBytes}}},
        {.name = "a job that did not fail cannot be retried: no failure either",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de", "--filepath=r.pdf"},
         .stubs = {generateReply(500, "Can't retry a job which did not fail."), progressPoll(reports),
                   fileReply(4, 200, kPdfBytes)},
         .before = {{"r.pdf", "an older report that is much longer"}},
         .err = kWaiting,
         .requests = {kGenerate, kPoll, {"GET", "/api/report-pdf/4/file"}},
         .files = {{"r.pdf", kPdfBytes}}},
    };
    for (const auto& c : cases) runFileCase(c);
}

TEST(ProgressGeneratePdf, Failures) {
    // In the second case reports 4 and 7 both match; the failed one comes first and decides, so
    // the completed one is not fetched. The failed entry in kNearMisses has other switches and
    // must not end the run, which is why that case goes through all ten polls. A poll that fails
    // with 502 or cannot be parsed is not repeated.
    const std::vector<FileCase> cases = {
        {.name = "another refusal ends the command before polling",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
         .stubs = {generateReply(500, R"({"code":1006})")},
         .err = "The server returned the following error: {\"code\":1006}\n"
                "Request url: {url}/api/progress/42/generate-pdf\n",
         .status = 1,
         .requests = {kGenerate}},
        {.name = "a matching failed report ends the command at once",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
         .stubs = {generateReply(200, ""),
                   progressPoll({{.id = 4, .status = "failed", .message = "renderer crashed"},
                                 {.id = 7, .status = "completed"}})},
         .err = kWaiting + "Could not generate a PDF with given settings. ReportPdf status: failed renderer crashed\n",
         .status = 1,
         .requests = {kGenerate, kPoll}},
        {.name = "no matching report: ten polls without pause, then the end",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
         .stubs = {generateReply(200, ""), progressPoll(kNearMisses, true)},
         .err = kWaiting + "Could not generate a PDF with given settings\n",
         .status = 1,
         .requests = {kGenerate, kPoll, kPoll, kPoll, kPoll, kPoll, kPoll, kPoll, kPoll, kPoll, kPoll}},
        {.name = "a progress without reports is polled ten times too",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
         .stubs = {generateReply(200, ""),
                   Stub{.method = "GET", .path = "/api/progress/42", .body = R"({"id":42})", .repeat = true}},
         .err = kWaiting + "Could not generate a PDF with given settings\n",
         .status = 1,
         .requests = {kGenerate, kPoll, kPoll, kPoll, kPoll, kPoll, kPoll, kPoll, kPoll, kPoll, kPoll}},
        {.name = "a failed poll ends the command with its own text",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
         .stubs = {generateReply(200, ""), Stub{.method = "GET", .path = "/api/progress/42", .status = 502, .body = "down"}},
         .err = kWaiting + "The server returned the following error: down\nRequest url: {url}/api/progress/42\n",
         .status = 1,
         .requests = {kGenerate, kPoll}},
        {.name = "a poll that is no progress",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
         .stubs = {generateReply(200, ""), Stub{.method = "GET", .path = "/api/progress/42", .body = "[]"}},
         .err = kWaiting + "Error parsing response from server: <*>\nOriginal response: []\n",
         .status = 1,
         .requests = {kGenerate, kPoll}},
        {.name = "a refused download leaves no file",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
         .stubs = {generateReply(200, ""), progressPoll({{.id = 4, .status = "completed"}}), fileReply(4, 404, "gone")},
         .err = kWaiting + "Requested resource not found. Original error: gone\nRequest url: {url}/api/report-pdf/4/file\n",
         .status = 1,
         .requests = {kGenerate, kPoll, {"GET", "/api/report-pdf/4/file"}}},
        {.name = "the language is required",
         .args = {"progress", "generate-report-pdf", "42"},
         .err = usageError("required flag(s) \"lang\" not set"),
         .status = 1},
        {.name = "exactly one argument",
         .args = {"progress", "generate-report-pdf", "-l", "de"},
         .err = usageError("accepts 1 arg(s), received 0"),
         .status = 1},
        {.name = "unconfigured",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    for (const auto& c : cases) runFileCase(c);
}

// The one test that waits: a matching report still pending costs a pause of ten seconds
// before the next poll.
TEST(ProgressGeneratePdf, WaitsForAPendingReport) {
    // The first poll holds a completed report of revision 2 and the matching one still queued.
    // Taking the old report would skip the second poll and ask for file 1. The two progress stubs
    // are served in order, so the second poll sees report 4 completed.
    runFileCase({.name = "pending, then completed",
                 .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
                 .stubs = {generateReply(200, ""),
                           progressPoll({{.id = 1, .status = "completed", .revision = 2}, {.id = 4, .status = "queued"}}),
                           progressPoll({{.id = 4, .status = "completed"}}), fileReply(4, 200, kPdfBytes)},
                 .err = kWaiting,
                 .requests = {kGenerate, kPoll, kPoll, {"GET", "/api/report-pdf/4/file"}},
                 .files = {{"report_42.pdf", kPdfBytes}}});
}

TEST(ProgressReport, Help) {
    // The help texts are checked by fragments, so other flags can be added without touching this
    // test.
    expectHelp({"progress", "download-csv"},
               {"Download a progress given by its id as a csv file. If no filepath is specified",
                "the file will be downloaded to the current directory.",
                "zem progress download-csv [progress-id] [flags]", "--filepath string Download filepath",
                "--custom Get custom csv report"});
    // The defaults shown here agree with kDefaultSwitches: a switch that is on carries "(default
    // true)", and one that is off, like the order header, shows no default.
    expectHelp({"progress", "generate-report-pdf"},
               {"Generate and download a report-pdf for a progress, the language of the pdf must be specified.",
                "-l, --lang string Language of output pdf (required)",
                "--include-status-section Set if status section should be included (default true)",
                "--include-order-header Set if the order header should be included",
                "--include-completed-by Set if the 'completed by' information should be included (default true)"});
}

}  // namespace
}  // namespace zem::e2e
