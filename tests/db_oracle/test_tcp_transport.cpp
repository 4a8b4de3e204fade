/*
 * Exercises the transport from ConnectTcp against loopback listeners built per test. Covered cases
 * are an echo of a large message, end of stream seen as a zero-byte Receive, the message for a
 * refused port, the message for an I/O time-out, and the cancel check ending both connect and
 * receive waits. The cancel check is triggered either by a flag set from another thread or by a
 * SIGUSR1 handler. Server threads accept one client and end on their own, so each test can join
 * them.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "db/errors.h"
#include "db/oracle/tcp_transport.h"

namespace vdb::oracle {
namespace {

using namespace std::chrono_literals;

// A listening socket on 127.0.0.1 with a port chosen by the system.
class LoopbackListener {
public:
    // Binding with port 0 lets the system choose a free port, which getsockname reads back into
    // address. A failure only marks the test failed; construction goes on, so port() may then be
    // 0.
    explicit LoopbackListener(int backlog = 1) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, backlog) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen on loopback";
        }
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener() { Close(); }
    // Setting fd_ to -1 makes a second call, such as the destructor after an explicit Close, do
    // nothing.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Blocks without a time-out; the server threads treat a negative result as no client and
    // return.
    int Accept() const { return ::accept(fd_, nullptr, nullptr); }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

TEST(TcpTransport, EchoesOverLoopbackAndSeesTheServerClose) {
    LoopbackListener listener;
    // Echoes until the client stops sending, then closes: the server ends by itself.
    std::thread server([&listener] {
        int fd = listener.Accept();
        if (fd < 0) return;
        std::uint8_t buf[4096];
        while (true) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            // A short send ends the echo like an error. MSG_NOSIGNAL keeps a vanished client from
            // raising SIGPIPE.
            if (::send(fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
        }
        ::close(fd);
    });
    {
        auto transport = ConnectTcp("127.0.0.1", listener.port(), 5s, 5s);
        // 100000 bytes cannot arrive in one 8192-byte Receive, so the loop below must join several
        // partial reads. The i * 7 byte pattern makes out-of-order chunks fail the comparison.
        std::vector<std::uint8_t> message(100000);
        for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 7);
        transport->Send(message.data(), message.size());
        std::vector<std::uint8_t> echoed;
        std::uint8_t buf[8192];
        while (echoed.size() < message.size()) {
            std::size_t n = transport->Receive(buf, sizeof buf);
            ASSERT_GT(n, 0u);
            echoed.insert(echoed.end(), buf, buf + n);
        }
        EXPECT_EQ(echoed, message);
    }  // closing the client ends the server's loop
    server.join();
}

TEST(TcpTransport, ReceiveReturnsZeroAtEndOfStream) {
    LoopbackListener listener;
    std::thread server([&listener] {
        int fd = listener.Accept();
        if (fd >= 0) {
            ::send(fd, "x", 1, MSG_NOSIGNAL);
            ::close(fd);
        }
    });
    // Uses a host name rather than a literal address, so resolution must also lead to the loopback
    // listener.
    auto transport = ConnectTcp("localhost", listener.port(), 5s, 5s);
    std::uint8_t buf[16];
    std::size_t first = transport->Receive(buf, sizeof buf);
    EXPECT_EQ(first, 1u);
    // The server's close after its one byte must surface as a zero return, not as an exception.
    EXPECT_EQ(transport->Receive(buf, sizeof buf), 0u);
    server.join();
}

TEST(TcpTransport, ClosedPortIsRefusedWithHostAndPort) {
    std::uint16_t port;
    {
        LoopbackListener listener;
        port = listener.port();
    }  // nothing listens there any more
    try {
        ConnectTcp("127.0.0.1", port, 5s, 5s);
        FAIL() << "connected to a closed port";
    } catch (const vdb::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot reach Oracle server 127.0.0.1:" + std::to_string(port) + ": Connection refused");
    }
}

TEST(TcpTransport, SilentServerEndsInAnIoTimeOut) {
    // The kernel finishes the handshake for a queued client even though Accept is never called.
    LoopbackListener listener;  // the kernel completes the connection; nobody ever answers
    auto transport = ConnectTcp("127.0.0.1", listener.port(), 5s, 200ms);
    std::uint8_t buf[16];
    try {
        transport->Receive(buf, sizeof buf);
        FAIL() << "no time-out";
    } catch (const vdb::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Oracle server 127.0.0.1:" + std::to_string(listener.port()) +
                                             " did not answer within 0.2 s");
    }
}

// The operator's flag, set from another thread or from a signal handler.
std::atomic<bool> g_cancel_flag{false};
// It only stores to the atomic flag, which the cancel check polls.
void SetCancelFlag(int) { g_cancel_flag = true; }

// Sends SIGUSR1 (installed without SA_RESTART, as the exporter's handlers
// are) to one thread; the old handler comes back at the end.
class SignalAfter {
public:
    // sa_flags stays zero, so the signal interrupts a blocked call in the target thread with EINTR
    // instead of restarting it.
    SignalAfter(pthread_t target, std::chrono::milliseconds delay) {
        struct sigaction action {};
        action.sa_handler = SetCancelFlag;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGUSR1, &action, &old_);
        thread_ = std::thread([target, delay] {
            std::this_thread::sleep_for(delay);
            ::pthread_kill(target, SIGUSR1);
        });
    }
    // Joining first means the signal has been sent before the old handler returns; SIGUSR1's
    // default action would end the process.
    ~SignalAfter() {
        thread_.join();
        ::sigaction(SIGUSR1, &old_, nullptr);
    }

private:
    struct sigaction old_ {};
    std::thread thread_;
};

enum class Wait { kConnect, kReceive };
enum class Trigger { kFlagFromThread, kSignal };

struct CancelCase {
    const char* name;
    Wait wait;
    Trigger trigger;
};

// Waits far longer than any test runs: only the cancel check can end them.
TEST(TcpTransport, CancelCheckEndsEveryWait) {
    const CancelCase cases[] = {
        {"connect, flag", Wait::kConnect, Trigger::kFlagFromThread},
        {"connect, signal", Wait::kConnect, Trigger::kSignal},
        {"receive, flag", Wait::kReceive, Trigger::kFlagFromThread},
        {"receive, signal", Wait::kReceive, Trigger::kSignal},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is global and the previous case left it set.
        g_cancel_flag = false;
        // A full accept queue makes the kernel drop further SYNs: a connect
        // that never completes, on loopback.
        LoopbackListener listener(0);
        std::unique_ptr<Transport> queued;
        // The first connection fills the zero-backlog queue and is kept until the iteration ends.
        // In receive cases it is not made, so the second connect completes and the wait moves to
        // Receive.
        if (c.wait == Wait::kConnect) queued = ConnectTcp("127.0.0.1", listener.port(), 5s, 5s);
        std::thread flag_setter;
        std::unique_ptr<SignalAfter> signal;
        if (c.trigger == Trigger::kFlagFromThread) {
            flag_setter = std::thread([] {
                std::this_thread::sleep_for(100ms);
                g_cancel_flag = true;
            });
        } else {
            // Targets the test thread itself, the one that will be blocked.
            signal = std::make_unique<SignalAfter>(::pthread_self(), 100ms);
        }
        const auto check = [] { return g_cancel_flag.load(); };
        const auto started = std::chrono::steady_clock::now();
        try {
            auto transport = ConnectTcp("127.0.0.1", listener.port(), 600s, 600s, check);
            // In connect cases, getting here means the full queue did not hold the connect.
            ASSERT_EQ(c.wait, Wait::kReceive) << "connected past a full accept queue";
            std::uint8_t buf[16];
            transport->Receive(buf, sizeof buf);
            ADD_FAILURE() << "the wait was not cancelled";
        } catch (const vdb::Cancelled& e) {
            EXPECT_EQ(std::string(e.what()), "Cancelled by the operator");
        }
        // 30 s is far below the 600 s limits, so a pass shows the cancel check ended the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
        // Joined each iteration so a late store cannot set the flag after the next case resets it.
        if (flag_setter.joinable()) flag_setter.join();
    }
}

}  // namespace
}  // namespace vdb::oracle
