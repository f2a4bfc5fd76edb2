/*
 * Binds an httplib server to a free loopback port, runs it on a thread and returns from the
 * constructor once it reports running; stop() ends it.
 */
#include "loopback_server.hpp"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

namespace zem::test_support {

LoopbackServer::LoopbackServer(std::unique_ptr<httplib::Server> server) : m_server(std::move(server)) {
    // Bound before the thread starts, so a failure can throw with nothing to join.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("test server: cannot bind to 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The destructor does not run when a constructor throws, and destroying a joinable
            // thread would terminate the process.
            stop();
            throw std::runtime_error("test server: not listening after 10 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::stop() {
    m_server->stop();
    // After the first join this is false, so the destructor may follow an explicit stop().
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace zem::test_support
