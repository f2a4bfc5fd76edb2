// The report PDFs that Tarvello rendered for progresses: listing and download.

#include "api/request.hpp"
#include "cmd/families.hpp"
#include "cmd/feedback.hpp"
#include "records/progress.hpp"

namespace zem::cmd {
namespace {

struct ReportPdfLsOptions {
    // 0 stands for no filter, so giving --progress-id 0 lists the same as leaving the flag out.
    std::int64_t progressID = 0;
};

// Without a progress ID the list comes straight from the report endpoint; with one, the progress
// record is fetched and only its PDFs are printed. For ID 7 that is a GET of api/progress/7, and
// the error line of a failed request names that path.
void runReportPdfLs(const ReportPdfLsOptions& options, const cli::Args&) {
    const auto progressID = options.progressID;
    if (progressID == 0) {
        json::List<records::reportPdf> reports;
        api::getAndPrint("api/report-pdf", {}, reports);
        return;
    }
    api::requireConfig();
    const std::string path = "api/progress/" + std::to_string(progressID);
    auto resp = api::sendOrFail(api::get(path), "Error running GET " + path + ": ");
    records::progress progress;
    valueOrFatal(json::parseJSONResponse(resp.body, progress));
    // This listing keeps the standard encoder's escaping of <, > and &.
    valueOrFatal(json::output().print(progress.PDFs, json::kEscapedLayout));
}

void runReportPdfDownload(const DownloadOptions& options, const cli::Args& args) {
    // The ID goes into both strings as typed, with no number check here: 7 gives
    // api/report-pdf/7/file and ./report_7.pdf.
    runMediaDownload(options, "api/report-pdf/" + args[0] + "/file", "./report_" + args[0] + ".pdf");
}

}  // namespace

void registerReportPdfCommands(cli::Command& root) {
    cli::Command& reportPdf = root.at("report-pdf");

    auto& ls = reportPdf.add("ls", "List all report-pdfs", {}, cli::noArgs());
    ls.prints = json::prints<json::List<records::reportPdf>>();
    ls.aliases = {"list"};
    ls.longHelp = "List all report-pdfs. This can be filtered by submitting a progress-id.";
    ls.flags().addInt("progress-id", "", 0, "The id of a progress");
    // `handle` returns the options its handler works on, so the flag's value lands in the field
    // `runReportPdfLs` reads.
    ls.bind("progress-id", ls.handle(runReportPdfLs).progressID);

    addDownloadCommand(reportPdf, "Download a report-pdf",
                       "Download an existing report-pdf given by the report pdf id. If no filepath is specified\n"
                       "the file will be downloaded to the current directory.",
                       runReportPdfDownload);
}

}  // namespace zem::cmd
