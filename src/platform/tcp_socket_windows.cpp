/*
 * Implements TcpSocket over Winsock 2 in the same shape as the POSIX side: Connect starts Winsock
 * once, resolves the host with GetAddrInfoW and tries each address with a non-inheritable
 * non-blocking socket, and the first that connects gets Nagle off and keep-alive on. Waits go
 * through WaitInSlices, which asks the cancel check between slices; the connect wait uses select
 * and every later wait WSAPoll. SendAll and Receive cap each call at 1 GiB because Winsock takes
 * int lengths.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which it needs.
#include <mstcpip.h>

#include <algorithm>
#include <cstdint>

#include "platform/tcp_socket.h"
#include "platform/windows_text.h"

namespace velora::platform {
namespace {

// Winsock 2 is started once for the process and left running to its end.
bool StartWinsock(NetError* error) {
    // The static is set up once, on first use, even with several threads; a failed start is kept
    // and reported to every later Connect without a retry.
    static const int started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    // WSAStartup returns its error code itself; that code is what NetError carries.
    if (started == 0) return true;
    *error = NetError{started, windows::SystemMessage(static_cast<unsigned long>(started)), false, false};
    return false;
}

bool Failed(NetError* error, int code, bool timed_out = false) {
    error->code = code;
    error->text = windows::SystemMessage(static_cast<unsigned long>(code));
    error->timed_out = timed_out;
    // The Winsock codes for reset, aborted and dropped connections count as broken; a time-out of
    // the wait does not.
    error->broken = !timed_out && (code == WSAECONNRESET || code == WSAECONNABORTED || code == WSAENETRESET ||
                                   code == WSAESHUTDOWN || code == WSAETIMEDOUT);
    return false;
}

void EnableKeepAlive(SOCKET socket) {
    BOOL on = TRUE;
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    tcp_keepalive values{};
    values.onoff = 1;
    // Milliseconds: 30 s idle, then probes 10 s apart; with 3 probes a silent peer goes after
    // about 60 s.
    values.keepalivetime = 30000;
    values.keepaliveinterval = 10000;
    DWORD returned = 0;
    // The probe count is not part of this structure; it is set apart below where the headers
    // define TCP_KEEPCNT.
    WSAIoctl(socket, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr, nullptr);
#ifdef TCP_KEEPCNT
    const DWORD probes = 3;  // Windows 10 1703 on; older systems keep their 10
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, reinterpret_cast<const char*>(&probes), sizeof probes);
#endif
}

// However long the wait, the cancel check runs at least this often.
constexpr std::chrono::milliseconds kCancelSlice{200};

bool Cancelled(NetError* error) {
    *error = NetError{0, "cancelled", false, true};
    return false;
}

// Waits in slices so that the cancel check is asked while waiting; `wait`
// waits at most the given milliseconds and returns >0 ready, 0 not yet, <0
// failed. A time-out of zero or less waits for ever.
template <typename Wait>
bool WaitInSlices(std::chrono::milliseconds timeout, const CancelCheck& cancel, NetError* error, Wait wait) {
    using Clock = std::chrono::steady_clock;
    const bool forever = timeout.count() <= 0;
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        if (cancel && cancel()) return Cancelled(error);
        std::int64_t wait_ms = -1;
        if (!forever) {
            // Rounded up, so a remainder under a millisecond still waits rather than timing out
            // early; passing the deadline reports WSAETIMEDOUT as a time-out.
            wait_ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (wait_ms <= 0) return Failed(error, WSAETIMEDOUT, true);
            // The wait functions take an int, so a longer time-out is clamped and recomputed on
            // the next pass.
            wait_ms = std::min<std::int64_t>(wait_ms, 0x7FFFFFFF);
        }
        // With a cancel check no wait exceeds 200 ms: for ever becomes repeated 200 ms waits, 700
        // ms roughly 200, 200, 200 and 100.
        if (cancel) wait_ms = wait_ms < 0 ? kCancelSlice.count() : std::min(wait_ms, kCancelSlice.count());
        const int rc = wait(static_cast<int>(wait_ms));
        if (rc > 0) return true;
        // 0 means not ready yet and loops; a failure takes its code from WSAGetLastError, which
        // both WSAPoll and select set.
        if (rc < 0) return Failed(error, WSAGetLastError());
    }
}

bool WaitFor(SOCKET socket, SHORT events, std::chrono::milliseconds timeout, const CancelCheck& cancel,
             NetError* error) {
    return WaitInSlices(timeout, cancel, error, [&](int ms) {
        WSAPOLLFD p{socket, events, 0};
        return WSAPoll(&p, 1, ms);
    });
}

// select, not WSAPoll: older WSAPoll never reports a refused connect. A
// refused connect shows in the exception set.
bool WaitForConnect(SOCKET socket, std::chrono::milliseconds timeout, const CancelCheck& cancel,
                    NetError* error) {
    return WaitInSlices(timeout, cancel, error, [&](int ms) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(socket, &writable);
        FD_SET(socket, &failed);
        // 1250 ms becomes 1 s and 250000 µs; -1 passes no limit, so select blocks.
        timeval limit{ms / 1000, ms % 1000 * 1000};
        // Winsock ignores select's first argument; readiness in either set ends the wait, and
        // TryConnect reads SO_ERROR to tell success from refusal.
        return select(0, nullptr, &writable, &failed, ms >= 0 ? &limit : nullptr);
    });
}

bool TryConnect(SOCKET socket, const ADDRINFOW& address, std::chrono::milliseconds timeout,
                const CancelCheck& cancel, NetError* error) {
    if (connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) return true;
    const int code = WSAGetLastError();
    // A non-blocking connect that has begun reports WSAEWOULDBLOCK rather than EINPROGRESS.
    if (code != WSAEWOULDBLOCK) return Failed(error, code);
    if (!WaitForConnect(socket, timeout, cancel, error)) return false;
    int result = 0;
    int length = sizeof result;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &length) != 0) {
        return Failed(error, WSAGetLastError());
    }
    return result == 0 || Failed(error, result);
}

}  // namespace

std::unique_ptr<TcpSocket> TcpSocket::Connect(const std::string& host, std::uint16_t port,
                                              std::chrono::milliseconds connect_timeout, CancelCheck cancel,
                                              NetError* error) {
    if (!StartWinsock(error)) return nullptr;
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    ADDRINFOW* found = nullptr;
    const std::wstring wide_host = windows::WideFromUtf8(host);
    const std::wstring service = std::to_wstring(port);
    // GetAddrInfoW returns Winsock error codes, so Failed can describe them as it does the others.
    if (const int rc = GetAddrInfoW(wide_host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        Failed(error, rc);
        return nullptr;
    }
    std::unique_ptr<ADDRINFOW, decltype(&FreeAddrInfoW)> addresses(found, &FreeAddrInfoW);
    for (const ADDRINFOW* a = addresses.get(); a != nullptr; a = a->ai_next) {
        // Not inheritable, so a started command never holds the connection.
        const SOCKET handle =
            WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        if (handle == INVALID_SOCKET) {
            Failed(error, WSAGetLastError());
            continue;
        }
        // Owned at once, so a socket that fails the next steps is closed when the loop moves on.
        std::unique_ptr<TcpSocket> socket(new TcpSocket(static_cast<std::intptr_t>(handle), cancel));
        u_long non_blocking = 1;
        // WSASocketW gives a blocking socket; FIONBIO makes it non-blocking before connect.
        if (ioctlsocket(handle, FIONBIO, &non_blocking) != 0) {
            Failed(error, WSAGetLastError());
            continue;
        }
        if (!TryConnect(handle, *a, connect_timeout, cancel, error)) {
            // A cancel stops all attempts; any other failure tries the next address and leaves its
            // reason in error.
            if (error->cancelled) return nullptr;
            continue;
        }
        BOOL one = TRUE;
        setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
        EnableKeepAlive(handle);
        return socket;
    }
    return nullptr;
}

TcpSocket::~TcpSocket() { closesocket(static_cast<SOCKET>(handle_)); }

bool TcpSocket::SendAll(const std::uint8_t* data, std::size_t size, std::chrono::milliseconds timeout,
                        NetError* error) {
    const SOCKET socket = static_cast<SOCKET>(handle_);
    while (size > 0) {
        // send takes an int, so at most 1 GiB (0x40000000) goes per call: 3 GiB needs at least
        // three sends.
        const int chunk = static_cast<int>(size > 0x40000000 ? 0x40000000 : size);
        const int sent = send(socket, reinterpret_cast<const char*>(data), chunk, 0);
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
            continue;
        }
        const int code = WSAGetLastError();
        if (code != WSAEWOULDBLOCK) return Failed(error, code);
        // WSAEWOULDBLOCK means the send buffer is full; wait for room, with the full time-out each
        // time, then try again.
        if (!WaitFor(socket, POLLWRNORM, timeout, cancel_, error)) return false;
    }
    return true;
}

std::optional<std::size_t> TcpSocket::Receive(std::uint8_t* buffer, std::size_t capacity,
                                              std::chrono::milliseconds timeout, NetError* error) {
    const SOCKET socket = static_cast<SOCKET>(handle_);
    // The cap fits recv's int length; a larger buffer is filled at most 1 GiB per call.
    const int chunk = static_cast<int>(capacity > 0x40000000 ? 0x40000000 : capacity);
    while (true) {
        const int got = recv(socket, reinterpret_cast<char*>(buffer), chunk, 0);
        if (got >= 0) return static_cast<std::size_t>(got);
        const int code = WSAGetLastError();
        // Only WSAEWOULDBLOCK leads to a wait; any other code ends the receive.
        if (code != WSAEWOULDBLOCK) {
            Failed(error, code);
            return std::nullopt;
        }
        if (!WaitFor(socket, POLLRDNORM, timeout, cancel_, error)) return std::nullopt;
    }
}

bool TcpSocket::WaitReady(Direction direction, std::chrono::milliseconds timeout, NetError* error) {
    return WaitFor(static_cast<SOCKET>(handle_), direction == Direction::kRead ? POLLRDNORM : POLLWRNORM,
                   timeout, cancel_, error);
}

}  // namespace velora::platform
