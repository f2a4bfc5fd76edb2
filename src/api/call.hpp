#pragma once
// The one way a command talks to Tarvello: a request described as a `Call`, sent through the
// command's `Transport`. The default transport is the command's session (one client per
// time-out class, shared by every request of the command); wrappers stack on top of it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/client.hpp"
#include "http/request.hpp"
#include "http/transfer.hpp"
#include "http/url.hpp"
#include "util/error.hpp"

namespace zem::api {

// How long one exchange may take: the ordinary 60 seconds, or the 600 of media uploads.
enum class Timeout { standard, mediaUpload };

// One request as zem writes it. Without `upload` or `downloadTo` it is a JSON request (its
// body, if any, sent as application/json).
struct Call {
    std::string method = "GET";
    std::string path;  // relative to the host, as written ("api/unit/7", "/api/unit/7")
    http::Values query;
    std::optional<std::string> body;        // JSON text
    std::optional<std::string> upload;      // local file sent as the one-file multipart form
    std::optional<std::string> downloadTo;  // local file the reply's bytes are written to
    http::TargetName downloadName = http::TargetName::sniffed;
    // Headers beyond the fixed ones (each replaces a fixed one of its name), and which
    // statuses count as success.
    http::RequestExtras extras;
    Timeout timeout = Timeout::standard;
    // Host and token to use instead of the configured ones (login and ping, before or
    // without a configuration).
    std::optional<http::Connection> connection;
};

// Shorthands for the usual calls.
Call get(std::string_view path, http::Values query = {});
Call call(std::string_view method, std::string_view path, std::optional<std::string> body = std::nullopt,
          http::Values query = {});
// Sends the local file at `file` as the one-file multipart form with `method` (POST or PUT).
Call upload(std::string_view method, std::string_view path, std::string file, http::Values query = {},
            Timeout timeout = Timeout::standard);
// GETs `path` into the local file `target` (see `http::downloadFile` for the name it gets).
Call download(std::string_view path, std::string target);

// Sends calls. The reply of a download holds no body (the bytes went to the file). A failure's
// text is the one the user is shown; `Error::request` tells what is known about it.
class Transport {
public:
    virtual ~Transport() = default;
    virtual Result<http::Response> send(const Call& call) = 0;
};

// A transport that hands every call to `inner` unchanged; wrappers derive from it and
// override `send` (retries, dry-run recording, tracing).
class TransportWrapper : public Transport {
public:
    explicit TransportWrapper(Transport& inner) : m_inner(inner) {}
    Result<http::Response> send(const Call& call) override { return m_inner.send(call); }

protected:
    Transport& inner() { return m_inner; }

private:
    Transport& m_inner;
};

// Returns the command's transport: the innermost is the session, then every wrapper installed,
// the last one outermost.
Transport& transport();

// Installs `outer` as the command's transport until the scope ends; `outer` usually wraps the
// transport that was current before (`api::transport()`). Scopes end in reverse order.
class TransportScope {
public:
    explicit TransportScope(std::unique_ptr<Transport> outer);
    ~TransportScope();
    TransportScope(const TransportScope&) = delete;
    TransportScope& operator=(const TransportScope&) = delete;

private:
    std::unique_ptr<Transport> m_transport;
    Transport* m_previous;
};

// Sends `call` through the command's transport.
Result<http::Response> send(const Call& call);

// Sends `call`; on failure ends the command with `failPrefix` followed by the error text.
http::Response sendOrFail(const Call& call, std::string_view failPrefix = {});

}  // namespace zem::api
