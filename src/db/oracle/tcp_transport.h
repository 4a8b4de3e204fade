#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "db/oracle/transport.h"
#include "platform/tcp_socket.h"

namespace vdb::oracle {

// A connected TCP socket as a byte stream. Every wait ends at the reply
// time-out or the deadline (WaitTimedOut), or when the cancel check says
// so (vdb::Cancelled). A TLS layer drives the same socket through fd(),
// Wait and Lost. The socket itself is the platform layer's.
class TcpTransport : public Transport {
public:
    enum class Direction { kRead, kWrite };

    TcpTransport(std::unique_ptr<velora::platform::TcpSocket> socket, std::string peer,
                 std::chrono::milliseconds io_timeout, CancelCheck cancel);
    ~TcpTransport() override;
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    void Send(const std::uint8_t* data, std::size_t n) override;
    std::size_t Receive(std::uint8_t* buf, std::size_t cap) override;
    void SetDeadline(std::chrono::steady_clock::time_point deadline) override { deadline_ = deadline; }

    int fd() const { return static_cast<int>(socket_->NativeHandle()); }
    const std::string& peer() const { return peer_; }
    // Waits until the socket can be read or written.
    void Wait(Direction direction);
    // Throws the error for a failed socket call given by its errno
    // (ConnectionClosed for a reset or vanished peer).
    [[noreturn]] void Lost(int error);

private:
    // The time-out of the next wait and whether the deadline sets it.
    std::chrono::milliseconds NextWait(bool* deadline_first) const;
    // Throws what a failed send, receive or wait means.
    [[noreturn]] void Fail(const velora::platform::NetError& error, bool deadline_first) const;

    std::unique_ptr<velora::platform::TcpSocket> socket_;
    std::string peer_;
    std::chrono::milliseconds io_timeout_;
    CancelCheck cancel_;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
};

// Opens a TCP connection to host:port, trying every resolved address in turn.
// Each attempt waits at most connect_timeout; every later send or receive
// waits at most io_timeout. Throws vdb::Error with the operator-facing text,
// vdb::Cancelled when cancel (if set) returns true during a wait.
std::unique_ptr<Transport> ConnectTcp(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds connect_timeout,
                                      std::chrono::milliseconds io_timeout, const CancelCheck& cancel = {});
// The same, as the socket itself (for a TLS layer on top).
std::unique_ptr<TcpTransport> OpenTcp(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds connect_timeout,
                                      std::chrono::milliseconds io_timeout, const CancelCheck& cancel = {});

}  // namespace vdb::oracle
