#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "loopback_listener.h"

namespace testsupport {

namespace {

// Winsock is started once for the test program and left running.
void StartWinsock() {
    // The function-local static runs WSAStartup only on the first call, and its initialisation is
    // thread-safe; later calls reuse the stored result, so after a failed start every call throws
    // without trying again.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("WSAStartup failed");
}

}  // namespace

LoopbackListener::LoopbackListener() {
    StartWinsock();
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s, 4) != 0 || ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (s != INVALID_SOCKET) ::closesocket(s);
        throw std::runtime_error("cannot listen on loopback");
    }
    socket_ = static_cast<std::intptr_t>(s);
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() { ::closesocket(static_cast<SOCKET>(socket_)); }

std::intptr_t LoopbackListener::Accept(std::chrono::milliseconds wait) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(static_cast<SOCKET>(socket_), &ready);
    // Splits the milliseconds into seconds and microseconds: 1500 ms gives {1, 500000}.
    timeval limit{static_cast<long>(wait.count() / 1000), static_cast<long>(wait.count() % 1000 * 1000)};
    // Winsock ignores select's first argument, so 0 is passed. A timeout (0) or SOCKET_ERROR
    // returns -1 without accepting.
    if (::select(0, &ready, nullptr, nullptr, &limit) <= 0) return -1;
    const SOCKET connection = ::accept(static_cast<SOCKET>(socket_), nullptr, nullptr);
    // INVALID_SOCKET is mapped to -1, so both platforms report a failed accept the same way.
    return connection == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(connection);
}

void LoopbackListener::CloseConnection(std::intptr_t connection) {
    // This compares with -1 rather than testing the sign, because SOCKET is an unsigned type.
    if (connection != -1) ::closesocket(static_cast<SOCKET>(connection));
}

}  // namespace testsupport
