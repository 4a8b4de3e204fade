#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velora::platform {

// The operating system's account of a failed network operation.
struct NetError {
    int code = 0;            // errno / getaddrinfo code on POSIX, WSAGetLastError() on Windows
    std::string text;        // the system's own words, e.g. "Connection refused"
    bool timed_out = false;  // the wait ended by the time-out, not by an error
    bool cancelled = false;  // the cancel check asked to stop
    bool broken = false;     // the peer reset the connection or stopped answering
};

// Asked while waiting, at least every 200 ms and when a signal interrupts
// the wait; true ends the wait as cancelled.
using CancelCheck = std::function<bool()>;

// A connected TCP stream (non-blocking underneath; every wait is bounded).
class TcpSocket {
public:
    // Resolves `host` and tries each of its addresses in turn, each for at
    // most `connect_timeout`. nullptr with `error` set when none answers;
    // a time-out shows as error->timed_out when the last attempt timed out.
    // `cancel` (may be empty) is asked during this and every later wait.
    // The connection sends keep-alive probes: a computing server still
    // answers them; one that stops (about a minute) is gone, long before any
    // reply time-out.
    static std::unique_ptr<TcpSocket> Connect(const std::string& host, std::uint16_t port,
                                              std::chrono::milliseconds connect_timeout, CancelCheck cancel,
                                              NetError* error);
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Sends all of `data`, waiting at most `timeout` whenever the peer is
    // not taking bytes (timeout <= 0 waits without limit).
    bool SendAll(const std::uint8_t* data, std::size_t size, std::chrono::milliseconds timeout,
                 NetError* error);
    // Receives what is there, up to `capacity` bytes, waiting at most
    // `timeout` for the first byte. 0 means the peer closed the stream.
    std::optional<std::size_t> Receive(std::uint8_t* buffer, std::size_t capacity,
                                       std::chrono::milliseconds timeout, NetError* error);

    enum class Direction { kRead, kWrite };
    // Waits until the socket can be read or written (for a layer that drives
    // the socket itself, as TLS does); false with `error` set on time-out,
    // cancel or failure.
    bool WaitReady(Direction direction, std::chrono::milliseconds timeout, NetError* error);
    // The descriptor (POSIX) or SOCKET (Windows), for such a layer.
    std::intptr_t NativeHandle() const { return handle_; }

private:
    TcpSocket(std::intptr_t handle, CancelCheck cancel) : handle_(handle), cancel_(std::move(cancel)) {}
    std::intptr_t handle_;  // a descriptor on POSIX, a SOCKET on Windows
    CancelCheck cancel_;
};

}  // namespace velora::platform
