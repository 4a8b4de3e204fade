#include "db/oracle/tcp_transport.h"

#include "db/errors.h"
#include "platform/tcp_socket.h"

namespace vdb::oracle {

namespace {

using velora::platform::NetError;
using velora::platform::TcpSocket;

std::string Seconds(std::chrono::milliseconds timeout) {
    auto ms = timeout.count();
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

// The socket's waits are bounded by io_timeout and ask the cancel check
// (vdb::Cancelled) while they wait.
class TcpTransport : public Transport {
public:
    TcpTransport(std::unique_ptr<TcpSocket> socket, std::string peer, std::chrono::milliseconds io_timeout)
        : socket_(std::move(socket)), peer_(std::move(peer)), io_timeout_(io_timeout) {}

    void Send(const std::uint8_t* data, std::size_t n) override {
        NetError error;
        if (!socket_->SendAll(data, n, io_timeout_, &error)) Fail(error);
    }

    std::size_t Receive(std::uint8_t* buf, std::size_t cap) override {
        NetError error;
        if (const auto got = socket_->Receive(buf, cap, io_timeout_, &error)) return *got;
        Fail(error);
    }

private:
    [[noreturn]] void Fail(const NetError& error) {
        if (error.cancelled) throw vdb::Cancelled();
        if (error.timed_out) {
            throw vdb::Error("Oracle server " + peer_ + " did not answer within " + Seconds(io_timeout_));
        }
        throw vdb::Error("Oracle connection to " + peer_ + " lost: " + error.text);
    }

    std::unique_ptr<TcpSocket> socket_;
    std::string peer_;
    std::chrono::milliseconds io_timeout_;
};

}  // namespace

std::unique_ptr<Transport> ConnectTcp(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds connect_timeout,
                                      std::chrono::milliseconds io_timeout, const CancelCheck& cancel) {
    std::string peer = host + ":" + std::to_string(port);
    NetError error;
    std::unique_ptr<TcpSocket> socket = TcpSocket::Connect(host, port, connect_timeout, cancel, &error);
    if (socket) return std::make_unique<TcpTransport>(std::move(socket), std::move(peer), io_timeout);
    if (error.cancelled) throw vdb::Cancelled();
    if (error.timed_out) {
        throw vdb::Error("Cannot reach Oracle server " + peer + ": timed out after " +
                         Seconds(connect_timeout));
    }
    throw vdb::Error("Cannot reach Oracle server " + peer + ": " + error.text);
}

}  // namespace vdb::oracle
