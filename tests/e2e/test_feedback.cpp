// The media feedback downloads: source paths, default targets named by the content, and
// refused downloads that leave nothing behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_progress_downloads.hpp"

namespace zem::e2e {
namespace {

// The start of an MP4 file: an "ftyp" box with an "mp4" brand.
const std::string kMp4Bytes = std::string("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom\0\0\0\x08" "free", 32);

// Builds the single GET reply that a download row needs. It sets no headers, so a row varies just
// the path, the status and the bytes. The strings are taken by value and moved into the stub, so
// the shared byte constants passed in stay intact for later rows.
Stub fileStub(std::string path, int status, std::string body) {
    return Stub{.method = "GET", .path = std::move(path), .status = status, .body = std::move(body)};
}

// Runs the three download commands through one table. Success rows name the file and its exact
// bytes; failing rows give the error text and status 1 and list no file. The missing-folder row
// still lists its GET, so the request is expected to go out before the target is opened. The row
// without an identifier has neither stub nor request, because the argument count is refused first.
TEST(FeedbackDownload, TargetsAndFailures) {
    // Extensions are appended, not swapped: PNG bytes saved to shot.v1 give shot.v1.png, while
    // JPEG bytes saved to shot.jpg keep that name. Designated initializers must follow the order
    // in which the struct declares its fields, so a new row has to keep the sequence used here.
    const std::vector<FileCase> cases = {
        {.name = "image: the default target gets the PNG extension",
         .args = {"image-feedback", "download", "8"},
         .stubs = {fileStub("/api/image-feedback/8/file", 200, kPngBytes)},
         .requests = {{"GET", "/api/image-feedback/8/file"}},
         .files = {{"image_8.png", kPngBytes}}},
        {.name = "image: a JPEG keeps a fitting name",
         .args = {"image-feedback", "download", "8", "--filepath=shot.jpg"},
         .stubs = {fileStub("/api/image-feedback/8/file", 200, kJpegBytes)},
         .requests = {{"GET", "/api/image-feedback/8/file"}},
         .files = {{"shot.jpg", kJpegBytes}}},
        {.name = "image: a name with a foreign extension gets the content's appended",
         .args = {"image-feedback", "download", "8", "--filepath=shot.v1"},
         .stubs = {fileStub("/api/image-feedback/8/file", 200, kPngBytes)},
         .requests = {{"GET", "/api/image-feedback/8/file"}},
         .files = {{"shot.v1.png", kPngBytes}}},
        {.name = "pdf: the default target gets the PDF extension",
         .args = {"pdf-feedback", "download", "3"},
         .stubs = {fileStub("/api/pdf-feedback/3/file", 200, kPdfBytes)},
         .requests = {{"GET", "/api/pdf-feedback/3/file"}},
         .files = {{"pdf_3.pdf", kPdfBytes}}},
        {.name = "video: fetched from the converted rendition",
         .args = {"video-feedback", "download", "8", "--filepath=clip.mp4"},
         .stubs = {fileStub("/api/video-feedback/8/converted", 200, kMp4Bytes)},
         .requests = {{"GET", "/api/video-feedback/8/converted"}},
         .files = {{"clip.mp4", kMp4Bytes}}},
        {.name = "image: refused",
         .args = {"image-feedback", "download", "8"},
         .stubs = {fileStub("/api/image-feedback/8/file", 404, "gone")},
         .err = "Requested resource not found. Original error: gone\nRequest url: {url}/api/image-feedback/8/file\n",
         .status = 1,
         .requests = {{"GET", "/api/image-feedback/8/file"}}},
        {.name = "pdf: refused without permission",
         .args = {"pdf-feedback", "download", "3", "--filepath=p.pdf"},
         .stubs = {fileStub("/api/pdf-feedback/3/file", 403, "not yours")},
         .err = "No permissions for this request. Original error: not yours\n"
                "Request url: {url}/api/pdf-feedback/3/file\n",
         .status = 1,
         .requests = {{"GET", "/api/pdf-feedback/3/file"}}},
        {.name = "video: a 202 is no success",
         .args = {"video-feedback", "download", "8"},
         .stubs = {fileStub("/api/video-feedback/8/converted", 202, "still converting")},
         .err = "The server returned the following error: still converting\n"
                "Request url: {url}/api/video-feedback/8/converted\n",
         .status = 1,
         .requests = {{"GET", "/api/video-feedback/8/converted"}}},
        {.name = "a target in a folder that does not exist",
         .args = {"pdf-feedback", "download", "3", "--filepath=nowhere/p.pdf"},
         .stubs = {fileStub("/api/pdf-feedback/3/file", 200, kPdfBytes)},
         .err = "open nowhere/p.pdf: no such file or directory\n",
         .status = 1,
         .requests = {{"GET", "/api/pdf-feedback/3/file"}}},
        {.name = "an identifier is required",
         .args = {"video-feedback", "download"},
         .err = usageError("accepts 1 arg(s), received 0"),
         .status = 1},
    };
    // A fatal assertion inside the helper returns from the helper alone, so the remaining rows
    // still run.
    for (const auto& c : cases) runFileCase(c);
}

// Which of the MP4 type's extensions comes first depends on the system's media-type table,
// so this case checks the name's stem and that one of them was appended.
TEST(FeedbackDownload, VideoDefaultTargetNamedByContent) {
    StubServer server;
    // The reply has to be registered before the command runs, and at the converted path, since the
    // video command does not ask for /file as the other two do.
    server.add(fileStub("/api/video-feedback/8/converted", 200, kMp4Bytes));
    Sandbox box;
    box.configure(server);
    auto r = box.run({"video-feedback", "download", "8"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    auto files = filesIn(box.cwd());
    // Must be a fatal check: with no file, the begin() below would be dereferenced on an empty
    // container. A count of one also shows that no temporary or second file stays beside the
    // download.
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files.begin()->first;
    // The stem is fixed by the kind and the identifier, video_8 here; just the four listed endings
    // may follow it.
    EXPECT_TRUE(name == "video_8.mp4" || name == "video_8.m4v" || name == "video_8.mpg4" || name == "video_8.mp4v")
        << name;
    EXPECT_EQ(files.begin()->second, kMp4Bytes);
    // Comes last, once the command has finished and its requests have been made.
    server.verify();
}

TEST(Feedback, Help) {
    // Adjacent literals join into one string, so this list holds three expected pieces: the
    // description, the usage line and the flag. The .jpg is part of the help wording; the saved
    // extension follows the bytes, as the PNG row ending in image_8.png shows.
    expectHelp({"image-feedback", "download"},
               {"Download an existing image-feedback given by the image_feedback_id. If no filepath is specified the "
                "file will be saved as .jpg in the current directory.",
                "zem image-feedback download [id] [flags]", "--filepath string Download filepath"});
    expectHelp({"pdf-feedback", "download"},
               {"Download an existing PDF feedback given by the pdf_feedback_id. If no filepath is specified the file "
                "will be saved in the current directory."});
    // The .mp4 is likewise help wording, and the default-target test above accepts other endings
    // too.
    expectHelp({"video-feedback", "download"},
               {"Download an existing video-feedback given by the video_feedback_id. If no filepath is specified the "
                "file will be saved as .mp4 in the current directory."});
}

}  // namespace
}  // namespace zem::e2e
