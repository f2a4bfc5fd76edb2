#pragma once
// File upload (one-file multipart form) and typed file download.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "http/client.hpp"
#include "http/request.hpp"
#include "http/target_file.hpp"
#include "http/url.hpp"
#include "util/error.hpp"

namespace zem::http {

// Reads the whole file at `path`.
std::expected<std::string, FileError> readWholeFile(const std::string& path);

// Writes `data` to `path` through a `TargetFile`: the file changes only once the new content
// is whole, and a failure leaves an existing file as it was and no new one.
std::expected<void, FileError> writeWholeFile(const std::string& path, std::string_view data);

// Returns a fresh random multipart boundary.
std::string randomBoundary();

// Builds the multipart/form-data body with the one part "file" holding `content`;
// `filePath` is named as the caller typed it, with `\` and `"` escaped. An upload sends the
// same bytes with the file read piece by piece between `multipartHead` and `multipartTail`.
std::string multipartBody(std::string_view boundary, std::string_view filePath, std::string_view content);
std::string multipartHead(std::string_view boundary, std::string_view filePath);
// The headers of the form's one part, without the boundary line and the blank line after them.
std::string multipartPartHeader(std::string_view filePath);
std::string multipartTail(std::string_view boundary);

// Uploads the file at `filePath` to `serverURL` with `method` (POST or PUT) and the
// status check; the caller decodes the returned reply. A regular file is read as it is sent
// (a file that changes size meanwhile fails the upload); a pipe or device is read whole first.
Result<Response> uploadFile(Client& client, const Url& serverURL, std::string_view token, std::string_view method,
                            const std::string& filePath);

// What an upload of `filePath` would send besides the file's bytes: the file's size (none for a
// pipe or device, which tell none) and the part's headers. A file the upload could not read
// fails with the upload's own error.
struct UploadPreview {
    std::optional<std::uint64_t> size;
    std::string partHeader;
};
Result<UploadPreview> previewUpload(const std::string& filePath);

// How a download's file is named: `filepath` extended by the sniffed type's extension when it
// lacks a fitting one, or `filepath` exactly.
enum class TargetName { sniffed, exact };

// The request a download sends: a GET by default; a body goes as application/json.
struct DownloadOptions {
    std::string method = "GET";
    std::optional<std::string> body;
    RequestExtras extras;
    TargetName name = TargetName::sniffed;
};

// Downloads `serverURL` into `filepath` (named as `options.name` says). A successful reply's
// body is written as it arrives, into a `TargetFile` opened once its first bytes decided the
// name; any other reply touches no file. Whatever fails, an existing file stays as it was and
// no new one stays behind.
Result<void> downloadFile(const std::string& filepath, Client& client, const Url& serverURL, std::string_view token,
                          const DownloadOptions& options = {});

}  // namespace zem::http
