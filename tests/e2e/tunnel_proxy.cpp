/*
 * Listens on a free loopback port and gives each accepted client a thread that reads its request
 * head, answers it and, for an accepted CONNECT, copies bytes both ways until one side ends.
 * serve() accepts, handle() takes one client from head to reply, and relay() carries the tunnel.
 * The threads share the recorded heads and bytes under m_mutex, and m_stop, which their loops test
 * between polls of 50 ms so that the destructor can join them.
 */
#include "tunnel_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "fault_server.hpp"

namespace zem::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Returns a connected descriptor that the caller must close, or -1 with nothing left open.
int connectLocal(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TunnelProxy::TunnelProxy(int refuseStatus) : m_refuseStatus(refuseStatus) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0) throw std::runtime_error("tunnel proxy: socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0, left by the zero-initialised address, asks the system for a free port; getsockname
    // then writes the chosen one back into `addr`.
    socklen_t len = sizeof addr;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(m_listener);
        throw std::runtime_error("tunnel proxy: cannot listen on 127.0.0.1");
    }
    m_port = ntohs(addr.sin_port);
    // Started last, once the listener and port are set, since serve() uses the listener at once.
    m_thread = std::thread([this] { serve(); });
}

TunnelProxy::~TunnelProxy() {
    m_stop = true;
    // The accepting thread is joined first, so no connection can be added once the list is taken
    // below.
    m_thread.join();
    ::close(m_listener);
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        // The list is moved out and joined without the lock: a connection thread may still need
        // m_mutex in note() before it can finish.
        connections.swap(m_connections);
    }
    for (auto& t : connections) t.join();
}

std::string TunnelProxy::url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::vector<std::string> TunnelProxy::heads() const {
    std::lock_guard lock(m_mutex);
    return m_heads;
}

std::string TunnelProxy::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

// Takes m_mutex itself, so it must not be called with the lock held.
void TunnelProxy::note(std::string_view bytes) {
    std::lock_guard lock(m_mutex);
    m_received.append(bytes);
}

void TunnelProxy::serve() {
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the loop condition, which is where m_stop
        // is seen.
        if (::poll(&p, 1, 50) <= 0) continue;
        int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0) continue;
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, client] {
            handle(client);
            ::close(client);
        });
    }
}

// Serves one client; the calling thread closes `client` afterwards, so the early returns here need
// no cleanup of it.
void TunnelProxy::handle(int client) {
    // The head, read within 5 s.
    std::string buffer;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    std::size_t end = std::string::npos;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (m_stop || Clock::now() > deadline) return;
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char chunk[4096];
        ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        if (n <= 0) {
            // The client closed or failed before its head was complete: the bytes count as
            // received, but no head is recorded.
            note(buffer);
            return;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    // One read may bring bytes past the blank line. They are noted here with the head and later
    // sent upstream from `buffer`, so relay() notes just what arrives after them.
    note(buffer);
    const std::string head = buffer.substr(0, end + 4);
    buffer.erase(0, end + 4);
    {
        std::lock_guard lock(m_mutex);
        m_heads.push_back(head);
    }

    const auto firstSpace = head.find(' ');
    const auto secondSpace = head.find(' ', firstSpace + 1);
    const std::string method = head.substr(0, firstSpace);
    const std::string authority = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    if (method != "CONNECT") {
        sendAll(client, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    if (m_refuseStatus != 0) {
        sendAll(client, "HTTP/1.1 " + std::to_string(m_refuseStatus) +
                            " Refused\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    const auto colon = authority.rfind(':');
    // The port follows the last colon: "shop.test:8443" gives 8443. Without a colon, or with text
    // that is no number, it is 0 and the client gets a 502.
    const int port = colon == std::string::npos ? 0 : std::atoi(authority.c_str() + colon + 1);
    const int upstream = port > 0 ? connectLocal(port) : -1;
    if (upstream < 0) {
        sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    // The 200 must go out before tunnelled data, and bytes that came along with the head must
    // reach the upstream before relay() adds newer ones.
    if (sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n") && sendAll(upstream, buffer))
        relay(client, upstream);
    ::close(upstream);
}

void TunnelProxy::relay(int client, int upstream) {
    while (!m_stop) {
        pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
        if (::poll(fds, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // Hang-ups and errors are read too: recv then returns 0 or less once the remaining
            // data is drained, which ends the tunnel.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[16384];
            ssize_t n = ::recv(fds[i].fd, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            const std::string_view bytes(chunk, static_cast<std::size_t>(n));
            // Index 0 is the client, so the upstream's replies are not recorded; `1 - i` below
            // picks the opposite side.
            if (i == 0) note(bytes);
            if (!sendAll(fds[1 - i].fd, bytes)) return;
        }
    }
}

}  // namespace zem::e2e
