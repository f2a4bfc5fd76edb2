#pragma once
// The HTTP client: one libcurl handle per client, reused for every request of a command.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace zem::http {

// Holds one header of a request.
struct Header {
    std::string name;
    std::string value;
};

// Describes one request; the client adds nothing but what the transport needs.
struct Request {
    std::string method;
    std::string url;
    std::vector<Header> headers;
    std::optional<std::string> body;
};

// Holds a received response. `url` is the address that answered (the last hop of a
// redirect chain); the body is read to its end.
struct Response {
    long status = 0;
    std::string url;
    std::string body;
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

    // Sends `request` and follows redirects; the time-out bounds the whole exchange.
    // A transport failure reads `<Method> "<url>": <reason>`.
    Result<Response> send(const Request& request);

    const ClientSettings& settings() const { return m_settings; }

private:
    struct Handle;
    // Makes one hop of an exchange: `request` sent as it is, nothing followed.
    Result<Response> transfer(const Request& request, std::chrono::milliseconds remaining, std::string& location);
    // Returns the request that follows a redirect answer, or the refusal.
    Result<Request> redirectStep(const Request& original, const Request& current, long status,
                                 const std::string& location, const std::vector<std::string>& via);

    ClientSettings m_settings;
    std::unique_ptr<Handle> m_handle;
};

}  // namespace zem::http
