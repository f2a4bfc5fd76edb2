/*
 * Turns a described call into an HTTP exchange. Callers build a call with the shorthands and pass
 * it to the free send function, which gives it to the current transport; at the bottom of the
 * stack the session transport picks the connection and client and runs an upload, a download or a
 * JSON request. The current transport is one process-wide pointer that scopes replace and put
 * back, so scopes must end in reverse order.
 */
#include "api/call.hpp"

#include "api/failure.hpp"
#include "api/session.hpp"
#include "http/transfer.hpp"

namespace zem::api {
namespace {

std::chrono::milliseconds timeoutOf(Timeout timeout) {
    return timeout == Timeout::mediaUpload ? kMediaCreateTimeout : kDefaultTimeout;
}

// Completes what a failed request's error knows: the call's method and path always, and the
// exchange marked as failed in itself when no reply was judged.
Error describeFailure(Error error, const Call& call, bool transportWhenUnknown) {
    // Works on a copy, because the details sit behind a shared pointer that other errors may hold
    // too.
    auto failure = error.request ? std::make_shared<RequestFailure>(*error.request) : std::make_shared<RequestFailure>();
    failure->method = call.method;
    failure->path = call.path;
    // Details that came with the error keep their own transport mark; the caller's guess counts
    // only when there were none.
    if (!error.request) failure->transport = transportWhenUnknown;
    error.request = std::move(failure);
    return error;
}

// The command's session: the configured (or the call's own) host and token, and one client
// per time-out class for every request of the command.
class SessionTransport final : public Transport {
public:
    Result<http::Response> send(const Call& call) override {
        std::optional<http::Connection> loaded;
        // A call with its own connection never loads the configuration. The loaded one is declared
        // outside this branch because conn refers to it until the exchange ends.
        if (!call.connection) {
            auto config = loadConfig();
            if (!config) return std::unexpected(std::move(config.error()));
            loaded = std::move(*config);
        }
        const http::Connection& conn = call.connection ? *call.connection : *loaded;
        rememberSecret(conn.token);
        http::Client& client = sessionClient(timeoutOf(call.timeout));
        const http::Url url = requestURL(conn, call.path, call.query);
        // An upload takes precedence when downloadTo is set as well, and the call's body and
        // extras play no part in it.
        if (call.upload) {
            auto reply = http::uploadFile(client, url, conn.token, call.method, *call.upload);
            if (!reply) return std::unexpected(describeFailure(std::move(reply.error()), call, false));
            return reply;
        }
        if (call.downloadTo) {
            const http::DownloadOptions options{call.method, call.body, call.extras, call.downloadName};
            auto written = http::downloadFile(*call.downloadTo, client, url, conn.token, options);
            if (!written) return std::unexpected(describeFailure(std::move(written.error()), call, false));
            return http::Response{};
        }
        auto reply = http::doRequestB(client, url, call.method, conn.token, call.body, call.extras);
        // A JSON request fails either on its status (details kept) or in the exchange itself.
        if (!reply) return std::unexpected(describeFailure(std::move(reply.error()), call, true));
        return reply;
    }
};

// Returns the pointer by reference so that a scope can replace it. Both statics are built on first
// use and start with the session as the current transport.
Transport*& currentTransport() {
    static SessionTransport session;
    static Transport* current = &session;
    return current;
}

}  // namespace

Call get(std::string_view path, http::Values query) {
    Call c;
    c.path = std::string(path);
    c.query = std::move(query);
    return c;
}

Call call(std::string_view method, std::string_view path, std::optional<std::string> body, http::Values query) {
    Call c;
    c.method = std::string(method);
    c.path = std::string(path);
    c.body = std::move(body);
    c.query = std::move(query);
    return c;
}

Call upload(std::string_view method, std::string_view path, std::string file, http::Values query, Timeout timeout) {
    Call c = call(method, path, std::nullopt, std::move(query));
    c.upload = std::move(file);
    c.timeout = timeout;
    return c;
}

Call download(std::string_view path, std::string target) {
    Call c = get(path);
    c.downloadTo = std::move(target);
    return c;
}

Transport& transport() { return *currentTransport(); }

TransportScope::TransportScope(std::unique_ptr<Transport> outer)
    : m_transport(std::move(outer)), m_previous(currentTransport()) {
    currentTransport() = m_transport.get();
}

// This body runs before m_transport is destroyed, so the current pointer has left the wrapper by
// the time the wrapper is freed.
TransportScope::~TransportScope() { currentTransport() = m_previous; }

// Failures are recorded here, outside the wrappers, so one that a wrapper recovers from is not
// recorded by this function.
Result<http::Response> send(const Call& call) {
    auto reply = transport().send(call);
    if (!reply) rememberFailedRequest(reply.error());
    return reply;
}

http::Response sendOrFail(const Call& call, std::string_view failPrefix) {
    return valueOrFatal(send(call), failPrefix);
}

}  // namespace zem::api
