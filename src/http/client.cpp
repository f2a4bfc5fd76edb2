#include "http/client.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>

#include "config/store.hpp"
#include "http/proxy.hpp"
#include "http/redirect.hpp"
#include "http/request_log.hpp"
#include "http/text.hpp"
#include "http/url.hpp"
#include "util/strings.hpp"

namespace zem::http {

struct Client::Handle {
    CURL* curl = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (curl != nullptr) curl_easy_cleanup(curl);
    }
};

namespace {

using Clock = std::chrono::steady_clock;

void initCurlOnce() {
    static const CURLcode kInit = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)kInit;
}

// Names the request in transport errors: "Get", "Post", "Delete".
std::string methodOperation(std::string_view method) {
    std::string op = toLower(method);
    if (!op.empty()) op[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(op[0])));
    return op;
}

bool validHeaderValue(std::string_view value) {
    for (unsigned char c : value) {
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    }
    return true;
}

bool validHeaderName(std::string_view name) {
    if (name.empty()) return false;
    static constexpr std::string_view kTokenMarks = "!#$%&'*+-.^_`|~";
    for (unsigned char c : name) {
        if (!std::isalnum(c) && kTokenMarks.find(static_cast<char>(c)) == std::string_view::npos) return false;
    }
    return true;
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
    std::string url;
    RequestLog log = RequestLog::off;
    Clock::time_point start;
    long headerStatus = 0;
    std::string location;
    std::string body;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    static_cast<Hop*>(user)->body.append(data, size * count);
    return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        hop.location.clear();
        auto space = line.find(' ');
        auto code = space == std::string_view::npos ? std::nullopt : parseDecimal(line.substr(space + 1, 3));
        hop.headerStatus = code ? static_cast<long>(*code) : 0;
    } else if (line.empty()) {
        if (hop.headerStatus >= 200 && hop.log == RequestLog::on)
            logResponse(hop.headerStatus, hop.url, Clock::now() - hop.start);
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        if (equalsIgnoreCase(trim(line.substr(0, colon)), "location"))
            hop.location = std::string(trim(line.substr(colon + 1)));
    }
    return size * count;
}

template <class T>
void setOption(CURL* curl, CURLoption option, T value) {
    curl_easy_setopt(curl, option, value);
}

}  // namespace

Client::Client(ClientSettings settings) : m_settings(settings), m_handle(std::make_unique<Handle>()) {
    initCurlOnce();
    m_handle->curl = curl_easy_init();
}

Client::~Client() = default;
Client::Client(Client&& other) noexcept = default;
Client& Client::operator=(Client&& other) noexcept = default;

