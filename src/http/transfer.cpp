/*
 * Sends a file as a multipart form and saves a reply's body to a file, besides reading and writing
 * whole files. An upload opens and checks the file, then gives the client either a FormSource,
 * which serves head, file bytes and tail on demand, or a body built in memory. A download gives
 * the client a DownloadSink, which holds back the first bytes until they settle the file name and
 * then writes through TargetFile. The sink's finish has to follow a successful send and status
 * check, as it puts the file in place.
 */
#include "http/transfer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>

#include "http/mime.hpp"
#include "http/request.hpp"
#include "http/text.hpp"
#include "util/progress.hpp"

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
        // A backslash is escaped as well as a quote; otherwise a name ending in one would swallow
        // the closing quote. The name a"b becomes a\"b.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

namespace {

// Closes a descriptor on every way out.
class Descriptor {
public:
    // Takes ownership of fd; -1 from a failed open is accepted and not closed.
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads from the current position to the end, holding it all in memory. The descriptor stays open
// and remains the caller's.
std::expected<std::string, FileError> readAll(int fd, const std::string& path) {
    std::string content;
    char buffer[64 * 1024];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(FileError{true, fileErrorText("read", path, errno)});
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

}  // namespace

std::expected<std::string, FileError> readWholeFile(const std::string& path) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // A folder passes this check, as it can be opened for reading; its read then fails with opened
    // set to true.
    if (fd.get() < 0) return std::unexpected(FileError{false, fileErrorText("open", path, errno)});
    return readAll(fd.get(), path);
}

std::expected<void, FileError> writeWholeFile(const std::string& path, std::string_view data) {
    auto file = TargetFile::open(path);
    if (!file) return std::unexpected(file.error());
    // Returning before commit destroys file, which removes its hidden file, so an existing regular
    // target keeps its old content.
    if (auto written = file->write(data); !written) return written;
    return file->commit();
}

std::string randomBoundary() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string boundary;
    // Thirty random bytes become 60 hexadecimal digits, within the 70 characters a MIME boundary
    // may have.
    for (int i = 0; i < 30; ++i) {
        auto byte = static_cast<unsigned>(device()) & 0xffu;
        boundary += kHex[byte >> 4];
        boundary += kHex[byte & 0xf];
    }
    return boundary;
}

// The path goes in as given, folders included. No line break ends the result: previewUpload hands
// it out as it is, and multipartHead adds the blank line.
std::string multipartPartHeader(std::string_view filePath) {
    std::string header = "Content-Disposition: form-data; name=\"file\"; filename=\"";
    header += escapeQuotes(filePath);
    header += "\"\r\nContent-Type: application/octet-stream";
    return header;
}

std::string multipartHead(std::string_view boundary, std::string_view filePath) {
    std::string head = "--";
    head += boundary;
    head += "\r\n";
    head += multipartPartHeader(filePath);
    head += "\r\n\r\n";
    return head;
}

std::string multipartTail(std::string_view boundary) {
    // The leading line break belongs to the delimiter, not to the file, so the content arrives
    // without an added ending.
    std::string tail = "\r\n--";
    tail += boundary;
    tail += "--\r\n";
    return tail;
}

std::string multipartBody(std::string_view boundary, std::string_view filePath, std::string_view content) {
    std::string body = multipartHead(boundary, filePath);
    // The 8 covers the tail's fixed characters: four before the boundary and four after it, each
    // line break counting two.
    body.reserve(body.size() + content.size() + boundary.size() + 8);
    body += content;
    body += multipartTail(boundary);
    return body;
}

namespace {

std::string formReadError(const std::string& path, std::string_view reason) {
    return "error reading file into form: read " + path + ": " + std::string(reason);
}

// The form of an upload with the file read from its descriptor as libcurl sends it, so the
// file is never held in memory. Its size is taken once; a file that is shorter or longer by
// the time its end is sent fails the upload rather than sending something else.
class FormSource final : public BodySource {
public:
    FormSource(std::string head, int fd, std::uint64_t fileSize, std::string path, std::string tail)
        : m_head(std::move(head)), m_fd(fd), m_fileSize(fileSize), m_path(std::move(path)), m_tail(std::move(tail)) {}

    std::uint64_t size() const override { return m_head.size() + m_fileSize + m_tail.size(); }

