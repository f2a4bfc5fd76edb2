#include "http/client.hpp"

#include <curl/curl.h>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <exception>
#include <new>

#include "http/proxy.hpp"
#include "http/request.hpp"
#include "http/redirect.hpp"
#include "http/request_log.hpp"
#include "http/text.hpp"
#include "http/url.hpp"
#include "util/shared_library.hpp"
#include "util/strings.hpp"
#include "util/try.hpp"

namespace zem::http {

namespace {

// libcurl as Debian installs it; the package depends on it by name, as the binary does not
// link it. It is opened when the first client is made: a run that sends no request (help,
// --version, completion, a refused line, a dry run) does not load it and the thirty
// libraries it needs, whose loading and linking cost more than all the rest of such a run.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// The functions of libcurl this file calls, looked up once, with libcurl set up.
struct Curl {
#define ZEM_CURL_FUNCTIONS(X)                                                                                  \
    X(global_init) X(easy_init) X(easy_cleanup) X(easy_reset) X(easy_setopt) X(easy_perform) X(easy_getinfo) \
        X(easy_strerror) X(slist_append) X(slist_free_all) X(version_info) X(getdate)
#define ZEM_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    ZEM_CURL_FUNCTIONS(ZEM_CURL_MEMBER)
#undef ZEM_CURL_MEMBER
};

// Opens libcurl and sets it up once, or tells why it could not.
Result<const Curl*> openCurl() {
    static const Result<Curl> loaded = []() -> Result<Curl> {
        // Lazy binding, as when a program links the library: functions are bound at their first
        // call (libcurl itself binds all of its own when it is loaded).
        auto handle = openSharedLibrary(kCurlLibrary, RTLD_LAZY | RTLD_LOCAL);
        if (!handle)
            return fail(std::string("requests need the HTTP library ") + kCurlLibrary +
                        ", which could not be loaded: " + handle.error().message);
        Curl lib;
        std::string missing;
#define ZEM_CURL_LOOKUP(name) bindSymbol(*handle, "curl_" #name, lib.name, missing);
        ZEM_CURL_FUNCTIONS(ZEM_CURL_LOOKUP)
#undef ZEM_CURL_LOOKUP
        if (!missing.empty())
            return fail(std::string("requests need the HTTP library ") + kCurlLibrary + ", which lacks " + missing);
        if (lib.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return fail(std::string("the HTTP library ") + kCurlLibrary + " could not be set up");
        return lib;
    }();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

// libcurl once a client holds a handle, so opened.
const Curl& libcurl() { return **openCurl(); }

}  // namespace

struct Client::Handle {
    CURL* curl = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (curl != nullptr) http::libcurl().easy_cleanup(curl);
    }
};

std::optional<std::time_t> parseHttpDate(const std::string& text) {
    auto lib = openCurl();
    if (!lib) return std::nullopt;
    const std::time_t at = (*lib)->getdate(text.c_str(), nullptr);
    if (at < 0) return std::nullopt;
    return at;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHashedCertificateFolder = "/etc/ssl/certs";
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

// Names the request in transport errors: "Get", "Post", "Delete".
std::string methodOperation(std::string_view method) {
    std::string op = toLower(method);
    if (!op.empty()) op[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(op[0])));
    return op;
}

bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string schemeOf(std::string_view url) {
    auto sep = url.find("://");
    return sep == std::string_view::npos ? std::string() : toLower(url.substr(0, sep));
}

// Collects one hop's response as libcurl hands it over.
struct Hop {
    CURL* curl = nullptr;
    std::string url;
    RequestLog log = RequestLog::off;
    Clock::time_point start;
    Clock::time_point deadline;  // of the whole exchange
    long headerStatus = 0;
    std::string location;
    std::string retryAfter;
    std::string body;
    bool headersComplete = false;  // the blank line that ends a final response's headers arrived
    bool encoded = false;          // the response names a Content-Encoding: libcurl inflates it
    BodySource* source = nullptr;
    std::uint64_t sent = 0;  // where the next read of the source starts
    BodySink* sink = nullptr;
    const ProgressHook* progress = nullptr;
    bool toSink = false;         // the final response's body goes to the sink
    std::uint64_t received = 0;  // body bytes handed over so far, after inflating
    std::string malformed;       // why the response's header block was refused
    std::string stopReason;      // why the body was cut off: the budget, or the bound on inflating
    std::optional<Error> stopped;  // the source's or sink's own error
    std::exception_ptr failure;
};

// Returns how a transfer that libcurl ended with `code` failed, as a retry judges it.
TransportFailure failureOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT: return TransportFailure::refused;
        case CURLE_OPERATION_TIMEDOUT: return TransportFailure::timedOut;
        case CURLE_SSL_CONNECT_ERROR: return TransportFailure::tlsHandshake;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE: return TransportFailure::reset;
        default: return TransportFailure::other;
    }
}

