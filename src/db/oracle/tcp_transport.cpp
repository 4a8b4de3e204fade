/*
 * Wraps a connected platform socket as the Oracle driver's byte stream and turns every socket
 * failure into one of the driver's error types, with the peer named. Each send, receive or wait
 * takes its time-out from NextWait, which weighs the fixed reply time-out against the deadline set
 * by SetDeadline. Fail then maps a failure to Cancelled, WaitTimedOut, ConnectionClosed or
 * vdb::Error. OpenTcp makes the connection, and Wait and Lost let a TLS layer reuse the same
 * checks.
 */
#include "db/oracle/tcp_transport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "db/errors.h"
#include "db/oracle/errors.h"

namespace vdb::oracle {

namespace platform = velora::platform;

namespace {

std::string Seconds(std::chrono::milliseconds timeout) {
    auto ms = timeout.count();
    // Whole seconds print as "15 s"; anything else gets one decimal, truncated, so 1500 and 1550
    // ms both give "1.5 s".
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

}  // namespace

TcpTransport::TcpTransport(std::unique_ptr<platform::TcpSocket> socket, std::string peer,
                           std::chrono::milliseconds io_timeout, CancelCheck cancel)
    : socket_(std::move(socket)),
      peer_(std::move(peer)),
      io_timeout_(io_timeout),
      cancel_(std::move(cancel)) {}

TcpTransport::~TcpTransport() = default;

std::chrono::milliseconds TcpTransport::NextWait(bool* deadline_first) const {
    const auto now = std::chrono::steady_clock::now();
    const auto to_deadline = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now);
    *deadline_first = deadline_ != std::chrono::steady_clock::time_point::max() &&
                      (io_timeout_.count() <= 0 || to_deadline < io_timeout_);
    if (!*deadline_first) return io_timeout_;
    // Past the deadline, bytes already there are still taken; only a wait ends.
    return std::max(to_deadline, std::chrono::milliseconds(1));
}

void TcpTransport::Fail(const platform::NetError& error, bool deadline_first) const {
    if (error.cancelled) throw vdb::Cancelled();
    // A wait cut short by the deadline names no length, since that length was not the configured
    // reply time-out.
    if (error.timed_out && deadline_first)
        throw WaitTimedOut("Oracle server " + peer_ + " did not answer in time");
    if (error.timed_out)
        throw WaitTimedOut("Oracle server " + peer_ + " did not answer within " + Seconds(io_timeout_));
    const std::string text = "Oracle connection to " + peer_ + " lost: " + error.text;
    // A broken connection becomes ConnectionClosed; any other failure is a plain vdb::Error.
    if (error.broken) throw ConnectionClosed(text);
    throw vdb::Error(text);
}

void TcpTransport::Send(const std::uint8_t* data, std::size_t n) {
    bool deadline_first = false;
    const std::chrono::milliseconds timeout = NextWait(&deadline_first);
    platform::NetError error;
    if (!socket_->SendAll(data, n, timeout, &error)) Fail(error, deadline_first);
}

std::size_t TcpTransport::Receive(std::uint8_t* buf, std::size_t cap) {
    bool deadline_first = false;
    const std::chrono::milliseconds timeout = NextWait(&deadline_first);
    platform::NetError error;
    const std::optional<std::size_t> got = socket_->Receive(buf, cap, timeout, &error);
    if (!got) Fail(error, deadline_first);
    // Fail never returns, so got holds a value here.
    return *got;
}

void TcpTransport::Wait(Direction direction) {
    bool deadline_first = false;
    const std::chrono::milliseconds timeout = NextWait(&deadline_first);
    platform::NetError error;
    const auto ready = direction == Direction::kRead ? platform::TcpSocket::Direction::kRead
                                                     : platform::TcpSocket::Direction::kWrite;
    if (!socket_->WaitReady(ready, timeout, &error)) Fail(error, deadline_first);
}

void TcpTransport::Lost(int error) {
    const std::string text = "Oracle connection to " + peer_ + " lost: " + std::strerror(error);
    // A reset, a closed pipe and a timed-out connection mean the peer is gone, so they become
    // ConnectionClosed, like a broken socket in Fail.
    if (error == ECONNRESET || error == EPIPE || error == ETIMEDOUT) throw ConnectionClosed(text);
    throw vdb::Error(text);
}

std::unique_ptr<Transport> ConnectTcp(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds connect_timeout,
                                      std::chrono::milliseconds io_timeout, const CancelCheck& cancel) {
    return OpenTcp(host, port, connect_timeout, io_timeout, cancel);
}

std::unique_ptr<TcpTransport> OpenTcp(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds connect_timeout,
                                      std::chrono::milliseconds io_timeout, const CancelCheck& cancel) {
    // The "host:port" text that every later error names.
    std::string peer = host + ":" + std::to_string(port);
    platform::NetError error;
    std::unique_ptr<platform::TcpSocket> socket =
        platform::TcpSocket::Connect(host, port, connect_timeout, cancel, &error);
    if (socket) return std::make_unique<TcpTransport>(std::move(socket), peer, io_timeout, cancel);
    if (error.cancelled) throw vdb::Cancelled();
    if (error.timed_out) {
        throw vdb::Error("Cannot reach Oracle server " + peer + ": timed out after " +
                         Seconds(connect_timeout));
    }
    throw vdb::Error("Cannot reach Oracle server " + peer + ": " + error.text);
}

}  // namespace vdb::oracle
