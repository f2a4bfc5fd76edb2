// The report-PDF commands: the listing (narrowed to one progress with the escaping encoder)
// and the download with its default target and the extension rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_progress_downloads.hpp"

namespace zem::e2e {
namespace {

// Runs the report-pdf commands against a stub server and compares what they print, their exit
// status, the requests they send and the files they leave. Listing rows go through runCase and
// download rows through runFileCase; each row pairs canned replies with the expected result.
// kReportReply is the shared server record and reportPrinted its expected print, so a change to
// one usually needs the same change in the other. The tests after the two tables drive the server
// and sandbox by hand to check request headers, and look at the help texts.
const std::string kReportReply =
    R"({"id":9,"progressId":5,"localeCode":"de","status":"failed","statusMessage":"<b>A & B</b>",)"
    R"("onlyCustomRows":true,"includeStepLogSection":true,"revision":2,"createdAt":"2020-05-06T07:08:09.0123Z",)"
    R"("unknown":{"x":1}})";

// How kReportReply prints, with the HTML characters as given.
std::string reportPrinted(const std::string& message) {
    // The reply gives only some of the keys: flags it leaves out are expected as false, the
    // "unknown" key is dropped, and the fraction .0123 of the time prints as .012. The message is
    // spliced in unchanged, so a caller that expects escaped output has to pass it already
    // escaped.
    return R"({
  "id": 9,
  "progressId": 5,
  "localeCode": "de",
  "status": "failed",
  "statusMessage": ")" + message + R"(",
  "onlyCustomRows": true,
  "includeStatusSection": false,
  "includeOrderSection": false,
  "includeMaterialSection": false,
  "includeInstructionMetadataSection": false,
  "includeTimestamps": false,
  "useDatetime": false,
  "useFullUsername": false,
  "showMandatoryMarkup": false,
  "includeAttachedMediaSection": false,
  "includeCommentsSection": false,
  "includeStepOverviewSection": false,
  "includeCustomerAddress": false,
  "includePassedStatus": false,
  "includeInstructionClassifiers": false,
  "includeStepLogSection": true,
  "includeListOfParticipants": false,
  "includeCompletedBy": false,
  "includeOrderHeader": false,
  "revision": 2,
  "createdAt": "2020-05-06T07:08:09.012Z"
}
)";
}

