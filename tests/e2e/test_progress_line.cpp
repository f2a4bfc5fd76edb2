// The progress line of long work (fetching every page, uploads, downloads, the report wait):
// drawn only when standard error is a terminal, always erased, and never on a pipe or with
// --no-progress.

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// What a terminal of one line per row makes of the bytes written to it: the rows left on the
// screen, where the cursor stands, and every text drawn over a row from its start (a frame
// of the progress line) that a later carriage return took back.
struct Screen {
    std::vector<std::string> rows;
    std::size_t column = 0;
    std::vector<std::string> frames;
};

std::string trimBlanks(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

Screen render(const std::string& bytes) {
    Screen screen;
    std::string row;
    std::string drawn;  // written since the last carriage return
    bool afterReturn = false;
    for (const char c : bytes) {
        if (c == '\r') {
            if (afterReturn && !trimBlanks(drawn).empty()) screen.frames.push_back(trimBlanks(drawn));
            afterReturn = true;
            drawn.clear();
            screen.column = 0;
        } else if (c == '\n') {
            screen.rows.push_back(trimBlanks(row));
            row.clear();
            drawn.clear();
            afterReturn = false;
            screen.column = 0;
        } else {
            if (screen.column < row.size())
                row[screen.column] = c;
            else
                row += c;
            drawn += c;
            ++screen.column;
        }
    }
    if (!trimBlanks(row).empty()) screen.rows.push_back(trimBlanks(row));
    return screen;
}

TEST(ProgressLine, TerminalModelReadsFramesAndRows) {
    const Screen s = render("\rFetched 1 page\rFetched 2 pages\r               \rError: x\n");
    EXPECT_EQ(s.frames, (std::vector<std::string>{"Fetched 1 page", "Fetched 2 pages"}));
    EXPECT_EQ(s.rows, (std::vector<std::string>{"Error: x"}));
    EXPECT_EQ(s.column, 0u);
    const Screen left = render("\rFetched 1 page");
    EXPECT_EQ(left.rows, (std::vector<std::string>{"Fetched 1 page"}));
    EXPECT_EQ(left.column, 14u);
}

// A page of `count` groups from id `first`, answering page `index` of 200.
Stub groupPage(int index, int first, int count) {
    std::string items;
    for (int i = 0; i < count; ++i)
        items += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(first + i) + "}";
    return Stub{.method = "GET",
                .path = "/api/groups",
                .query = "pageIndex=" + std::to_string(index) + "&pageSize=200",
                .body = R"({"pageIndex":)" + std::to_string(index) + R"(,"pageSize":200,"items":[)" + items + "]}"};
}

const std::vector<Stub> kThreePages = {groupPage(0, 1, 200), groupPage(1, 201, 200), groupPage(2, 401, 5)};

// A report PDF of 3 MiB: big enough that the transfer reports its counts more than once.
const std::string kLargePdf = "%PDF-1.7\n" + std::string(3 << 20, 'x');

const Stub kGenerated{.method = "POST", .path = "/api/progress/42/generate-pdf", .status = 201, .body = "{}"};

// A completed report with the settings `generate-report-pdf 42 -l de` asks for (the switches
// left out are false, as asked).
const std::string kMatchingReport =
    R"({"id":7,"localeCode":"de","status":"completed","revision":1,"includeStatusSection":true,)"
    R"("includeOrderSection":true,"includeMaterialSection":true,"includeInstructionMetadataSection":true,)"
    R"("includeTimestamps":true,"useDatetime":true,"showMandatoryMarkup":true,"includeAttachedMediaSection":true,)"
    R"("includeCommentsSection":true,"includeStepOverviewSection":true,"includeStepLogSection":true,)"
    R"("includeCompletedBy":true})";

Stub progressPoll(const std::string& reports, bool repeat = false) {
    return Stub{.method = "GET",
                .path = "/api/progress/42",
                .body = R"({"id":42,"revision":1,"pdfs":[)" + reports + "]}",
                .repeat = repeat};
}

struct LineCase {
    std::string name;
    std::vector<std::string> args;
    std::vector<Stub> stubs;
    bool terminal = true;
    std::vector<std::pair<std::string, std::string>> files = {};
    // The frames drawn: exactly these, or (timing decides how many) each starting with one of
    // `framePrefixes`, every one of which starts at least one frame.
    std::vector<std::string> frames = {};
    std::vector<std::string> framePrefixes = {};
    std::vector<std::string> rows = {};  // left on the screen ("{url}": the server)
    int status = 0;
    std::vector<std::pair<std::string, std::string>> written = {};  // files the command must have written
};

// Runs `c` with standard error on a terminal or a pipe, and the same line with --no-progress
// and with a pipe: their stdout, rows and status are the same, and they draw nothing.
void runLineCase(const LineCase& c) {
    SCOPED_TRACE(c.name);
    auto run = [&](std::vector<std::string> args, bool terminal) {
        Sandbox box;
        for (const auto& [path, content] : c.files) box.writeFile(path, content);
        StubServer server;
        for (const auto& stub : c.stubs) server.add(stub);
        box.configure(server);
        auto result = box.run(args, RunOptions{.stderrTerminal = terminal});
        server.verify();
        for (const auto& [path, content] : c.written) EXPECT_TRUE(box.readFile(path) == content) << path;
        std::vector<std::string> rows;
        for (const auto& row : c.rows) rows.push_back(fill(row, server.url()));
        return std::make_pair(result, rows);
    };

    const auto [shown, rows] = run(c.args, true);
    const Screen screen = render(shown.err);
    EXPECT_EQ(shown.status, c.status);
    EXPECT_EQ(screen.rows, rows) << shown.err;
    EXPECT_EQ(screen.column, 0u) << "the cursor is left inside a row: " << shown.err;
    if (c.framePrefixes.empty()) {
        EXPECT_EQ(screen.frames, c.frames) << shown.err;
    } else {
        for (const auto& prefix : c.framePrefixes)
            EXPECT_TRUE(std::ranges::any_of(screen.frames, [&](const std::string& f) { return f.starts_with(prefix); }))
                << prefix << " in " << shown.err;
        for (const auto& frame : screen.frames)
            EXPECT_TRUE(std::ranges::any_of(c.framePrefixes, [&](const std::string& p) {
                return frame.starts_with(p);
            })) << frame;
    }

    std::vector<std::string> quiet = c.args;
    quiet.push_back("--no-progress");
    for (const auto& [args, terminal, label] :
         {std::tuple{quiet, true, "--no-progress on a terminal"}, std::tuple{c.args, false, "a pipe"}}) {
        SCOPED_TRACE(label);
        const auto [plain, plainRows] = run(args, terminal);
        EXPECT_EQ(plain.status, c.status);
        EXPECT_EQ(plain.out, shown.out);
        std::string expected;
        for (const auto& row : plainRows) expected += row + "\n";
        EXPECT_EQ(plain.err, expected);
    }
}

TEST(ProgressLine, FetchingEveryPage) {
    const std::vector<LineCase> cases = {
        {.name = "three pages: counted after each, then erased",
         .args = {"group", "ls", "--page-size=all"},
         .stubs = kThreePages,
         .frames = {"Fetched 1 page, 200 records", "Fetched 2 pages, 400 records", "Fetched 3 pages, 405 records"}},
        {.name = "a failing page: the error starts on a clean row",
         .args = {"group", "ls", "--page-size=all"},
         .stubs = {groupPage(0, 1, 200), Stub{.method = "GET", .path = "/api/groups", .status = 503, .body = "busy"}},
         .frames = {"Fetched 1 page, 200 records"},
         .rows = {"Error running GET api/groups: The server returned the following error: busy",
                  "Request url: {url}/api/groups?pageIndex=1&pageSize=200"},
         .status = 1},
    };
    for (const auto& c : cases) runLineCase(c);
}

// In the JSON error format every byte on stderr belongs to a JSON line: no line is drawn, even
// on a terminal.
TEST(ProgressLine, NoneInTheJsonErrorFormat) {
    StubServer server;
    for (const auto& stub : kThreePages) server.add(stub);
    Sandbox box;
    box.configure(server);
    const auto r =
        box.run({"group", "ls", "--page-size=all", "--error-format=json"}, RunOptions{.stderrTerminal = true});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("[")) << r.out;
    server.verify();
}

