#pragma once
// A CONNECT proxy on raw sockets (127.0.0.1) for the HTTPS proxy tests: it records the head of
// every request it gets and every byte a client sends it, and tunnels each CONNECT to
// 127.0.0.1 at the port the request names, whatever the host (so made-up names reach the
// local servers), or refuses it with a chosen status.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zem::e2e {

class TunnelProxy {
public:
    // `refuseStatus` 0 tunnels every CONNECT; any other answers each with that status.
    explicit TunnelProxy(int refuseStatus = 0);
    ~TunnelProxy();
    TunnelProxy(const TunnelProxy&) = delete;
    TunnelProxy& operator=(const TunnelProxy&) = delete;

    // Returns "http://127.0.0.1:<port>".
    std::string url() const;
    // Returns the request heads (request line and headers) received so far.
    std::vector<std::string> heads() const;
    // Returns every byte clients sent: heads and tunnelled data.
    std::string received() const;

private:
    void serve();
    void handle(int client);
    void relay(int client, int upstream);
    void note(std::string_view bytes);

    int m_refuseStatus;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_heads;
    std::string m_received;
    std::vector<std::thread> m_connections;  // guarded by m_mutex
    std::thread m_thread;
};

}  // namespace zem::e2e
