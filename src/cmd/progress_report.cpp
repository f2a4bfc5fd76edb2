// Turning a progress into a local file: the CSV export, and the report PDF that the server
// renders on request and the command waits for.

#include <array>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>

#include "api/dry_run.hpp"
#include "api/request.hpp"
#include "cmd/progress.hpp"
#include "http/transfer.hpp"
#include "json/describe.hpp"
#include "records/progress.hpp"
#include "util/progress.hpp"

namespace zem::cmd {
namespace {

// How often the progress is read while a report is rendered, and the pause for each
// matching report that is still pending.
constexpr int kMaxPolls = 10;
// With one matching report pending through every poll, 10 polls times 10 seconds give the 100
// seconds named in the log line. Change that text along with either constant.
constexpr std::chrono::seconds kPendingPause{10};

// One option of a report PDF: its flag, its key in the request and in `reportPdf`.
struct ReportSwitch {
    // Name of the command line flag, without the leading dashes.
    const char* flag;
    // Name of the setting in the JSON body of the generation request.
    const char* key;
    // Value used when the flag is not given. It is also sent and compared, so a default is a full
    // setting and not a "don't care".
    bool byDefault;
    const char* usage;
    // Points to the field of a finished report that holds the same setting, so one loop can
    // compare a report with the request. Flag, key and member in a row must mean the same setting,
    // or the wait would look for a report that was never asked for.
    bool records::reportPdf::*member;
};

using P = records::reportPdf;
// clang-format off
constexpr ReportSwitch kReportSwitches[] = {
    {"only-custom-rows",                     "onlyCustomRows",                    false, "Include only custom rows in pdf",                                                          &P::OnlyCustomRows},
    {"include-status-section",               "includeStatusSection",              true,  "Set if status section should be included",                                                 &P::IncludeStatusSection},
    {"include-order-section",                "includeOrderSection",               true,  "Set if order section should be included",                                                  &P::IncludeOrderSection},
    {"include-material-section",             "includeMaterialSection",            true,  "Set if material section should be included",                                               &P::IncludeMaterialSection},
    {"include-instruction-metadata-section", "includeInstructionMetadataSection", true,  "Set if instruction metadata section should be included",                                   &P::IncludeInstructionMetadataSection},
    {"include-timestamps",                   "includeTimestamps",                 true,  "Set if timestamps should be in pdf",                                                       &P::IncludeTimestamps},
    {"use-datetime",                         "useDatetime",                       true,  "Set if time precision should be date and time, else only the date will be displayed",     &P::UseDatetime},
    {"use-full-username",                    "useFullUsername",                   false, "Set if instead of login username, the first and last name of a users will be displayed", &P::UseFullUsername},
    {"show-mandatory-markup",                "showMandatoryMarkup",               true,  "Set if mandatory interactions should be highlighted",                                      &P::ShowMandatoryMarkup},
    {"include-attached-media-section",       "includeAttachedMediaSection",       true,  "Set if the attached media section should be included",                                     &P::IncludeAttachedMediaSection},
    {"include-comments-section",             "includeCommentsSection",            true,  "Set if the report comments field should be included",                                      &P::IncludeCommentsSection},
    {"include-step-overview-section",        "includeStepOverviewSection",        true,  "Set if the step overview section should be included",                                      &P::IncludeStepOverviewSection},
    {"include-customer-address",             "includeCustomerAddress",            false, "Set if customer address should be included",                                               &P::IncludeCustomerAddress},
    {"include-passed-status",                "includePassedStatus",               false, "Set if passed status of steps should be included",                                         &P::IncludePassedStatus},
    {"include-instruction-classifiers",      "includeInstructionClassifiers",     false, "Set if the instruction classifiers should be included",                                    &P::IncludeInstructionClassifiers},
    {"include-step-log-section",             "includeStepLogSection",             true,  "Set if the detailed overview of steps should be included",                                 &P::IncludeStepLogSection},
    {"include-list-of-participants",         "includeListOfParticipants",         false, "Set if a list of participants should be included",                                         &P::IncludeListOfParticipants},
    {"include-completed-by",                 "includeCompletedBy",                true,  "Set if the 'completed by' information should be included",                                 &P::IncludeCompletedBy},
    {"include-order-header",                 "includeOrderHeader",                false, "Set if the order header should be included",                                               &P::IncludeOrderHeader},
};
// clang-format on

// Writes the export; a failed write leaves no partial regular file behind.
void writeExport(const std::string& path, std::string_view data) {
    // `opened` separates the two failures: false means the file could not be created, true that it
    // was created but not fully written. Both end the command as a local file error.
    if (auto written = http::writeWholeFile(path, data); !written)
        fatal((written.error().opened ? "Error writing file: " : "Error creating file: ") + written.error().message,
              ErrorKind::localFile);
}

struct ProgressDownloadCsvOptions {
    // Empty means the handler picks a name in the current directory.
    std::string filepath;
    bool custom = false;
};

// The values of the report's flags: --lang, --filepath and one switch per row of kReportSwitches.
struct ProgressGeneratePdfOptions {
    std::string lang;
    std::string filepath;
    // Entry i belongs to row i of the table, and the size follows the table, so a new row needs no
    // change here. The defaults of the rows come in through the flags, not through this
    // initializer.
    std::array<bool, std::size(kReportSwitches)> switches{};
};

// Fetches the export, takes the CSV text out of the JSON reply and writes it to the target file.
void runProgressDownloadCsv(const ProgressDownloadCsvOptions& options, const cli::Args& args) {
    std::string target = options.filepath;
    // args[0] exists because the command is registered with exactly one argument. For id 42 the
    // file is "./report_42.csv".
    if (target.empty()) target = "./report_" + args[0] + ".csv";
    api::requireConfig();
    const std::string path = "api/progress/" + args[0] + "/csv";
    http::Values values;
    // Sent only when asked for; there is no "false" form of this parameter.
    if (options.custom) values["custom"] = {"true"};
    auto resp = api::sendOrFail(api::get(path, values), "Error running GET " + path + ": ");
    records::progressCsv csv;
    // The reply is decoded before the target is touched, so an unreadable reply leaves an existing
    // file as it was.
    valueOrFatal(json::parseJSONResponse(resp.body, csv));
    writeExport(target, csv.CSV);
}

// Tells whether `report` was rendered with the settings the command asked for, for the
// progress's current revision.
bool matchesSettings(const records::reportPdf& report, const ProgressGeneratePdfOptions& options,
                     const std::string& localeCode,
                     std::uint32_t revision) {
    // One differing switch is enough to reject the report. The comparison runs over the same table
    // that built the request, so the two cannot cover different sets of switches.
    for (std::size_t i = 0; i < std::size(kReportSwitches); ++i)
        if (report.*kReportSwitches[i].member != options.switches[i]) return false;
    // The revision rules out reports of an earlier state: a report with revision 3 does not match
    // a progress now at revision 4, even with equal settings.
    return report.LocaleCode == localeCode && report.Revision == revision;
}

// Tells whether a refused generation request only says that the report job already
// runs or has run; the command then waits for it like for a fresh one.
bool isTolerableGenerateFailure(const std::string& text) {
    // Both marks are looked up as plain substrings of the error message, so they must stay exactly
    // as the server writes them, including the missing space after the colon.
    return text.find("Can't retry a job which did not fail.") != std::string::npos ||
           text.find("\"code\":1005") != std::string::npos;
}

// Asks the server to render the report, then reads the progress repeatedly until a report with the
// same settings and revision is completed or failed. A completed one is downloaded; a failed one
// ends the command.
void runProgressGeneratePdf(const ProgressGeneratePdfOptions& options, const cli::Args& args) {
    const std::string& localeCode = options.lang;
    json::Value::Object settings{{"localeCode", localeCode}};
    // Every switch is sent, also those left at their default, so the request does not depend on
    // defaults of the server and matchesSettings can compare each one.
    for (std::size_t i = 0; i < std::size(kReportSwitches); ++i) settings[kReportSwitches[i].key] = options.switches[i];
    const std::string body = api::encodeBody(json::Value(settings));

    api::requireConfig();
    const std::string progressPath = "api/progress/" + args[0];
    // Uses send and not sendOrFail, because some refusals are no reason to stop: they mean a job
    // for this report exists, and the polling below can find its result.
    auto generated = api::send(api::call("POST", progressPath + "/generate-pdf", body));
    if (!generated && !isTolerableGenerateFailure(generated.error().message)) fatal(generated.error().message);
    api::answerNeeded("report generated by the server");

    logLine("Waiting for PDF generation to finish (timeout 100 sec.)");
    progress::Line line;
    for (int poll = 0; poll < kMaxPolls; ++poll) {
        // `poll` counts from 0 and the display from 1, so the first round shows as 1 of 10.
        line.polls(poll + 1, kMaxPolls);
        // Read anew in each round, since the report list and its states change on the server.
        // Revision and reports come from the same reply and so belong together.
        auto resp = api::sendOrFail(api::get(progressPath));
        records::progress progress;
        valueOrFatal(json::parseJSONResponse(resp.body, progress));
        // The list can be absent from the reply; the round then ends without a match, as it does
        // for a list with no matching report.
        if (!progress.PDFs) continue;
        for (const auto& report : *progress.PDFs) {
            if (!matchesSettings(report, options, localeCode, progress.Revision)) continue;
            // The search ends with the first matching report that is completed: the file is
            // fetched by the report's own id, not the progress's, and the return skips the final
            // error.
            if (report.Status == "completed") {
                std::string target = options.filepath;
                if (target.empty()) target = "./report_" + args[0] + ".pdf";
                api::sendOrFail(api::download("api/report-pdf/" + std::to_string(report.ID) + "/file", target));
                return;
            }
            // A failed report will not be waited for any longer, so the command stops at once and
            // passes on the server's status message.
            if (report.Status == "failed")
                fatal("Could not generate a PDF with given settings. ReportPdf status: " + report.Status + " " +
                      report.StatusMessage);
            // Reached for a matching report in any other state, which is taken as still being
            // rendered.
            std::this_thread::sleep_for(kPendingPause);
        }
    }
    // Reached when all polls are used up without a completed match.
    fatal("Could not generate a PDF with given settings");
}

}  // namespace

void registerProgressReportCommands(cli::Command& progress) {
    // Exactly one argument is required, which is what lets the handler use args[0] without a
    // check. The id has no flag form here.
    auto& csv = progress.add("download-csv [progress-id]", "Download a progress as csv", {},
                             cli::exactArgs(1));
    csv.prints = json::printsFile();
    csv.longHelp =
        "Download a progress given by its id as a csv file. If no filepath is specified\n"
        "the file will be downloaded to the current directory.";
    csv.flags().addText("filepath", "", "", "Download filepath");
    csv.flags().addBool("custom", "", false, "Get custom csv report");
    auto& csvOptions = csv.handle(runProgressDownloadCsv);
    csv.bind("filepath", csvOptions.filepath);
    csv.bind("custom", csvOptions.custom);

    auto& pdf = progress.add("generate-report-pdf [progress-id]", "Generate and download a report-pdf for a progress",
                             {}, cli::exactArgs(1));
    pdf.writes = true;
    pdf.prints = json::printsFile();
    pdf.longHelp = "Generate and download a report-pdf for a progress, the language of the pdf must be specified.";
    pdf.flags().addText("filepath", "", "", "Download filepath");
    // This leaf declares its own --lang next to the optional one of the group, because here the
    // value is required: it becomes the locale of the report and part of the match.
    pdf.flags().addText("lang", "l", "", "Language of output pdf (required)");
    pdf.markRequired("lang");
    auto& pdfOptions = pdf.handle(runProgressGeneratePdf);
    pdf.bind("filepath", pdfOptions.filepath);
    pdf.bind("lang", pdfOptions.lang);
    // Declares and binds one flag per table row. Using the same index for the row and the switch
    // is what ties the two together; a new row gets its flag, request key and comparison without
    // further code.
    for (std::size_t i = 0; i < std::size(kReportSwitches); ++i) {
        const auto& s = kReportSwitches[i];
        // The default comes from the row: --include-order-section starts as true,
        // --include-order-header as false.
        pdf.flags().addBool(s.flag, "", s.byDefault, s.usage);
        pdf.bind(s.flag, pdfOptions.switches[i]);
    }
}

}  // namespace zem::cmd