Result<Response> Client::send(const Request& request) {
    const std::string operation = methodOperation(request.method);
    auto transportError = [&operation](const std::string& url, const std::string& reason) {
        return fail(operation + " " + quote(url) + ": " + reason);
    };
    if (!m_handle || m_handle->curl == nullptr)
        return transportError(request.url, "cannot create the HTTP handle");

    const auto deadline = Clock::now() + m_settings.timeout;
    Request current = request;
    std::vector<std::string> via;
    while (true) {
        for (const auto& header : current.headers) {
            if (!validHeaderName(header.name))
                return transportError(current.url, "net/http: invalid header field name " + quote(header.name));
            if (!validHeaderValue(header.value))
                return transportError(current.url,
                                      "net/http: invalid header field value for " + quote(header.name));
        }
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0) return transportError(current.url, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));

        CURL* curl = m_handle->curl;
        curl_easy_reset(curl);
        m_handle->errorBuffer[0] = '\0';
        const std::string proxy = proxyFor(schemeOf(current.url), hostPortOf(current.url), proxyEnvironment());

        setOption(curl, CURLOPT_ERRORBUFFER, m_handle->errorBuffer);
        setOption(curl, CURLOPT_URL, current.url.c_str());
        setOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        setOption(curl, CURLOPT_PATH_AS_IS, 1L);
        setOption(curl, CURLOPT_NOSIGNAL, 1L);
        setOption(curl, CURLOPT_FOLLOWLOCATION, 0L);
        setOption(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
        setOption(curl, CURLOPT_PROXY, proxy.c_str());
        setOption(curl, CURLOPT_NOPROXY, "");
        setOption(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        setOption(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
        if (m_settings.insecure == Insecure::yes) {
            setOption(curl, CURLOPT_SSL_VERIFYPEER, 0L);
            setOption(curl, CURLOPT_SSL_VERIFYHOST, 0L);
            setOption(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 0L);
            setOption(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 0L);
        }

        const bool sendsBody = current.body.has_value() || current.method == "POST" || current.method == "PUT" ||
                               current.method == "PATCH";
        static const std::string kNoBody;
        const std::string& body = current.body ? *current.body : kNoBody;
        if (current.method == "HEAD") {
            setOption(curl, CURLOPT_NOBODY, 1L);
        } else if (sendsBody) {
            setOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            setOption(curl, CURLOPT_POSTFIELDS, body.c_str());
            if (current.method != "POST") setOption(curl, CURLOPT_CUSTOMREQUEST, current.method.c_str());
        } else if (current.method == "GET") {
            setOption(curl, CURLOPT_HTTPGET, 1L);
        } else {
            setOption(curl, CURLOPT_CUSTOMREQUEST, current.method.c_str());
        }

        curl_slist* headerList = nullptr;
        bool hasContentType = false;
        for (const auto& header : current.headers) {
            hasContentType = hasContentType || equalsIgnoreCase(header.name, "Content-Type");
            std::string line = header.name + (header.value.empty() ? ";" : ": " + header.value);
            headerList = curl_slist_append(headerList, line.c_str());
        }
        // Keeps libcurl's own defaults off the wire: no Accept, no 100-continue, no form type.
        headerList = curl_slist_append(headerList, "Accept:");
        headerList = curl_slist_append(headerList, "Expect:");
        if (sendsBody && !hasContentType) headerList = curl_slist_append(headerList, "Content-Type:");
        setOption(curl, CURLOPT_HTTPHEADER, headerList);

        Hop hop;
        hop.url = current.url;
        hop.log = m_settings.log;
        setOption(curl, CURLOPT_WRITEFUNCTION, &onBody);
        setOption(curl, CURLOPT_WRITEDATA, static_cast<void*>(&hop));
        setOption(curl, CURLOPT_HEADERFUNCTION, &onHeader);
        setOption(curl, CURLOPT_HEADERDATA, static_cast<void*>(&hop));

        if (m_settings.log == RequestLog::on) logRequest(current.method, current.url);
        hop.start = Clock::now();
        CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        setOption(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_slist_free_all(headerList);
        if (code != CURLE_OK) {
            std::string reason = m_handle->errorBuffer[0] != '\0' ? m_handle->errorBuffer : curl_easy_strerror(code);
            return transportError(current.url, reason);
        }

        via.push_back(current.url);
        if (!isRedirectStatus(status) || hop.location.empty())
            return Response{status, current.url, std::move(hop.body)};

        auto target = resolveReference(current.url, hop.location);
        if (!target) return transportError(current.url, target.error().message);
        Request next;
        next.url = *target;
        if (status == 307 || status == 308) {
            next.method = current.method;
            next.body = current.body;
        } else {
            next.method = current.method == "HEAD" ? "HEAD" : "GET";
        }
        auto forwardToken = checkRedir(next.url, via);
        if (!forwardToken) return transportError(current.url, forwardToken.error().message);
        for (const auto& header : request.headers) {
            if (!*forwardToken && equalsIgnoreCase(header.name, "Authorization")) continue;
            next.headers.push_back(header);
        }
        current = std::move(next);
    }
}

Client createClient() { return createClientWithCustomTimeout(std::chrono::seconds(60)); }

Client createClientWithCustomTimeout(std::chrono::milliseconds timeout) {
    ClientSettings settings;
    settings.timeout = timeout;
    const char* debug = std::getenv("DEBUG");
    if (debug != nullptr && std::string_view(debug) == "true") settings.log = RequestLog::on;
    if (config::store().getBool("insecure")) {
        settings.insecure = Insecure::yes;
        settings.log = RequestLog::off;
    }
    return Client(settings);
}

}  // namespace zem::http
