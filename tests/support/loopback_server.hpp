#pragma once
// An HTTP server on a free loopback port, listening on a thread of its own from construction
// until it is stopped; the stub servers of the unit and end-to-end tests are built on it.

#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace zem::test_support {

class LoopbackServer {
public:
    // Binds `server` (its routes set) to 127.0.0.1 and waits until it listens; throws when it
    // cannot bind or does not listen within 10 s.
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    // Stops listening and waits for the thread; later calls do nothing.
    void stop();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};

}  // namespace zem::test_support
