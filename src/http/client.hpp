#pragma once
// The HTTP client: one libcurl handle per client, reused for every request of a command.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace zem::http {

// Holds one header of a request.
struct Header {
    std::string name;
    std::string value;
};

// Hands a request body to the transport piece by piece as it is sent, so a large body is
// never held whole. It is read again from the start when a redirect repeats the request.
class BodySource {
public:
    virtual ~BodySource() = default;
    // The body's length in bytes, sent as its Content-Length.
    virtual std::uint64_t size() const = 0;
    // Copies up to `capacity` bytes of the body from `offset` into `buffer` and returns how
    // many (0 only at the end); an error stops the request and is what `send` returns.
    virtual Result<std::size_t> read(std::uint64_t offset, char* buffer, std::size_t capacity) = 0;
};

// Takes the body of a final response as it arrives instead of `Response::body`.
class BodySink {
public:
    virtual ~BodySink() = default;
    // Tells whether the body of a final response with `status` goes to this sink; a body
    // it refuses is collected in `Response::body` as usual.
    virtual bool accepts(long status) const = 0;
    // Takes the next piece of the body (decompressed); an error stops the transfer and is
    // what `send` returns.
    virtual Result<void> write(std::string_view data) = 0;
};

// Told, while a request is under way, how many body bytes went out and came in so far and
// how many are expected (0: not known), as counted on the wire.
using ProgressHook = std::function<void(std::uint64_t sent, std::uint64_t sendTotal, std::uint64_t received,
                                        std::uint64_t receiveTotal)>;

// Describes one request; the client adds nothing but what the transport needs.
struct Request {
    std::string method;
    std::string url;
    std::vector<Header> headers;
    std::optional<std::string> body;
    BodySource* source = nullptr;  // set: the body is read from here, `body` is unused
    BodySink* sink = nullptr;      // set: offered the final response's body
    ProgressHook onProgress;       // set: called as the transfer moves on
};

// The most a compressed reply held in memory may inflate to; past it the reply is refused.
inline constexpr std::uint64_t kMaxInflatedBody = std::uint64_t{256} << 20;

// Holds a received response. `url` is the address that answered (the last hop of a
// redirect chain); the body is read to its end, into `body` unless the request's sink took it.
struct Response {
    long status = 0;
    std::string url;
    std::string body;
    bool sunk = false;  // the body went to the request's sink
    std::string contentType;  // the final response's Content-Type, "" when it named none
    std::string retryAfter;  // the Retry-After header of the final response, when given
};

enum class Insecure { no, yes };
enum class RequestLog { off, on };

// Receives the instance host ("https://acme.<domain>.io") that the redirect rule derived,
// before the redirect is followed; an error refuses the redirect with its text.
using HostRewriteHook = std::function<Result<void>(const std::string& newHost)>;

// Fixes how a client talks to the server for its whole life.
struct ClientSettings {
    std::chrono::milliseconds timeout{60'000};
    Insecure insecure = Insecure::no;
    RequestLog log = RequestLog::off;
    HostRewriteHook onHostRewrite;  // empty: the rewrite is only used for this exchange
};

// Sends requests and follows redirects under the redirect rule; move-only.
class Client {
public:
    explicit Client(ClientSettings settings);
    ~Client();
    Client(Client&& other) noexcept;
    Client& operator=(Client&& other) noexcept;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Sends `request` and follows redirects; the time-out bounds the whole exchange, also
    // while a compressed body inflates. A transport failure reads `<Method> "<url>": <reason>`;
    // an error of the request's source or sink is returned as they worded it.
    Result<Response> send(const Request& request);

    const ClientSettings& settings() const { return m_settings; }

private:
    struct Handle;
    // Makes one hop of an exchange: `request` sent as it is, nothing followed.
    Result<Response> transfer(const Request& request, std::chrono::steady_clock::time_point deadline,
                              std::string& location);
    // Returns the request that follows a redirect answer, or the refusal.
    Result<Request> redirectStep(const Request& original, const Request& current, long status,
                                 const std::string& location, const std::vector<std::string>& via);

    ClientSettings m_settings;
    std::unique_ptr<Handle> m_handle;
};

// Reads an HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT" and the older forms) as libcurl
// reads the dates it is sent; nullopt when `text` is none or libcurl cannot be loaded.
std::optional<std::time_t> parseHttpDate(const std::string& text);

}  // namespace zem::http
