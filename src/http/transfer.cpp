#include "http/transfer.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "http/mime.hpp"
#include "http/request.hpp"
#include "http/text.hpp"

namespace zem::http {
namespace {

// Escapes the file name for its quoted header parameter. A CR or LF (legal in a Linux file
// name) would end the part's header line and let the name write headers or content of its
// own, so they are percent-encoded as HTML forms do.
std::string escapeQuotes(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') {
            out += "%0D";
            continue;
        }
        if (c == '\n') {
            out += "%0A";
            continue;
        }
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::expected<std::string, FileError> readWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(FileError{false, fileErrorText("open", path, errno)});
    std::string content;
    char buffer[64 * 1024];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return std::unexpected(FileError{true, fileErrorText("read", path, error)});
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

// Writes the file in place (its links, owner and mode stay as they are). For a regular file the
// space for the new content is reserved before a byte of the old content is touched, so that a
// full disk, a quota or a size limit leaves an existing file as it was and no new one behind;
// only a failure after that (an I/O error) can cut the file short, and then it is removed.
std::expected<void, FileError> writeWholeFile(const std::string& path, std::string_view data) {
    struct stat before {};
    const bool existed = ::stat(path.c_str(), &before) == 0;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(FileError{false, fileErrorText("open", path, errno)});
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    auto fail = [&](const char* operation, int error, bool keep) -> std::expected<void, FileError> {
        ::close(fd);
        if (regular && !keep) ::unlink(path.c_str());
        return std::unexpected(FileError{true, fileErrorText(operation, path, error)});
    };
    if (regular) {
        // A size limit on the process fails the write of the first byte past it; check it first.
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && data.size() > limit.rlim_cur)
            return fail("write", EFBIG, existed);
    }
    if (regular && !data.empty()) {
        if (::fallocate(fd, 0, 0, static_cast<off_t>(data.size())) != 0) {
            const int error = errno;
            // A file system without reservations is written the plain way below.
            if (error != EOPNOTSUPP && error != ENOSYS && error != EINVAL) {
                // A refused reservation may still have grown the file: give it its old size back.
                if (existed && ::ftruncate(fd, before.st_size) != 0) return fail("write", error, true);
                return fail("write", error, existed);
            }
        }
    }
    if (regular && ::ftruncate(fd, static_cast<off_t>(data.size())) != 0) return fail("write", errno, false);
    std::size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write", errno, false);
        }
        written += static_cast<std::size_t>(n);
    }
    // Only a regular file is removed again: a device or pipe given as target is no leftover,
    // and removing it would take its name away from everyone else.
    if (::close(fd) != 0) {
        const int error = errno;
        if (regular) ::unlink(path.c_str());
        return std::unexpected(FileError{true, fileErrorText("close", path, error)});
    }
    return {};
}

std::string randomBoundary() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string boundary;
    for (int i = 0; i < 30; ++i) {
        auto byte = static_cast<unsigned>(device()) & 0xffu;
        boundary += kHex[byte >> 4];
        boundary += kHex[byte & 0xf];
    }
    return boundary;
}

std::string multipartBody(std::string_view boundary, std::string_view filePath, std::string_view content) {
    std::string body;
    body.reserve(content.size() + filePath.size() + 2 * boundary.size() + 160);
    body += "--";
    body += boundary;
    body += "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"";
    body += escapeQuotes(filePath);
    body += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    body += content;
    body += "\r\n--";
    body += boundary;
    body += "--\r\n";
    return body;
}

Result<Response> uploadFile(Client& client, const Url& serverURL, std::string_view token, std::string_view method,
                            const std::string& filePath) {
    auto file = readWholeFile(filePath);
    if (!file) return fail((file.error().opened ? "error reading file into form: " : "error reading file: ") +
                           file.error().message);

    const std::string boundary = randomBoundary();
    Request request;
    request.method = std::string(method);
    request.url = serverURL.str();
    request.headers = authAndUserAgentHeaders(token);
    request.headers.push_back(Header{"Content-Type", "multipart/form-data; boundary=" + boundary});
    request.body = multipartBody(boundary, filePath, *file);

    auto response = client.send(request);
    if (!response) return response;
    if (auto status = checkRespCode(*response); !status)
        return fail(status.error().message + "\nRequest url: " + request.url);
    return response;
}

Result<void> downloadFile(const std::string& filepath, Client& client, const Url& serverURL, std::string_view token) {
    Request request;
    request.method = "GET";
    request.url = serverURL.str();
    request.headers = authAndUserAgentHeaders(token);
    auto response = client.send(request);
    if (!response) return std::unexpected(response.error());
    if (auto status = checkRespCode(*response); !status)
        return fail(status.error().message + "\nRequest url: " + request.url);
    if (auto written = writeWholeFile(downloadTarget(filepath, response->body), response->body); !written)
        return fail(written.error().message);
    return {};
}

}  // namespace zem::http