    // Treats head, file and tail as one run of bytes. With a head of 200 and a file of 1000 bytes,
    // offset 250 reads the file at 50 and offset 1200 starts the tail. A call stops at the border
    // of a part, so it may return less than capacity; 0 means the end.
    Result<std::size_t> read(std::uint64_t offset, char* buffer, std::size_t capacity) override {
        if (offset < m_head.size()) return copy(m_head, offset, buffer, capacity);
        offset -= m_head.size();
        if (offset < m_fileSize) {
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, m_fileSize - offset));
            while (true) {
                // pread takes its own offset and leaves the descriptor's position alone, so a
                // range can be read again. capacity must be above zero, since a read of no bytes
                // counts as a file that got shorter.
                const ssize_t n = ::pread(m_fd, buffer, wanted, static_cast<off_t>(offset));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return fail(formReadError(m_path, systemErrorText(errno)), ErrorKind::localFile);
                if (n == 0) return fail(formReadError(m_path, "the file got shorter while it was sent"), ErrorKind::localFile);
                return static_cast<std::size_t>(n);
            }
        }
        offset -= m_fileSize;
        // Checked on entering the tail: without the closing boundary the form stays incomplete, so
        // a changed file is not passed off as a whole one. An empty file comes straight here after
        // the head.
        if (offset == 0) {
            struct stat info {};
            if (::fstat(m_fd, &info) != 0) return fail(formReadError(m_path, systemErrorText(errno)), ErrorKind::localFile);
            if (static_cast<std::uint64_t>(info.st_size) != m_fileSize)
                return fail(formReadError(m_path, "the file changed size while it was sent"), ErrorKind::localFile);
        }
        return copy(m_tail, offset, buffer, capacity);
    }

private:
    static std::size_t copy(const std::string& text, std::uint64_t offset, char* buffer, std::size_t capacity) {
        if (offset >= text.size()) return 0;
        const std::size_t n = std::min<std::size_t>(capacity, text.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, text.data() + offset, n);
        return n;
    }

    std::string m_head;
    // Borrowed: the Descriptor in uploadFile closes it and has to outlive the source.
    int m_fd;
    std::uint64_t m_fileSize;
    std::string m_path;
    std::string m_tail;
};

// Takes a successful download's body as it arrives. The file is opened once the first 512
// bytes (or the whole shorter body) decided its name, so until then nothing is touched.
class DownloadSink final : public BodySink {
public:
    DownloadSink(std::string filepath, const DownloadOptions& options)
        : m_filepath(std::move(filepath)), m_name(options.name), m_success(options.extras.success) {}

    // Uses the Success value that downloadFile also passes to checkRespCode, so both judge a
    // status by the same setting.
    bool accepts(long status) const override { return isSuccessStatus(status, m_success); }

    Result<void> write(std::string_view data) override {
        if (m_file) return written(m_file->write(data));
        m_head.append(data);
        // With chunks of 300 and 300 bytes the first is only kept; the second makes 600, and all
        // of them are written when the file opens.
        if (m_head.size() < kSniffedBytes) return {};
        return openWithHead();
    }

    // Ends the download once the whole body arrived (also an empty one).
    Result<void> finish() {
        // There is no file yet when the body was shorter than 512 bytes; an empty body thus still
        // yields an empty file.
        if (!m_file)
            if (auto opened = openWithHead(); !opened) return opened;
        return written(m_file->commit());
    }

private:
    static constexpr std::size_t kSniffedBytes = 512;

    static Result<void> written(std::expected<void, FileError> result) {
        if (!result) return fail(result.error().message, ErrorKind::localFile);
        return {};
    }

    Result<void> openWithHead() {
        auto file = TargetFile::open(m_name == TargetName::exact ? m_filepath : downloadTarget(m_filepath, m_head));
        if (!file) return fail(file.error().message, ErrorKind::localFile);
        m_file.emplace(std::move(*file));
        auto result = written(m_file->write(m_head));
        // These bytes are already written; later chunks go straight to m_file.
        m_head = std::string();
        return result;
    }

    std::string m_filepath;
    TargetName m_name;
    Success m_success;
    std::string m_head;
    std::optional<TargetFile> m_file;
};

}  // namespace

