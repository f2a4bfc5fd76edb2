#pragma once
// A local HTTP server for the client tests: answers every request through one handler
// and records what arrived.

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.hpp"

namespace zem::http::testing {

// One request as the stub saw it.
struct Recorded {
    std::string method;
    std::string target;  // as sent: origin form, or absolute form through a proxy
    std::string body;
    httplib::Headers headers;
    httplib::MultipartFormDataMap files;
    int remotePort = -1;

    std::optional<std::string> header(const std::string& name) const {
        auto found = headers.find(name);
        if (found == headers.end()) return std::nullopt;
        return found->second;
    }
};

class StubServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit StubServer(Handler handler) : m_handler(std::move(handler)) {
        // Routes rather than a pre-routing handler, so that bodies are read before the
        // handler runs (multipart forms arrive parsed, in `files`).
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(Recorded{req.method, req.target, req.body, req.headers, req.files, req.remote_port});
            }
            m_handler(req, res);
        };
        auto server = std::make_unique<httplib::Server>();
        const std::string any = ".*";
        server->Get(any, answer);
        server->Post(any, answer);
        server->Put(any, answer);
        server->Patch(any, answer);
        server->Delete(any, answer);
        m_loop = std::make_unique<test_support::LoopbackServer>(std::move(server));
    }

    StubServer(const StubServer&) = delete;
    StubServer& operator=(const StubServer&) = delete;

    int port() const { return m_loop->port(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port()); }

    std::vector<Recorded> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    Handler m_handler;
    mutable std::mutex m_mutex;
    std::vector<Recorded> m_requests;
    // Last, so that it stops before the handler and the record go.
    std::unique_ptr<test_support::LoopbackServer> m_loop;
};

// Answers one request with a fixed reply and keeps its raw bytes, for checks on the exact
// wire form that a parsing server would hide.
class RawCapture {
public:
    explicit RawCapture(std::string reply) : m_reply(std::move(reply)) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_fd, 4);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serveOne(); });
    }
    ~RawCapture() {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        if (m_thread.joinable()) m_thread.join();
    }
    RawCapture(const RawCapture&) = delete;
    RawCapture& operator=(const RawCapture&) = delete;

    int port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // Returns the request head (request line and headers) once the request is complete.
    std::string head() {
        if (m_thread.joinable()) m_thread.join();
        return m_head;
    }
    std::string body() {
        if (m_thread.joinable()) m_thread.join();
        return m_body;
    }

private:
    void serveOne() {
        int conn = ::accept(m_fd, nullptr, nullptr);
        if (conn < 0) return;
        std::string data;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        std::size_t length = 0;
        while (true) {
            if (headEnd == std::string::npos) {
                headEnd = data.find("\r\n\r\n");
                if (headEnd != std::string::npos) {
                    m_head = data.substr(0, headEnd + 2);
                    auto at = toLowerCopy(m_head).find("\r\ncontent-length:");
                    if (at != std::string::npos) length = std::stoul(m_head.substr(at + 17));
                }
            }
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) break;
            ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        if (headEnd != std::string::npos) m_body = data.substr(headEnd + 4);
        ::send(conn, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
        ::close(conn);
    }

    static std::string toLowerCopy(std::string text) {
        for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    std::string m_reply;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::string m_head;
    std::string m_body;
};

// A port that accepts connections into its backlog but never answers.
class SilentPort {
public:
    SilentPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_fd, 16);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~SilentPort() { ::close(m_fd); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Returns a loopback port nobody listens on.
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Sets (or unsets, with nullopt) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
        if (const char* old = std::getenv(m_name.c_str())) m_old = old;
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Clears every proxy variable, so tests see only the proxy they set themselves.
struct NoProxyEnv {
    ScopedEnv a{"HTTP_PROXY", std::nullopt};
    ScopedEnv b{"http_proxy", std::nullopt};
    ScopedEnv c{"HTTPS_PROXY", std::nullopt};
    ScopedEnv d{"https_proxy", std::nullopt};
    ScopedEnv e{"NO_PROXY", std::nullopt};
    ScopedEnv f{"no_proxy", std::nullopt};
    ScopedEnv g{"DEBUG", std::nullopt};
};

}  // namespace zem::http::testing