TEST(ReportPdfLs, AllOrOneProgress) {
    // An empty list and an absent one stay apart: "pdfs":[] prints [] while a progress without the
    // key prints null. An object in place of the list is a parse error with status 1, although the
    // server answered 200. The unconfigured row names no request, since without host and token
    // there is nowhere to send one.
    const std::vector<Case> cases = {
        {.name = "every report PDF, printed without escaping",
         .args = {"report-pdf", "ls"},
         .stubs = {reply("GET", "/api/report-pdf", 200, "[" + kReportReply + "]")},
         .out = printedList({reportPrinted("<b>A & B</b>")}),
         .requests = {{"GET", "/api/report-pdf"}}},
        {.name = "only the reports of one progress, with the escaping encoder",
         .args = {"report-pdf", "list", "--progress-id=5"},
         .stubs = {reply("GET", "/api/progress/5", 200,
                         R"({"id":5,"name":"not printed","pdfs":[)" + kReportReply + "]}")},
         .out = printedList({reportPrinted(R"(\u003cb\u003eA \u0026 B\u003c/b\u003e)")}),
         .requests = {{"GET", "/api/progress/5"}}},
        {.name = "a progress with an empty list",
         .args = {"report-pdf", "ls", "--progress-id=5"},
         .stubs = {reply("GET", "/api/progress/5", 200, R"({"id":5,"pdfs":[]})")},
         .out = "[]\n",
         .requests = {{"GET", "/api/progress/5"}}},
        {.name = "a progress without the list",
         .args = {"report-pdf", "ls", "--progress-id=5"},
         .stubs = {reply("GET", "/api/progress/5", 200, R"({"id":5})")},
         .out = "null\n",
         .requests = {{"GET", "/api/progress/5"}}},
        {.name = "a missing progress",
         .args = {"report-pdf", "ls", "--progress-id=5"},
         .stubs = {reply("GET", "/api/progress/5", 404, "nope")},
         .err = "Error running GET api/progress/5: Requested resource not found. Original error: nope\n"
                "Request url: {url}/api/progress/5\n",
         .status = 1,
         .requests = {{"GET", "/api/progress/5"}}},
        {.name = "a reply that is no progress",
         .args = {"report-pdf", "ls", "--progress-id=5"},
         .stubs = {reply("GET", "/api/progress/5", 200, R"({"pdfs":{}})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"pdfs\":{}}\n",
         .status = 1,
         .requests = {{"GET", "/api/progress/5"}}},
        {.name = "listing failure",
         .args = {"report-pdf", "ls"},
         .stubs = {reply("GET", "/api/report-pdf", 500, "boom")},
         .err = "Error running GET api/report-pdf: The server returned the following error: boom\n"
                "Request url: {url}/api/report-pdf\n",
         .status = 1,
         .requests = {{"GET", "/api/report-pdf"}}},
        {.name = "unconfigured",
         .args = {"report-pdf", "ls", "--progress-id=5"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    for (const auto& c : cases) runCase(c);
}

// Shorthand for the answer to a file download: the body is the PDF's bytes when the status is 200,
// and the server's error text otherwise.
Stub fileStub(std::string path, int status, std::string body) {
    // Designated initializers must follow the order in which Stub declares its members. Those left
    // out here, such as the query and the headers, keep their defaults.
    return Stub{.method = "GET", .path = std::move(path), .status = status, .body = std::move(body)};
}

// Without --filepath the target is report_<id>.pdf in the working folder. The extension is
// compared with case: out.PDF does not end in .pdf and becomes out.PDF.pdf, while dir/r.pdf is
// used as given.
TEST(ReportPdfDownload, TargetsAndFailures) {
    // The overwrite row starts from a longer file (the bytes twice plus "tail"), so a write that
    // did not cut the old content would leave a rest behind and fail the comparison. For the
    // identifier "x y" the space is sent as %20 in the request path but stays a space in the file
    // name. Zero or two identifiers are refused with a usage error and no request.
    const std::vector<FileCase> cases = {
        {.name = "default target keeps its PDF extension",
         .args = {"report-pdf", "download", "8"},
         .stubs = {fileStub("/api/report-pdf/8/file", 200, kPdfBytes)},
         .requests = {{"GET", "/api/report-pdf/8/file"}},
         .files = {{"report_8.pdf", kPdfBytes}}},
        {.name = "a name without the type's extension gets it appended; case matters",
         .args = {"report-pdf", "download", "8", "--filepath=out.PDF"},
         .stubs = {fileStub("/api/report-pdf/8/file", 200, kPdfBytes)},
         .requests = {{"GET", "/api/report-pdf/8/file"}},
         .files = {{"out.PDF.pdf", kPdfBytes}}},
        {.name = "an existing file is overwritten",
         .args = {"report-pdf", "download", "8", "--filepath=dir/r.pdf"},
         .stubs = {fileStub("/api/report-pdf/8/file", 200, kPdfBytes)},
         .before = {{"dir/r.pdf", kPdfBytes + kPdfBytes + "tail"}},
         .requests = {{"GET", "/api/report-pdf/8/file"}},
         .files = {{"dir/r.pdf", kPdfBytes}}},
        {.name = "a refused download writes nothing",
         .args = {"report-pdf", "download", "8"},
         .stubs = {fileStub("/api/report-pdf/8/file", 404, "gone")},
         .err = "Requested resource not found. Original error: gone\nRequest url: {url}/api/report-pdf/8/file\n",
         .status = 1,
         .requests = {{"GET", "/api/report-pdf/8/file"}}},
        {.name = "a refused download keeps an existing file as it was",
         .args = {"report-pdf", "download", "8"},
         .stubs = {fileStub("/api/report-pdf/8/file", 401, "")},
         .before = {{"report_8.pdf", "old"}},
         .err = "Not authenticated. Maybe token expired or got revoked?\nRequest url: {url}/api/report-pdf/8/file\n",
         .status = 1,
         .requests = {{"GET", "/api/report-pdf/8/file"}},
         .files = {{"report_8.pdf", "old"}}},
        {.name = "the identifier goes into the path as typed",
         .args = {"report-pdf", "download", "x y"},
         .stubs = {fileStub("/api/report-pdf/x%20y/file", 200, kPdfBytes)},
         .requests = {{"GET", "/api/report-pdf/x%20y/file"}},
         .files = {{"report_x y.pdf", kPdfBytes}}},
        {.name = "an identifier is required",
         .args = {"report-pdf", "download"},
         .err = usageError("accepts 1 arg(s), received 0"),
         .status = 1},
        {.name = "one identifier only",
         .args = {"report-pdf", "download", "8", "9"},
         .err = usageError("accepts 1 arg(s), received 2"),
         .status = 1},
        {.name = "unconfigured",
         .args = {"report-pdf", "download", "8"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    // These rows use runFileCase because they also state files, both those present before the run
    // and those expected after it.
    for (const auto& c : cases) runFileCase(c);
}

// Written out by hand because the rows above describe a request by method and path only, while
// this test looks at its headers.
TEST(ReportPdfDownload, SendsNoContentType) {
    StubServer server;
    server.add(fileStub("/api/report-pdf/8/file", 200, kPdfBytes));
    Sandbox box;
    // The token chosen here has to come back as "Bearer pdf-token" in the Authorization header
    // checked below.
    box.configure(server, "pdf-token");
    EXPECT_EQ(box.run({"report-pdf", "download", "8"}).status, 0);
    auto got = server.requests();
    // ASSERT stops the test when no request arrived; going on would read got[0] from an empty
    // vector.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header("Authorization"), "Bearer pdf-token");
    // The version is a literal here, so a new User-Agent has to be entered in this line too.
    EXPECT_EQ(got[0].header("User-Agent"), "zem/0.43.0");
    // A GET carries no body, so there is no content whose type could be named.
    EXPECT_FALSE(got[0].hasHeader("Content-Type"));
    server.verify();
}

TEST(ReportPdf, Help) {
    // The "ls, list" piece covers the alias that one of the listing rows uses.
    expectHelp({"report-pdf", "ls"}, {"List all report-pdfs. This can be filtered by submitting a progress-id.",
                                      "ls, list", "--progress-id int The id of a progress"});
    expectHelp({"report-pdf", "download"},
               {"Download an existing report-pdf given by the report pdf id. If no filepath is specified",
                "the file will be downloaded to the current directory.", "zem report-pdf download [id] [flags]",
                "--filepath string Download filepath"});
}

}  // namespace
}  // namespace zem::e2e
