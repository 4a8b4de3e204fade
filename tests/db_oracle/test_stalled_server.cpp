// Servers that stop answering: the logon phase has its own short time-out,
// and the operator's cancel check ends any wait, through the driver and
// through vdb::Connection.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "db/connection.h"
#include "db/errors.h"
#include "db/oracle/oracle_connection.h"
#include "db/oracle/tcp_transport.h"
#include "session_script.h"
#include "support/loopback_listener.h"

namespace {

using namespace std::chrono_literals;
using namespace script;
using vdb::oracle::ConnectOptions;
using vdb::oracle::OracleConnection;

// Listens on 127.0.0.1. Plays `reply` to the first client (nothing when it
// is empty), then keeps the connection open without a word until the client
// closes it or 30 s pass: a server that froze.
class FrozenServer {
public:
    explicit FrozenServer(Bytes reply = {}) : thread_([this, reply = std::move(reply)] { Serve(reply); }) {}
    ~FrozenServer() { thread_.join(); }
    std::uint16_t port() const { return listener_.Port(); }
    // True once the client has closed its end.
    bool client_closed() const { return client_closed_; }

private:
    void Serve(const Bytes& reply) {
        const auto fd = static_cast<int>(listener_.Accept(30s));
        if (fd < 0) return;
        if (!reply.empty()) ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        // Read (and drop) the requests until the client goes away.
        const auto until = std::chrono::steady_clock::now() + 30s;
        std::uint8_t buf[4096];
        while (std::chrono::steady_clock::now() < until) {
            pollfd c{fd, POLLIN, 0};
            if (::poll(&c, 1, 100) <= 0) continue;
            if (::recv(fd, buf, sizeof buf, 0) <= 0) {
                client_closed_ = true;
                break;
            }
        }
        ::close(fd);
    }

    testsupport::LoopbackListener listener_;
    std::atomic<bool> client_closed_{false};
    std::thread thread_;  // last: starts serving once the rest is made
};

ConnectOptions Options(std::uint16_t port) {
    ConnectOptions o;
    o.host = "127.0.0.1";
    o.port = port;
    o.service = "ORCL";
    o.user = "scott";
    o.password = "tiger";
    o.prefetch_rows = 1;
    o.io_timeout = 600s;  // only the logon limit or the cancel check may end a wait
    return o;
}

// Sets the flag a little after it is made, from another thread, as a
// window's event loop would.
class LateFlag {
public:
    LateFlag()
        : thread_([this] {
              std::this_thread::sleep_for(150ms);
              flag_ = true;
          }) {}
    ~LateFlag() { thread_.join(); }
    std::function<bool()> Check() {
        return [this] { return flag_.load(); };
    }

private:
    std::atomic<bool> flag_{false};
    std::thread thread_;
};

TEST(StalledServer, SilentListenerEndsInTheLogonTimeOut) {
    FrozenServer server;
    ConnectOptions options = Options(server.port());
    options.logon_timeout = 300ms;
    try {
        OracleConnection::Connect(options);
        FAIL() << "connected to a silent port";
    } catch (const vdb::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot connect to Oracle server 127.0.0.1:" + std::to_string(server.port()) +
                      ": no complete answer to the connection and logon within 0.3 s; "
                      "check that host and port name an Oracle listener and that the "
                      "database is open");
    }
}

TEST(StalledServer, SilentTlsListenerEndsInTheLogonTimeOut) {
    FrozenServer server;  // accepts and never starts the handshake
    ConnectOptions options = Options(server.port());
    options.tls = true;
    options.logon_timeout = 300ms;
    try {
        OracleConnection::Connect(options);
        FAIL() << "connected to a silent port";
    } catch (const vdb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("no complete answer to the connection and logon within 0.3 s"),
                  std::string::npos)
            << e.what();
    }
}

TEST(StalledServer, CancelEndsTheLogonWait) {
    FrozenServer server;
    LateFlag flag;
    ConnectOptions options = Options(server.port());
    options.logon_timeout = 600s;
    options.cancel_check = flag.Check();
    EXPECT_THROW(OracleConnection::Connect(options), vdb::Cancelled);
}

TEST(StalledServer, CancelEndsAFetchFromAFrozenServerAndClosesTheConnection) {
    Server s;
    Logon(s);
    Ttc first = Describe({{"ID", 2, 9, 0}});
    first.U8(7).Raw({0x02, 0xC1, 0x02}).Raw(EndOfCall(3, 1).bytes());  // one row, more to come
    s.Data(first);
    FrozenServer server(s.bytes());
    std::atomic<bool> cancel{false};
    ConnectOptions options = Options(server.port());
    options.cancel_check = [&cancel] { return cancel.load(); };
    CounterRandom random;  // the scripted logon's known answers
    auto connection = OracleConnection::Connect(
        options,
        [&options](const std::string& host, std::uint16_t port) {
            return vdb::oracle::ConnectTcp(host, port, 5s, options.io_timeout, options.cancel_check);
        },
        &random);
    connection->Execute("SELECT id FROM t");
    std::vector<vdb::oracle::OracleValue> row;
    ASSERT_TRUE(connection->FetchRow(row));
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(150ms);
        cancel = true;
    });
    EXPECT_THROW(connection->FetchRow(row), vdb::Cancelled);
    canceller.join();
    EXPECT_FALSE(connection->open());
    EXPECT_THROW(connection->Execute("SELECT 1 FROM dual"), vdb::Error);
    // The socket is let go at once: the frozen server sees the client leave.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!server.client_closed() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(server.client_closed());
}

TEST(StalledServer, ConnectionPassesItsCancelCheckToTheDriver) {
    FrozenServer server;
    LateFlag flag;
    vdb::Connection connection;
    connection.SetServer("127.0.0.1:" + std::to_string(server.port()) + ":ORCL");
    connection.SetUserName("scott");
    connection.SetPassword("tiger");
    connection.SetCancelCheck(flag.Check());
    try {
        connection.Open();
        FAIL() << "connected to a silent port";
    } catch (const vdb::Cancelled& e) {
        EXPECT_EQ(std::string(e.what()), "Cancelled by the operator");
    }
    EXPECT_FALSE(connection.Connected());
}

}  // namespace
