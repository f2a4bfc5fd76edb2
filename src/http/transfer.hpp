#pragma once
// File upload (one-file multipart form) and typed file download.

#include <expected>
#include <string>
#include <string_view>

#include "http/client.hpp"
#include "http/url.hpp"
#include "util/error.hpp"

namespace zem::http {

// What stopped a whole-file read or write: `opened` tells a failed open from a later failure;
// `message` reads "<open|read|write|close> <path>: <reason>".
struct FileError {
    bool opened = false;
    std::string message;
};

// Reads the whole file at `path`.
std::expected<std::string, FileError> readWholeFile(const std::string& path);

// Writes `data` to `path`, created or truncated. When writing fails after the open, a regular
// file is removed again, so no partly written file stays behind; anything else (a device, a
// pipe) is left alone.
std::expected<void, FileError> writeWholeFile(const std::string& path, std::string_view data);

// Returns a fresh random multipart boundary.
std::string randomBoundary();

// Builds the multipart/form-data body with the one part "file" holding `content`;
// `filePath` is named as the caller typed it, with `\` and `"` escaped.
std::string multipartBody(std::string_view boundary, std::string_view filePath, std::string_view content);

// Uploads the file at `filePath` to `serverURL` with `method` (POST or PUT) and the
// status check; the caller decodes the returned reply.
Result<Response> uploadFile(Client& client, const Url& serverURL, std::string_view token, std::string_view method,
                            const std::string& filePath);

// Downloads `serverURL` into `filepath` (extended by the sniffed type's extension when
// it lacks a fitting one). The status is checked before the file is touched, so a
// failed request leaves no file behind.
Result<void> downloadFile(const std::string& filepath, Client& client, const Url& serverURL, std::string_view token);

}  // namespace zem::http
