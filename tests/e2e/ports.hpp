#pragma once
// Ports for cases that need a host nobody answers on.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zem::e2e {

// Returns a port of 127.0.0.1 that nothing listens on.
inline int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace zem::e2e
