#pragma once
// Checks of the one-file multipart uploads that the global media and part commands send.
// The stub server decodes multipart bodies into form fields and keeps no raw body, so the
// upload tests use a small server of their own that records every request byte for byte.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness.hpp"

namespace zem::e2e {

// One request as it arrived on the wire.
struct RawRequest {
    std::string method;
    std::string path;
    std::string query;
    std::string head;  // request line and headers
    std::string body;

    // Returns the value of header `name` (case-insensitive), or "" when absent.
    std::string header(std::string_view name) const {
        std::size_t start = head.find("\r\n");
        while (start != std::string::npos) {
            start += 2;
            const std::size_t end = head.find("\r\n", start);
            const std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const std::size_t colon = line.find(':');
            if (colon == name.size() && std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                std::size_t value = colon + 1;
                while (value < line.size() && line[value] == ' ') ++value;
                return line.substr(value);
            }
            start = end;
        }
        return {};
    }
    std::string line() const { return method + " " + path + (query.empty() ? "" : "?" + query); }
};

struct RawReply {
    int status = 200;
    std::string body;
};

// Answers the requests in order with `replies` (one connection each) and records them raw.
class CaptureServer {
public:
    explicit CaptureServer(std::vector<RawReply> replies) : m_replies(std::move(replies)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t size = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
            ADD_FAILURE() << "capture server cannot listen";
        }
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~CaptureServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<RawRequest> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Points the sandbox's configuration at this server.
    void configure(const Sandbox& box) const { box.writeFile(".zem.yaml", "host: " + url() + "\ntoken: secret\n"); }

private:
    void serve() {
        while (!m_stop) {
            pollfd ready{m_listen, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            handle(fd);
            ::close(fd);
        }
    }

    static bool readSome(int fd, std::string& data) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0) return false;
        char buffer[16384];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    void handle(int fd) {
        std::string data;
        std::size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
            if (!readSome(fd, data)) return;
        RawRequest rec;
        rec.head = data.substr(0, headEnd);
        const std::string length = rec.header("Content-Length");
        const std::size_t bodySize = length.empty() ? 0 : std::stoul(length);
        while (data.size() < headEnd + 4 + bodySize)
            if (!readSome(fd, data)) return;
        rec.body = data.substr(headEnd + 4, bodySize);
        const std::size_t space1 = rec.head.find(' ');
        const std::size_t space2 = rec.head.find(' ', space1 + 1);
        rec.method = rec.head.substr(0, space1);
        const std::string target = rec.head.substr(space1 + 1, space2 - space1 - 1);
        const std::size_t q = target.find('?');
        rec.path = target.substr(0, q);
        rec.query = q == std::string::npos ? "" : target.substr(q + 1);

        RawReply reply{599, "no reply scripted"};
        {
            std::lock_guard lock(m_mutex);
            if (m_requests.size() < m_replies.size()) reply = m_replies[m_requests.size()];
            m_requests.push_back(rec);
        }
        const std::string out = "HTTP/1.1 " + std::to_string(reply.status) +
                                " Scripted\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
        for (std::size_t sent = 0; sent < out.size();) {
            const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    std::vector<RawReply> m_replies;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<RawRequest> m_requests;
};

// Checks that `got` is an upload by `method` to `path` with `query`, carrying the fixed
// headers and exactly one part "file" named `escapedPath` (as the form writes the typed
// path) with `content`, under the boundary its content type announces.
inline void expectUpload(const RawRequest& got, const std::string& method, const std::string& path,
                         const std::string& query, const std::string& escapedPath, const std::string& content) {
    SCOPED_TRACE(got.line());
    EXPECT_EQ(got.method, method);
    EXPECT_EQ(got.path, path);
    EXPECT_EQ(got.query, query);
    EXPECT_EQ(got.header("Authorization"), "Bearer secret");
    EXPECT_EQ(got.header("User-Agent"), "zem/0.43.0");
    const std::string type = got.header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_TRUE(type.starts_with(prefix)) << type;
    const std::string boundary = type.substr(prefix.size());
    ASSERT_FALSE(boundary.empty());
    EXPECT_EQ(got.body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                            escapedPath + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" +
                            boundary + "--\r\n");
}

}  // namespace zem::e2e