namespace {

// Checks the descriptor `fd` just opened for `filePath` and fills `info`: the errors of a file
// an upload cannot read.
Result<void> checkUploadFile(int fd, const std::string& filePath, struct stat& info) {
    // Reads the errno of the caller's open, so nothing that may change it can come between the two
    // calls.
    if (fd < 0) return fail("error reading file: " + fileErrorText("open", filePath, errno), ErrorKind::localFile);
    if (::fstat(fd, &info) != 0) return fail(formReadError(filePath, systemErrorText(errno)), ErrorKind::localFile);
    // Opening a folder for reading succeeds, so it has to be refused here.
    if (S_ISDIR(info.st_mode)) return fail(formReadError(filePath, systemErrorText(EISDIR)), ErrorKind::localFile);
    return {};
}

}  // namespace

Result<UploadPreview> previewUpload(const std::string& filePath) {
    const Descriptor fd(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (auto opened = checkUploadFile(fd.get(), filePath, info); !opened) return std::unexpected(opened.error());
    UploadPreview preview;
    // Other kinds keep the default size, as st_size gives no usable length for a pipe or device.
    if (S_ISREG(info.st_mode)) preview.size = static_cast<std::uint64_t>(info.st_size);
    preview.partHeader = multipartPartHeader(filePath);
    return preview;
}

Result<Response> uploadFile(Client& client, const Url& serverURL, std::string_view token, std::string_view method,
                            const std::string& filePath) {
    // Declared first so that it outlives the request, whose progress callback holds a reference to
    // it.
    progress::Line line;
    const Descriptor fd(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (auto opened = checkUploadFile(fd.get(), filePath, info); !opened) return std::unexpected(opened.error());

    const std::string boundary = randomBoundary();
    Request request;
    request.method = std::string(method);
    request.url = serverURL.str();
    request.headers = authAndUserAgentHeaders(token);
    request.headers.push_back(Header{"Content-Type", "multipart/form-data; boundary=" + boundary});
    // Declared out here because request keeps a pointer to it that must stay valid through send.
    // It is destroyed before fd, which it reads from.
    std::optional<FormSource> source;
    if (S_ISREG(info.st_mode)) {
        source.emplace(multipartHead(boundary, filePath), fd.get(), static_cast<std::uint64_t>(info.st_size), filePath,
                       multipartTail(boundary));
        request.source = &*source;
    } else {
        // A pipe or device tells no size beforehand: it is read to its end first.
        auto content = readAll(fd.get(), filePath);
        if (!content) return fail("error reading file into form: " + content.error().message, ErrorKind::localFile);
        request.body = multipartBody(boundary, filePath, *content);
    }
    if (progress::enabled())
        request.onProgress = [&line](std::uint64_t sent, std::uint64_t total, std::uint64_t, std::uint64_t) {
            line.transfer("Uploading", sent, total);
        };

    auto response = client.send(request);
    if (!response) return response;
    if (auto status = checkRespCode(*response); !status)
        return std::unexpected(statusError(*response, std::move(status.error()), request.url));
    return response;
}

Result<void> downloadFile(const std::string& filepath, Client& client, const Url& serverURL, std::string_view token,
                          const DownloadOptions& options) {
    progress::Line line;  // made before the sink and gone after it, as their signal actions nest
    DownloadSink sink(filepath, options);
    Request request;
    request.method = options.method;
    request.url = serverURL.str();
    request.headers = authAndUserAgentHeaders(token);
    // Set before the extra headers are merged, so that one of them can replace this type too.
    if (options.body) request.headers.push_back(Header{"Content-Type", "application/json"});
    if (!options.extras.headers.empty())
        request.headers = withExtraHeaders(std::move(request.headers), options.extras.headers);
    request.body = options.body;
    request.sink = &sink;
    if (progress::enabled())
        request.onProgress = [&line](std::uint64_t, std::uint64_t, std::uint64_t received, std::uint64_t total) {
            line.transfer("Downloading", received, total);
        };
    auto response = client.send(request);
    // This return and the next leave the sink uncommitted, so a hidden file it made is removed and
    // an existing regular target stays.
    if (!response) return std::unexpected(response.error());
    if (auto status = checkRespCode(*response, options.extras.success); !status)
        return std::unexpected(statusError(*response, std::move(status.error()), request.url));
    // Comes only after the status check, since finish would otherwise create an empty file for a
    // refused reply.
    return sink.finish();
}

}  // namespace zem::http
