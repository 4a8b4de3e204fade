/*
 * Implements TcpSocket with non-blocking POSIX sockets: Connect resolves the host, tries each
 * address through TryConnect, and keeps the first that connects, with Nagle off and keep-alive on.
 * SendAll and Receive call the system until it would block, then wait through WaitFor, which polls
 * in slices so the cancel check stored at Connect is asked during every later wait. Failures are
 * reported through Failed or Cancelled, which fill the caller's NetError and return false.
 */
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/tcp_socket.h"

namespace velora::platform {
namespace {

bool Failed(NetError* error, int code, bool timed_out = false) {
    error->code = code;
    error->text = std::strerror(code);
    error->timed_out = timed_out;
    // A wait that times out also carries ETIMEDOUT but is not counted as broken; only a failure
    // the system reports is.
    error->broken = !timed_out && (code == ECONNRESET || code == EPIPE || code == ETIMEDOUT);
    return false;
}

void EnableKeepAlive(int fd) {
    // 30 s idle, then 3 probes 10 s apart: a peer that stops answering is dropped after about 60
    // s.
    const int on = 1, idle_seconds = 30, interval_seconds = 10, probes = 3;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle_seconds, sizeof idle_seconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval_seconds, sizeof interval_seconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

// However long the wait, the cancel check runs at least this often.
constexpr std::chrono::milliseconds kCancelSlice{200};

bool Cancelled(NetError* error) {
    *error = NetError{0, "cancelled", false, true};
    return false;
}

// Waits for the socket to be ready (a time-out of zero or less waits for
// ever); false with `error` set when the time-out passed, the wait failed or
// the cancel check said so (when a signal interrupts the wait, and every slice).
bool WaitFor(int fd, short events, std::chrono::milliseconds timeout, const CancelCheck& cancel,
             NetError* error) {
    using Clock = std::chrono::steady_clock;
    const bool forever = timeout.count() <= 0;
    const Clock::time_point deadline = Clock::now() + timeout;
    pollfd p{fd, events, 0};
    while (true) {
        if (cancel && cancel()) return Cancelled(error);
        std::int64_t wait_ms = -1;
        if (!forever) {
            // Rounding up keeps a remainder under a millisecond from becoming a zero poll that
            // spins; once the deadline has passed, a time-out is reported.
            wait_ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (wait_ms <= 0) return Failed(error, ETIMEDOUT, true);
            wait_ms = std::min<std::int64_t>(wait_ms, 0x7FFFFFFF);
        }
        // With a cancel check no poll exceeds 200 ms: a 1000 ms time-out becomes about five polls,
        // and for ever becomes endless 200 ms polls.
        if (cancel) wait_ms = wait_ms < 0 ? kCancelSlice.count() : std::min(wait_ms, kCancelSlice.count());
        const int rc = ::poll(&p, 1, static_cast<int>(wait_ms));
        if (rc > 0) return true;
        // A poll returning 0, and EINTR, both loop: the next pass asks the cancel check and the
        // deadline again.
        if (rc < 0 && errno != EINTR) return Failed(error, errno);
    }
}

// One non-blocking connect attempt.
bool TryConnect(int fd, const addrinfo& address, std::chrono::milliseconds timeout, const CancelCheck& cancel,
                NetError* error) {
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return true;
    // A non-blocking connect normally reports EINPROGRESS; writability then means it finished,
    // well or not, and SO_ERROR tells which.
    if (errno != EINPROGRESS) return Failed(error, errno);
    if (!WaitFor(fd, POLLOUT, timeout, cancel, error)) return false;
    int code = 0;
    socklen_t length = sizeof code;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0) return Failed(error, errno);
    return code == 0 || Failed(error, code);
}

}  // namespace

std::unique_ptr<TcpSocket> TcpSocket::Connect(const std::string& host, std::uint16_t port,
                                              std::chrono::milliseconds connect_timeout, CancelCheck cancel,
                                              NetError* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_ADDRCONFIG leaves out address families this machine has no address for.
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // getaddrinfo codes are not errno values, so they are described with gai_strerror rather than
    // Failed.
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        *error = NetError{rc, ::gai_strerror(rc), false, false};
        return nullptr;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
        // SOCK_CLOEXEC keeps the connection out of commands this process starts.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            Failed(error, errno);
            continue;
        }
        // Owned at once, so a failed attempt's descriptor is closed when the loop moves on.
        std::unique_ptr<TcpSocket> socket(new TcpSocket(fd, cancel));
        if (!TryConnect(fd, *a, connect_timeout, cancel, error)) {
            // A cancel ends all attempts; other failures move to the next address, and error keeps
            // the last one's reason.
            if (error->cancelled) return nullptr;
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        EnableKeepAlive(fd);
        return socket;
    }
    return nullptr;
}

TcpSocket::~TcpSocket() { ::close(static_cast<int>(handle_)); }

bool TcpSocket::SendAll(const std::uint8_t* data, std::size_t size, std::chrono::milliseconds timeout,
                        NetError* error) {
    const int fd = static_cast<int>(handle_);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE ending the process.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            if (cancel_ && cancel_()) return Cancelled(error);
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Each wait gets the full time-out afresh, so a slow peer can take longer in total.
            if (!WaitFor(fd, POLLOUT, timeout, cancel_, error)) return false;
            continue;
        }
        return Failed(error, errno);
    }
    return true;
}

std::optional<std::size_t> TcpSocket::Receive(std::uint8_t* buffer, std::size_t capacity,
                                              std::chrono::milliseconds timeout, NetError* error) {
    const int fd = static_cast<int>(handle_);
    while (true) {
        const ssize_t got = ::recv(fd, buffer, capacity, 0);
        if (got >= 0) return static_cast<std::size_t>(got);
        // Interrupted by a signal: ask the cancel check, then try again.
        if (errno == EINTR) {
            if (cancel_ && cancel_()) {
                Cancelled(error);
                return std::nullopt;
            }
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(fd, POLLIN, timeout, cancel_, error)) return std::nullopt;
            continue;
        }
        Failed(error, errno);
        return std::nullopt;
    }
}

bool TcpSocket::WaitReady(Direction direction, std::chrono::milliseconds timeout, NetError* error) {
    return WaitFor(static_cast<int>(handle_), direction == Direction::kRead ? POLLIN : POLLOUT, timeout,
                   cancel_, error);
}

}  // namespace velora::platform