// Tells whether any byte of the request (its head or its body) left on the last transfer.
bool requestStarted(CURL* curl) {
    long head = 0;
    curl_off_t body = 0;
    libcurl().easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &head);
    libcurl().easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &body);
    return head > 0 || body > 0;
}

// Returns a failed exchange's error: `message` as the user sees it, and what a retry needs.
std::unexpected<Error> exchangeError(std::string message, TransportFailure cause, bool sent) {
    Error error;
    error.message = std::move(message);
    auto failure = std::make_shared<RequestFailure>();
    failure->transport = true;
    failure->cause = cause;
    failure->requestSent = sent;
    error.request = std::move(failure);
    return std::unexpected(std::move(error));
}

std::string timedOutText(const Hop& hop) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - hop.start);
    return "Operation timed out after " + std::to_string(elapsed.count()) + " milliseconds with " +
           std::to_string(hop.received) + " bytes received";
}

// Sizes the body buffer from Content-Length once the body starts, so a large reply is not
// copied from buffer to buffer while it grows (a compressed reply still grows past it). A
// length beyond kMaxReserve is not trusted for more.
void reserveForBody(Hop& hop) {
    constexpr curl_off_t kMaxReserve = curl_off_t{512} << 20;
    curl_off_t length = -1;
    if (libcurl().easy_getinfo(hop.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0) return;
    const auto size = static_cast<std::size_t>(std::min(length, kMaxReserve));
    hop.body.reserve(size);
}

// Body and header callbacks run inside libcurl's C code: nothing may be thrown through it.
// A failure is kept in the hop, the transfer aborted, and the exception rethrown once
// `curl_easy_perform` has returned.
//
// libcurl checks its time-out only between reads from the socket, and inflates all it read in
// between: a small compressed piece can turn into gigabytes here, so the budget is checked for
// every piece as well.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    const std::size_t length = size * count;
    try {
        if (Clock::now() >= hop.deadline) {
            hop.stopReason = timedOutText(hop);
            return 0;
        }
        hop.received += length;
        if (hop.toSink) {
            if (auto written = hop.sink->write(std::string_view(data, length)); !written) {
                hop.stopped = std::move(written.error());
                return 0;
            }
            return length;
        }
        if (hop.encoded && hop.body.size() + length > kMaxInflatedBody) {
            hop.stopReason = "the response inflates to more than " + std::to_string(kMaxInflatedBody >> 20) + " MiB";
            return 0;
        }
        if (hop.body.empty()) reserveForBody(hop);
        hop.body.append(data, length);
        return length;
    } catch (...) {
        hop.failure = std::current_exception();
        return 0;
    }
}