TEST(ProgressLine, Transfers) {
    const std::vector<LineCase> cases = {
        {.name = "a download counts bytes towards the announced size",
         .args = {"report-pdf", "download", "8"},
         .stubs = {Stub{.method = "GET", .path = "/api/report-pdf/8/file", .body = kLargePdf}},
         .framePrefixes = {"Downloading "},
         .written = {{"report_8.pdf", kLargePdf}}},
        {.name = "an upload counts the bytes of the form",
         .args = {"gimage", "create", "-f", "big.png", "-l", "en"},
         .stubs = {Stub{.method = "POST", .path = "/api/global-image", .status = 201, .body = R"({"id":4})"}},
         .files = {{"big.png", kLargePdf}},
         .framePrefixes = {"Uploading "}},
        {.name = "the report wait counts polls, then the download takes the line over",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
         .stubs = {kGenerated, progressPoll(""), progressPoll(kMatchingReport),
                   Stub{.method = "GET", .path = "/api/report-pdf/7/file", .body = kLargePdf}},
         .framePrefixes = {"Waiting for the report PDF: poll ", "Downloading "},
         .rows = {"Waiting for PDF generation to finish (timeout 100 sec.)"},
         .written = {{"report_42.pdf", kLargePdf}}},
        {.name = "a wait that ends without a report",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de"},
         .stubs = {kGenerated, progressPoll("", true)},
         .framePrefixes = {"Waiting for the report PDF: poll "},
         .rows = {"Waiting for PDF generation to finish (timeout 100 sec.)",
                  "Could not generate a PDF with given settings"},
         .status = 1},
    };
    for (const auto& c : cases) runLineCase(c);
}

}  // namespace
}  // namespace zem::e2e
