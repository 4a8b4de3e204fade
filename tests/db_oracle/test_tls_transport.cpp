// The driver over a TLS listener: a loopback server with a throwaway
// certificate made by the test plays a scripted session.

#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "db/errors.h"
#include "db/oracle/oracle_connection.h"
#include "db/oracle/tcp_transport.h"
#include "db/oracle/tls_transport.h"
#include "session_script.h"
#include "support/loopback_listener.h"

namespace {

using namespace std::chrono_literals;
using namespace script;
namespace fs = std::filesystem;

// A self-signed certificate for "localhost" (DNS name only), made once.
class Certificate {
public:
    // Built on the first call and shared by every test in the process; as a function-local static
    // it is destroyed at exit, which deletes the files. Each test calls it on the main thread
    // before starting a server thread.
    static const Certificate& Get() {
        static const Certificate certificate;
        return certificate;
    }
    bool ok() const { return ok_; }
    // The paths are formed from dir_ whether or not generation worked, so callers check ok()
    // first.
    std::string cert() const { return (dir_ / "cert.pem").string(); }
    std::string key() const { return (dir_ / "key.pem").string(); }

private:
    // The process id in the directory name keeps parallel test processes apart. The openssl
    // command-line tool runs through the shell; ok_ is true only when it exits with status 0, and
    // its output is discarded.
    Certificate() {
        dir_ = fs::temp_directory_path() / ("velora-tls-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
            "-days 1 -subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout '" +
            key() + "' -out '" + cert() + "' >/dev/null 2>&1";
        ok_ = std::system(command.c_str()) == 0;
    }
    ~Certificate() {
        // The error_code overload keeps a failed removal from throwing during static destruction.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path dir_;
    bool ok_ = false;
};

// Listens on 127.0.0.1, runs the TLS handshake with the certificate, sends
// `reply` and keeps what the client sends until it leaves (20 s at most).
class TlsScriptServer {
public:
    // The destructor joins the serving thread, so it blocks until the client leaves or the 20 s
    // accept and socket limits run out.
    explicit TlsScriptServer(Bytes reply) : reply_(std::move(reply)), thread_([this] { Serve(); }) {}
    ~TlsScriptServer() { thread_.join(); }
    std::uint16_t port() const { return listener_.Port(); }
    // Returns a copy under the lock because Serve may still be appending.
    std::string received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    void Serve() {
        const auto fd = static_cast<int>(listener_.Accept(20s));
        if (fd < 0) return;
        // Without these limits a silent client would keep SSL_read blocked and the destructor's
        // join would not return.
        timeval limit{20, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(ctx, Certificate::Get().cert().c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(ctx, Certificate::Get().key().c_str(), SSL_FILETYPE_PEM);
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        // When the client rejects the certificate the handshake fails here: nothing is written or
        // read, and received_ stays empty.
        if (SSL_accept(ssl) == 1) {
            // The whole scripted session is written at once, without waiting for the client's
            // requests; the client then reads the replies in order.
            SSL_write(ssl, reply_.data(), static_cast<int>(reply_.size()));
            char buf[4096];
            // Reads until the client closes, an error occurs or the receive limit passes.
            for (int n; (n = SSL_read(ssl, buf, sizeof buf)) > 0;) {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buf, static_cast<std::size_t>(n));
            }
        }
        SSL_free(ssl);
        SSL_CTX_free(ctx);
        ::close(fd);
    }

    Bytes reply_;
    testsupport::LoopbackListener listener_;
    std::mutex mutex_;
    std::string received_;
    std::thread thread_;  // last: starts serving once the rest is made
};

vdb::oracle::ConnectOptions Options(const std::string& host, std::uint16_t port) {
    vdb::oracle::ConnectOptions o;
    o.host = host;
    o.port = port;
    o.service = "ORCL";
    o.user = "scott";
    o.password = "tiger";
    o.tls = true;
    // Naming the test certificate as the authority lets verification pass for "localhost". The
    // refusal cases override host and ca_file.
    o.tls_options.ca_file = Certificate::Get().cert();
    return o;
}

std::unique_ptr<vdb::oracle::OracleConnection> ConnectOverTls(const vdb::oracle::ConnectOptions& options) {
    CounterRandom random;  // the scripted logon's known answers
    return vdb::oracle::OracleConnection::Connect(
        options,
        [&options](const std::string& host, std::uint16_t port) {
            return vdb::oracle::StartTls(vdb::oracle::OpenTcp(host, port, 5s, 20s), host,
                                         options.tls_options);
        },
        &random);
}

TEST(TlsTransport, SessionOverATrustedListener) {
    ASSERT_TRUE(Certificate::Get().ok()) << "openssl could not make a certificate";
    Server s;
    Logon(s);
    // A one-column describe, then one row whose value the client reports as "1", closed by the
    // no-data error; a status packet follows.
    Ttc reply = Describe({{"ID", 2, 9, 0}});
    reply.U8(7).Raw({0x02, 0xC1, 0x02}).Raw(EndOfCall(1, 1, 1403, "ORA-01403: no data found").bytes());
    s.Data(reply).Data(Status());
    // Built only after the script is complete, since the reply is fixed at construction and sent
    // as soon as the handshake ends.
    TlsScriptServer server(s.bytes());
    {
        auto connection = ConnectOverTls(Options("localhost", server.port()));
        connection->Execute("SELECT id FROM t");
        std::vector<vdb::oracle::OracleValue> row;
        ASSERT_TRUE(connection->FetchRow(row));
        EXPECT_EQ(row[0].text, "1");
        EXPECT_FALSE(connection->FetchRow(row));
    }  // logs off and closes
    // The listener learns that the client came over TLS.
    EXPECT_NE(server.received().find("(PROTOCOL=TCPS)(HOST=localhost)"), std::string::npos);
}

TEST(TlsTransport, UntrustedOrMisnamedCertificatesAreRefused) {
    ASSERT_TRUE(Certificate::Get().ok()) << "openssl could not make a certificate";
    struct Case {
        const char* what;
        std::string host;
        std::string ca_file;
        std::string message;
    };
    // An empty ca_file leaves only the system store, which lacks the throwaway certificate. The
    // certificate names only DNS:localhost, so an IP address does not match. The missing file is
    // reported by its path.
    const Case cases[] = {
        {"system trust store only", "localhost", "",
         "refused: the server's certificate is not signed by a trusted authority (name its authority's "
         "certificate in VELORA_ORACLE_CA_FILE)"},
        {"address the certificate does not name", "127.0.0.1", Certificate::Get().cert(),
         "refused: the server's certificate does not name 127.0.0.1"},
        {"missing authority file", "localhost", "/nonexistent/ca.pem",
         "Cannot read the certificate authority file \"/nonexistent/ca.pem\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty reply suffices because no session may start.
        TlsScriptServer server({});
        vdb::oracle::ConnectOptions options = Options(c.host, server.port());
        options.tls_options.ca_file = c.ca_file;
        try {
            // If it does connect, the connection is dropped at once and the case is marked failed.
            ConnectOverTls(options);
            ADD_FAILURE() << "connected";
        } catch (const vdb::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // A refused server must not see the logon.
        EXPECT_EQ(server.received().find("scott"), std::string::npos);
    }
}

}  // namespace