void readHeaderLine(Hop& hop, std::string_view line) {
    if (line.ends_with("\n")) line.remove_suffix(1);
    if (line.ends_with("\r")) line.remove_suffix(1);
    // libcurl passes on control bytes inside a header (a bare CR, say); a response whose
    // framing is that unclear is refused, as it may hide a second header or response.
    if (!validHeaderValue(line)) {
        auto colon = line.find(':');
        hop.malformed = "malformed HTTP response header " +
                        quote(colon == std::string_view::npos ? std::string_view("") : line.substr(0, colon));
        return;
    }
    if (line.starts_with("HTTP/")) {
        hop.location.clear();
        hop.retryAfter.clear();
        hop.headersComplete = false;
        hop.encoded = false;
        auto space = line.find(' ');
        auto code = space == std::string_view::npos ? std::nullopt : parseDecimal(line.substr(space + 1, 3));
        hop.headerStatus = code ? static_cast<long>(*code) : 0;
    } else if (line.empty()) {
        hop.headersComplete = hop.headerStatus >= 200;
        hop.toSink = hop.headersComplete && hop.sink != nullptr && hop.sink->accepts(hop.headerStatus);
        if (hop.headerStatus >= 200 && hop.log == RequestLog::on)
            logResponse(hop.headerStatus, hop.url, Clock::now() - hop.start);
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        const auto name = trim(line.substr(0, colon));
        const auto value = trim(line.substr(colon + 1));
        if (equalsIgnoreCase(name, "location")) hop.location = std::string(value);
        if (equalsIgnoreCase(name, "retry-after")) hop.retryAfter = std::string(value);
        if (equalsIgnoreCase(name, "content-encoding") && !value.empty() && !equalsIgnoreCase(value, "identity"))
            hop.encoded = true;
    }
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    try {
        readHeaderLine(hop, std::string_view(data, size * count));
        return hop.malformed.empty() ? size * count : 0;
    } catch (...) {
        hop.failure = std::current_exception();
        return 0;
    }
}

