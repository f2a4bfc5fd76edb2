// Downloads of the media feedback (photos, PDFs, videos) captured while a progress ran.

#include "cmd/feedback.hpp"

#include "api/request.hpp"
#include "cmd/families.hpp"

namespace zem::cmd {
namespace {

// The identifier goes into the path as typed; the server answers for identifiers it does not know.
void runImageFeedbackDownload(const DownloadOptions& options, const cli::Args& args) {
    // For the argument 17 with no --filepath this requests api/image-feedback/17/file and saves
    // under ./image_17 plus the appended extension.
    runMediaDownload(options, "api/image-feedback/" + args[0] + "/file", "./image_" + args[0]);
}

void runPdfFeedbackDownload(const DownloadOptions& options, const cli::Args& args) {
    runMediaDownload(options, "api/pdf-feedback/" + args[0] + "/file", "./pdf_" + args[0]);
}

// Videos are served in the rendition converted for playback, not as uploaded.
void runVideoFeedbackDownload(const DownloadOptions& options, const cli::Args& args) {
    // The last path segment is "converted" where the image and PDF handlers use "file"; changing
    // it would request another rendition.
    runMediaDownload(options, "api/video-feedback/" + args[0] + "/converted", "./video_" + args[0]);
}

}  // namespace

void addDownloadCommand(cli::Command& group, std::string shortHelp, std::string longHelp,
                        void (*run)(const DownloadOptions&, const cli::Args&)) {
    // The handlers read args[0] without checking, so they depend on exactArgs(1) rejecting other
    // argument counts first.
    auto& download = group.add("download [id]", std::move(shortHelp), {}, cli::exactArgs(1));
    download.prints = json::printsFile();
    download.longHelp = std::move(longHelp);
    download.flags().addText("filepath", "", "", "Download filepath");
    // handle(run) installs the handler and yields its options object, so the flag writes into the
    // same filepath that run receives later.
    download.bind("filepath", download.handle(run).filepath);
}

void runMediaDownload(const DownloadOptions& options, const std::string& sourcePath, const std::string& defaultTarget) {
    // An empty --filepath counts as not given and also selects the default target.
    std::string target = options.filepath;
    if (target.empty()) target = defaultTarget;
    // The configuration is required before the request is made, because sourcePath is relative to
    // the configured host.
    api::requireConfig();
    api::sendOrFail(api::download(sourcePath, target));
}

void registerFeedbackCommands(cli::Command& root) {
    // The groups are looked up, not created, so they must already be on the root. This short help
    // holds the full description, hence the empty long help.
    addDownloadCommand(root.at("image-feedback"),
                       "Download an existing image-feedback given by the image_feedback_id. If no filepath is "
                       "specified the file will be saved as .jpg in the current directory.",
                       "", runImageFeedbackDownload);
    addDownloadCommand(root.at("pdf-feedback"), "Download an PDF feedback",
                       "Download an existing PDF feedback given by the pdf_feedback_id. If no filepath is specified "
                       "the file will be saved in the current directory.",
                       runPdfFeedbackDownload);
    addDownloadCommand(root.at("video-feedback"), "Download a video feedback",
                       "Download an existing video-feedback given by the video_feedback_id. If no filepath is "
                       "specified the file will be saved as .mp4 in the current directory.",
                       runVideoFeedbackDownload);
}

}  // namespace zem::cmd
