/*
 * Listens on a loopback port the system picks and hands accepted connections to a test. The
 * constructor binds, listens and reads back the port, closing the socket if any step fails. Accept
 * waits with poll before accepting, and CloseConnection closes whatever Accept returned.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "loopback_listener.h"

namespace testsupport {

LoopbackListener::LoopbackListener() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is still 0 from the value-initialisation, so bind lets the kernel pick a free port,
    // and getsockname then writes the chosen port back into address.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    socket_ = fd;
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() { ::close(static_cast<int>(socket_)); }

std::intptr_t LoopbackListener::Accept(std::chrono::milliseconds wait) {
    pollfd ready{static_cast<int>(socket_), POLLIN, 0};
    // A timeout (0) or an error (-1) from poll returns -1, so accept4 is reached only once the
    // listener is reported readable.
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return -1;
    return ::accept4(static_cast<int>(socket_), nullptr, nullptr, SOCK_CLOEXEC);
}

void LoopbackListener::CloseConnection(std::intptr_t connection) {
    // Negative values, such as the -1 Accept returns on timeout, are ignored.
    if (connection >= 0) ::close(static_cast<int>(connection));
}

}  // namespace testsupport