// Hands libcurl the next piece of a request body read from the request's source.
size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    try {
        auto read = hop.source->read(hop.sent, buffer, size * count);
        if (!read) {
            hop.stopped = std::move(read.error());
            return CURL_READFUNC_ABORT;
        }
        hop.sent += *read;
        return *read;
    } catch (...) {
        hop.failure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

// Passes libcurl's counts of a transfer on to the request's hook.
int onTransferInfo(void* user, curl_off_t receiveTotal, curl_off_t received, curl_off_t sendTotal, curl_off_t sent) {
    auto& hop = *static_cast<Hop*>(user);
    auto count = [](curl_off_t n) { return n > 0 ? static_cast<std::uint64_t>(n) : std::uint64_t{0}; };
    try {
        (*hop.progress)(count(sent), count(sendTotal), count(received), count(receiveTotal));
        return 0;
    } catch (...) {
        hop.failure = std::current_exception();
        return 1;
    }
}

// Lets libcurl send the body again from its start (or any point) on a fresh connection.
int onSeek(void* user, curl_off_t offset, int origin) {
    auto& hop = *static_cast<Hop*>(user);
    if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > hop.source->size())
        return CURL_SEEKFUNC_CANTSEEK;
    hop.sent = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

// Owns the header list of one hop.
class HeaderList {
public:
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { libcurl().slist_free_all(m_list); }

    void append(const std::string& line) {
        curl_slist* next = libcurl().slist_append(m_list, line.c_str());
        if (next == nullptr) throw std::bad_alloc();
        m_list = next;
    }
    curl_slist* get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

// Applies options to a handle and keeps the first one libcurl refused.
class Options {
public:
    explicit Options(CURL* curl) : m_curl(curl) {}

    template <class T>
    void set(CURLoption option, T value) {
        if (m_failed != CURLE_OK) return;
        m_failed = libcurl().easy_setopt(m_curl, option, value);
    }
    CURLcode result() const { return m_failed; }

private:
    CURL* m_curl;
    CURLcode m_failed = CURLE_OK;
};

Result<void> checkHeaders(const Request& request, const std::string& operation) {
    for (const auto& header : request.headers) {
        if (!validHeaderName(header.name))
            return fail(operation + " " + quote(request.url) + ": " + quote(header.name) + " is not a valid header name");
        if (!validHeaderValue(header.value))
            return fail(operation + " " + quote(request.url) + ": header " + quote(header.name) +
                        " holds a control character");
    }
    return {};
}

bool sendsBody(const Request& request) {
    return request.body.has_value() || request.source != nullptr || request.method == "POST" || request.method == "PUT" ||
           request.method == "PATCH";
}

// The system's folder of certificates named by subject hash, which OpenSSL can search for
// the one issuer it needs instead of parsing the whole bundle (some 140 certificates, about
// 20 ms) at every start. update-ca-certificates writes both from the same set, so trust is
// the same; a folder without any hashed name (some systems keep only bundles there) is not
// used.
bool hasHashedCertificateFolder() {
    static const bool kHashed = [] {
        DIR* dir = opendir(kHashedCertificateFolder);
        if (dir == nullptr) return false;
        bool found = false;
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            // "5e98733a.0": eight hex digits, a dot, a sequence number.
            if (name.size() >= 10 && name[8] == '.' &&
                name.substr(0, 8).find_first_not_of("0123456789abcdef") == std::string_view::npos &&
                name.substr(9).find_first_not_of("0123456789") == std::string_view::npos) {
                found = true;
                break;
            }
        }
        closedir(dir);
        return found;
    }();
    return kHashed;
}

// Where server certificates are checked against. SSL_CERT_FILE names a bundle that replaces the
// system's bundle, SSL_CERT_DIR a hashed folder (several separated by ':') that replaces the
// system's folder, as for other tools on the system. Without them: the hashed system folder
// alone when there is one (the bundle holds the same certificates), else libcurl's bundle.
struct TrustStore {
    bool setFile = false;
    const char* file = nullptr;
    bool setFolder = false;
    const char* folder = nullptr;
};

bool samePath(const char* a, const char* b) {
    char* left = realpath(a, nullptr);
    char* right = realpath(b, nullptr);
    const bool same = left != nullptr && right != nullptr && std::strcmp(left, right) == 0;
    std::free(left);
    std::free(right);
    return same;
}

const TrustStore& trustStore() {
    static const TrustStore kStore = [] {
        auto nonEmpty = [](const char* name) -> const char* {
            const char* value = std::getenv(name);
            return value != nullptr && *value != '\0' ? value : nullptr;
        };
        const char* file = nonEmpty("SSL_CERT_FILE");
        const char* folder = nonEmpty("SSL_CERT_DIR");
        const bool hashed = hasHashedCertificateFolder();
        // Many systems set both variables to the system's own bundle and folder; those hold the
        // same certificates, so the folder alone serves them without parsing the bundle.
        if (hashed && folder != nullptr && samePath(folder, kHashedCertificateFolder)) folder = nullptr;
        if (hashed && folder == nullptr && file != nullptr && samePath(file, kSystemBundle)) file = nullptr;
        TrustStore store;
        if (file != nullptr) {
            store = {true, file, false, nullptr};
        } else if (folder == nullptr && hashed) {
            store = {true, nullptr, false, nullptr};
        }
        if (folder != nullptr) {
            store.setFolder = true;
            store.folder = folder;
        } else if (hashed) {
            store.setFolder = true;
            store.folder = kHashedCertificateFolder;
        }
        // libcurl's own bundle, where no bundle is named, only when it exists: a missing one
        // fails every connection ("error setting certificate file") even when the folder holds
        // the issuer.
        if (!store.setFile) {
            const curl_version_info_data* info = libcurl().version_info(CURLVERSION_NOW);
            const char* builtIn = info->age >= CURLVERSION_SEVENTH ? info->cainfo : nullptr;
            if (builtIn != nullptr && access(builtIn, F_OK) != 0) store = {true, nullptr, store.setFolder, store.folder};
        }
        return store;
    }();
    return kStore;
}

void applyConnectionOptions(Options& options, const Request& request, const ClientSettings& settings,
                            std::chrono::milliseconds remaining, const std::string& proxy, char* errorBuffer) {
    options.set(CURLOPT_ERRORBUFFER, errorBuffer);
    options.set(CURLOPT_URL, request.url.c_str());
    options.set(CURLOPT_PROTOCOLS_STR, "http,https");
    options.set(CURLOPT_PATH_AS_IS, 1L);
    options.set(CURLOPT_NOSIGNAL, 1L);
    options.set(CURLOPT_FOLLOWLOCATION, 0L);
    options.set(CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    options.set(CURLOPT_PROXY, proxy.c_str());
    options.set(CURLOPT_NOPROXY, "");
    options.set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    options.set(CURLOPT_ACCEPT_ENCODING, "gzip");
    if (settings.insecure == Insecure::yes) {
        options.set(CURLOPT_SSL_VERIFYPEER, 0L);
        options.set(CURLOPT_SSL_VERIFYHOST, 0L);
        options.set(CURLOPT_PROXY_SSL_VERIFYPEER, 0L);
        options.set(CURLOPT_PROXY_SSL_VERIFYHOST, 0L);
    } else if (schemeOf(request.url) == "https" || schemeOf(proxy) == "https") {
        const TrustStore& store = trustStore();
        if (store.setFile) {
            options.set(CURLOPT_CAINFO, store.file);
            options.set(CURLOPT_PROXY_CAINFO, store.file);
        }
        if (store.setFolder) {
            options.set(CURLOPT_CAPATH, store.folder);
            options.set(CURLOPT_PROXY_CAPATH, store.folder);
        }
    }
}

void applyMethodOptions(Options& options, const Request& request, Hop& hop) {
    static const std::string kNoBody;
    const std::string& body = request.body ? *request.body : kNoBody;
    if (request.method == "HEAD") {
        options.set(CURLOPT_NOBODY, 1L);
    } else if (request.source != nullptr) {
        options.set(CURLOPT_POST, 1L);
        options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.source->size()));
        options.set(CURLOPT_READFUNCTION, &onRead);
        options.set(CURLOPT_READDATA, static_cast<void*>(&hop));
        options.set(CURLOPT_SEEKFUNCTION, &onSeek);
        options.set(CURLOPT_SEEKDATA, static_cast<void*>(&hop));
        if (request.method != "POST") options.set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (sendsBody(request)) {
        options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        options.set(CURLOPT_POSTFIELDS, body.c_str());
        if (request.method != "POST") options.set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "GET") {
        options.set(CURLOPT_HTTPGET, 1L);
    } else {
        options.set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
}

void buildHeaderList(HeaderList& list, const Request& request) {
    bool hasContentType = false;
    for (const auto& header : request.headers) {
        hasContentType = hasContentType || equalsIgnoreCase(header.name, "Content-Type");
        list.append(header.name + (header.value.empty() ? ";" : ": " + header.value));
    }
    // Keeps libcurl's own defaults off the wire: no Accept, no 100-continue, no form type.
    list.append("Accept:");
    list.append("Expect:");
    if (sendsBody(request) && !hasContentType) list.append("Content-Type:");
}

}  // namespace

Client::Client(ClientSettings settings) : m_settings(std::move(settings)), m_handle(std::make_unique<Handle>()) {
    if (auto lib = openCurl()) m_handle->curl = (*lib)->easy_init();
}

Client::~Client() = default;
Client::Client(Client&& other) noexcept = default;
Client& Client::operator=(Client&& other) noexcept = default;

Result<Response> Client::transfer(const Request& request, Clock::time_point deadline, std::string& location) {
    const std::string operation = methodOperation(request.method);
    // The message names the request; the failure tells a retry how it failed and whether any
    // byte of the request had left.
    auto transportError = [&](const std::string& reason, TransportFailure cause = TransportFailure::other) {
        return exchangeError(operation + " " + quote(request.url) + ": " + reason, cause, requestStarted(m_handle->curl));
    };
    CURL* curl = m_handle->curl;
    libcurl().easy_reset(curl);  // keeps the connection cache: the next hop or request reuses it
    m_handle->errorBuffer[0] = '\0';
    const std::string proxy = proxyFor(schemeOf(request.url), hostPortOf(request.url), proxyEnvironment());

    HeaderList headers;
    buildHeaderList(headers, request);
    Hop hop;
    hop.curl = curl;
    hop.url = request.url;
    hop.log = m_settings.log;
    hop.deadline = deadline;
    hop.source = request.source;
    hop.sink = request.sink;
    if (request.onProgress) hop.progress = &request.onProgress;

    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    Options options(curl);
    applyConnectionOptions(options, request, m_settings, remaining, proxy, m_handle->errorBuffer);
    applyMethodOptions(options, request, hop);
    // A write leaves on a connection of its own. On a kept connection that closes before the
    // answer, libcurl sends the request again on a new one without telling; for a POST or PATCH
    // the server may have acted on the first copy, so it must never be sent twice.
    if (request.method == "POST" || request.method == "PATCH") options.set(CURLOPT_FRESH_CONNECT, 1L);
    options.set(CURLOPT_HTTPHEADER, headers.get());
    options.set(CURLOPT_WRITEFUNCTION, &onBody);
    options.set(CURLOPT_WRITEDATA, static_cast<void*>(&hop));
    options.set(CURLOPT_HEADERFUNCTION, &onHeader);
    options.set(CURLOPT_HEADERDATA, static_cast<void*>(&hop));
    if (hop.progress != nullptr) {
        options.set(CURLOPT_NOPROGRESS, 0L);
        options.set(CURLOPT_XFERINFOFUNCTION, &onTransferInfo);
        options.set(CURLOPT_XFERINFODATA, static_cast<void*>(&hop));
    }
    if (options.result() != CURLE_OK)
        return exchangeError(operation + " " + quote(request.url) + ": " + libcurl().easy_strerror(options.result()),
                             TransportFailure::other, false);

    if (m_settings.log == RequestLog::on) logRequest(request.method, request.url);
    hop.start = Clock::now();
    CURLcode code = libcurl().easy_perform(curl);
    libcurl().easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    if (hop.failure) std::rethrow_exception(hop.failure);
    if (hop.stopped) return std::unexpected(std::move(*hop.stopped));
    if (!hop.stopReason.empty())
        return transportError(hop.stopReason, hop.stopReason.starts_with("Operation timed out") ? TransportFailure::timedOut
                                                                                                 : TransportFailure::other);
    if (!hop.malformed.empty()) return transportError(hop.malformed);
    // libcurl takes a connection closed inside the header block for a complete response.
    if (code == CURLE_OK && !hop.headersComplete)
        return transportError("unexpected EOF while reading the response headers", TransportFailure::reset);
    if (code != CURLE_OK) {
        std::string reason = m_handle->errorBuffer[0] != '\0' ? m_handle->errorBuffer : libcurl().easy_strerror(code);
        return transportError(reason, failureOf(code));
    }
    long status = 0;
    libcurl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const char* contentType = nullptr;
    libcurl().easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    location = std::move(hop.location);
    return Response{status, request.url, std::move(hop.body), hop.toSink, contentType ? contentType : "",
                    std::move(hop.retryAfter)};
}

Result<Request> Client::redirectStep(const Request& original, const Request& current, long status,
                                     const std::string& location, const std::vector<std::string>& via) {
    auto refused = [&](const std::string& reason) {
        return fail(methodOperation(current.method) + " " + quote(current.url) + ": " + reason);
    };
    auto target = resolveReference(current.url, location);
    if (!target) return refused(target.error().message);
    auto decision = checkRedir(*target, via);
    if (!decision) return refused(decision.error().message);
    if (m_settings.onHostRewrite) {
        if (auto stored = m_settings.onHostRewrite(decision->newHost); !stored) return refused(stored.error().message);
    }

    Request next;
    next.url = *target;
    next.sink = current.sink;
    next.onProgress = current.onProgress;
    if (status == 307 || status == 308) {
        next.method = current.method;
        next.body = current.body;
        next.source = current.source;
    } else {
        next.method = current.method == "HEAD" ? "HEAD" : "GET";
    }
    for (const auto& header : original.headers) {
        if (!decision->forwardAuthorization && equalsIgnoreCase(header.name, "Authorization")) continue;
        next.headers.push_back(header);
    }
    return next;
}

Result<Response> Client::send(const Request& request) {
    const std::string operation = methodOperation(request.method);
    if (auto lib = openCurl(); !lib) return fail(operation + " " + quote(request.url) + ": " + lib.error().message);
    if (!m_handle || m_handle->curl == nullptr)
        return fail(operation + " " + quote(request.url) + ": cannot create the HTTP handle");

    const auto deadline = Clock::now() + m_settings.timeout;
    Request current = request;
    std::vector<std::string> via;
    while (true) {
        ZEM_TRY(checkHeaders(current, methodOperation(current.method)));
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0)
            return exchangeError(methodOperation(current.method) + " " + quote(current.url) + ": " +
                                     libcurl().easy_strerror(CURLE_OPERATION_TIMEDOUT),
                                 TransportFailure::timedOut, !via.empty());

        std::string location;
        auto response = transfer(current, deadline, location);
        if (!response) return response;
        via.push_back(current.url);
        if (!isRedirectStatus(response->status) || location.empty()) return response;

        auto next = redirectStep(request, current, response->status, location, via);
        if (!next) return std::unexpected(next.error());
        current = std::move(*next);
    }
}

}  // namespace zem::http
