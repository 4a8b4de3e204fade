#include "db/oracle/tcp_transport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "db/errors.h"
#include "db/oracle/errors.h"

namespace vdb::oracle {

namespace {

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string Seconds(std::chrono::milliseconds timeout) {
    auto ms = timeout.count();
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

// However long the wait, the cancel check runs at least this often.
constexpr std::chrono::milliseconds kCancelSlice{200};

// Waits for the socket to be ready; false when the time-out passed (a
// time-out of zero or less waits for ever). Ends with vdb::Cancelled as soon
// as the check says so: when a signal interrupts the wait, and every slice.
bool WaitFor(int fd, short events, std::chrono::milliseconds timeout, const CancelCheck& cancel) {
    using Clock = std::chrono::steady_clock;
    const bool forever = timeout.count() <= 0;
    const Clock::time_point deadline = Clock::now() + timeout;
    pollfd p{fd, events, 0};
    while (true) {
        if (cancel && cancel()) throw vdb::Cancelled();
        std::int64_t wait_ms = -1;
        if (!forever) {
            wait_ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (wait_ms <= 0) return false;
            wait_ms = std::min<std::int64_t>(wait_ms, 0x7FFFFFFF);
        }
        if (cancel) wait_ms = wait_ms < 0 ? kCancelSlice.count() : std::min(wait_ms, kCancelSlice.count());
        const int rc = ::poll(&p, 1, static_cast<int>(wait_ms));
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR)
            throw vdb::Error(std::string("Oracle connection failed: ") + std::strerror(errno));
    }
}

// A computing server still answers keep-alive probes; one that stops
// answering them (about a minute) is gone, long before any reply time-out.
void EnableKeepAlive(int fd) {
    const int on = 1, idle_seconds = 30, interval_seconds = 10, probes = 3;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle_seconds, sizeof idle_seconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval_seconds, sizeof interval_seconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

}  // namespace

TcpTransport::TcpTransport(int fd, std::string peer, std::chrono::milliseconds io_timeout, CancelCheck cancel)
    : fd_(fd), peer_(std::move(peer)), io_timeout_(io_timeout), cancel_(std::move(cancel)) {}

TcpTransport::~TcpTransport() {
    if (fd_ >= 0) ::close(fd_);
}

void TcpTransport::Send(const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        ssize_t sent = ::send(fd_, data, n, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            n -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            if (cancel_ && cancel_()) throw vdb::Cancelled();
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Wait(Direction::kWrite);
            continue;
        }
        Lost(errno);
    }
}

std::size_t TcpTransport::Receive(std::uint8_t* buf, std::size_t cap) {
    while (true) {
        ssize_t got = ::recv(fd_, buf, cap, 0);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) {
            if (cancel_ && cancel_()) throw vdb::Cancelled();
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            Wait(Direction::kRead);
            continue;
        }
        Lost(errno);
    }
}

void TcpTransport::Wait(Direction direction) {
    const short events = direction == Direction::kRead ? POLLIN : POLLOUT;
    const auto now = std::chrono::steady_clock::now();
    const auto to_deadline = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now);
    const bool deadline_first = deadline_ != std::chrono::steady_clock::time_point::max() &&
                                (io_timeout_.count() <= 0 || to_deadline < io_timeout_);
    if (deadline_first) {
        if (to_deadline.count() <= 0 || !WaitFor(fd_, events, to_deadline, cancel_))
            throw WaitTimedOut("Oracle server " + peer_ + " did not answer in time");
        return;
    }
    if (!WaitFor(fd_, events, io_timeout_, cancel_))
        throw WaitTimedOut("Oracle server " + peer_ + " did not answer within " + Seconds(io_timeout_));
}

void TcpTransport::Lost(int error) {
    const std::string text = "Oracle connection to " + peer_ + " lost: " + std::strerror(error);
    if (error == ECONNRESET || error == EPIPE || error == ETIMEDOUT) throw ConnectionClosed(text);
    throw vdb::Error(text);
}

namespace {

// One non-blocking connect attempt; returns the error number (0 on success).
int TryConnect(const addrinfo& address, std::chrono::milliseconds timeout, const CancelCheck& cancel,
               Socket& socket, bool& timed_out) {
    if (::connect(socket.fd(), address.ai_addr, address.ai_addrlen) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    if (!WaitFor(socket.fd(), POLLOUT, timeout, cancel)) {
        timed_out = true;
        return ETIMEDOUT;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

}  // namespace

std::unique_ptr<Transport> ConnectTcp(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds connect_timeout,
                                      std::chrono::milliseconds io_timeout, const CancelCheck& cancel) {
    return OpenTcp(host, port, connect_timeout, io_timeout, cancel);
}

std::unique_ptr<TcpTransport> OpenTcp(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds connect_timeout,
                                      std::chrono::milliseconds io_timeout, const CancelCheck& cancel) {
    std::string peer = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) throw vdb::Error("Cannot reach Oracle server " + peer + ": " + ::gai_strerror(rc));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

    int last_error = 0;
    bool timed_out = false;
    for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
        Socket socket(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (socket.fd() < 0) {
            last_error = errno;
            continue;
        }
        last_error = TryConnect(*a, connect_timeout, cancel, socket, timed_out);
        if (last_error != 0) continue;
        int one = 1;
        ::setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        EnableKeepAlive(socket.fd());
        return std::make_unique<TcpTransport>(socket.Release(), peer, io_timeout, cancel);
    }
    if (timed_out && last_error == ETIMEDOUT) {
        throw vdb::Error("Cannot reach Oracle server " + peer + ": timed out after " +
                         Seconds(connect_timeout));
    }
    throw vdb::Error("Cannot reach Oracle server " + peer + ": " + std::strerror(last_error));
}

}  // namespace vdb::oracle
