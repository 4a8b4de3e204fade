/*
 * Implements StartTls with OpenSSL. It builds a client context that requires a verified server
 * certificate, sets host or IP checking per connection, and wraps the result in a TlsTransport
 * that encrypts over the TcpTransport's file descriptor. On the non-blocking socket, OpenSSL calls
 * return "want read" or "want write". Retry turns those into TcpTransport::Wait, so the reply
 * time-out, deadline and cancel check apply inside TLS as well; any other failure becomes one of
 * the driver's errors. The transport owns the socket, the context and the SSL object together.
 */
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>

#include "db/errors.h"
#include "db/oracle/errors.h"
#include "db/oracle/tls_transport.h"

namespace vdb::oracle {
namespace {

struct SslCtxFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// The newest OpenSSL error as text, and the queue emptied.
std::string LastSslError() {
    // ERR_get_error takes the code at the front of the thread's queue; the rest is cleared so no
    // stale error shows up in a later message.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown TLS error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

class TlsTransport : public Transport {
public:
    TlsTransport(std::unique_ptr<TcpTransport> socket, std::unique_ptr<SSL_CTX, SslCtxFree> ctx,
                 std::unique_ptr<SSL, SslFree> ssl)
        : socket_(std::move(socket)), ctx_(std::move(ctx)), ssl_(std::move(ssl)) {}

    ~TlsTransport() override {
        // A polite close_notify; the socket is non-blocking, so this never waits.
        SSL_shutdown(ssl_.get());
        // Any error queued by the shutdown is dropped so it cannot surface in a later
        // LastSslError.
        ERR_clear_error();
    }

    void Send(const std::uint8_t* data, std::size_t n) override {
        while (n > 0) {
            std::size_t written = 0;
            // After a want-read or want-write, the loop repeats the write with the same pointer
            // and length, as OpenSSL requires for a retried write; a success moves past the bytes
            // written.
            const int rc = SSL_write_ex(ssl_.get(), data, n, &written);
            if (rc == 1) {
                data += written;
                n -= written;
                continue;
            }
            Retry(rc);
        }
    }

    std::size_t Receive(std::uint8_t* buf, std::size_t cap) override {
        for (;;) {
            std::size_t got = 0;
            const int rc = SSL_read_ex(ssl_.get(), buf, cap, &got);
            if (rc == 1) return got;
            // A close_notify from the server reads as end of stream (0 bytes), not as an error.
            if (SSL_get_error(ssl_.get(), rc) == SSL_ERROR_ZERO_RETURN) return 0;
            Retry(rc);
        }
    }

    void SetDeadline(std::chrono::steady_clock::time_point deadline) override {
        socket_->SetDeadline(deadline);
    }

    // Waits as OpenSSL asks, or throws for a failed call.
    void Retry(int rc) {
        const int error = SSL_get_error(ssl_.get(), rc);
        switch (error) {
            case SSL_ERROR_WANT_READ:
                socket_->Wait(TcpTransport::Direction::kRead);
                return;
            case SSL_ERROR_WANT_WRITE:
                socket_->Wait(TcpTransport::Direction::kWrite);
                return;
            case SSL_ERROR_SYSCALL: {
                // errno is saved before ERR_clear_error can change it. A zero errno means the peer
                // closed the socket without a close_notify.
                const int saved = errno;
                ERR_clear_error();
                if (saved == EINTR) return;  // the next wait runs the cancel check
                if (saved == 0) throw ConnectionClosed("Oracle server closed the connection");
                // Lost does not return, so control never falls into the next case.
                socket_->Lost(saved);
            }
            case SSL_ERROR_ZERO_RETURN:
                throw ConnectionClosed("Oracle server closed the connection");
            default:
                throw vdb::Error("TLS connection to " + socket_->peer() + " failed: " + LastSslError());
        }
    }

    void Handshake(const std::string& host) {
        for (;;) {
            const int rc = SSL_connect(ssl_.get());
            if (rc == 1) return;
            // Only a handshake that fails as SSL_ERROR_SSL with a failed verification gets the
            // certificate-specific message; other failures go through Retry, which waits or
            // throws.
            const long verify = SSL_get_verify_result(ssl_.get());
            if (SSL_get_error(ssl_.get(), rc) == SSL_ERROR_SSL && verify != X509_V_OK) {
                ERR_clear_error();
                throw vdb::Error("TLS connection to " + socket_->peer() +
                                 " refused: the server's certificate " + CertificateProblem(verify, host));
            }
            Retry(rc);
        }
    }

private:
    static std::string CertificateProblem(long verify, const std::string& host) {
        switch (verify) {
            // Maps the verification results an operator can act on to short reasons; any other
            // code keeps OpenSSL's own text.
            case X509_V_ERR_HOSTNAME_MISMATCH:
            case X509_V_ERR_IP_ADDRESS_MISMATCH:
                return "does not name " + host;
            case X509_V_ERR_CERT_HAS_EXPIRED:
                return "has expired";
            case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
            case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
            case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
                return "is not signed by a trusted authority (name its authority's certificate in "
                       "VELORA_ORACLE_CA_FILE)";
            default:
                return std::string("was rejected: ") + X509_verify_cert_error_string(verify);
        }
    }

    std::unique_ptr<TcpTransport> socket_;
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx_;
    // Declared last, the SSL object is destroyed first, before the context and before the socket
    // whose descriptor it uses.
    std::unique_ptr<SSL, SslFree> ssl_;
};

std::unique_ptr<SSL_CTX, SslCtxFree> MakeContext(const TlsOptions& options) {
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx) throw vdb::Error("TLS is not available: " + LastSslError());
    // TLS 1.2 is the oldest version offered. SSL_VERIFY_PEER with no callback makes the handshake
    // fail when the chain does not verify.
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    const bool loaded = options.ca_file.empty()
                            ? SSL_CTX_set_default_verify_paths(ctx.get()) == 1
                            : SSL_CTX_load_verify_locations(ctx.get(), options.ca_file.c_str(), nullptr) == 1;
    if (!loaded) {
        const std::string reason = LastSslError();
        throw vdb::Error(options.ca_file.empty() ? "Cannot read the system's trusted certificates: " + reason
                                                 : "Cannot read the certificate authority file \"" +
                                                       options.ca_file + "\": " + reason);
    }
    return ctx;
}

}  // namespace

std::unique_ptr<Transport> StartTls(std::unique_ptr<TcpTransport> socket, const std::string& host,
                                    const TlsOptions& options) {
    auto ctx = MakeContext(options);
    std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx.get()));
    if (!ssl || SSL_set_fd(ssl.get(), socket->fd()) != 1)
        throw vdb::Error("TLS is not available: " + LastSslError());
    // An address is checked against the certificate's IP entries, a name
    // against its DNS entries (and sent as SNI).
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl.get());
    // X509_VERIFY_PARAM_set1_ip_asc succeeds only when host parses as an IP address. For a name,
    // that error is cleared and the host name check and SNI are set instead.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) {
        ERR_clear_error();
        if (SSL_set1_host(ssl.get(), host.c_str()) != 1 ||
            SSL_set_tlsext_host_name(ssl.get(), host.c_str()) != 1)
            throw vdb::Error("TLS cannot check the host name " + host + ": " + LastSslError());
    }
    // The transport takes ownership before the handshake, so a throwing handshake still frees the
    // SSL object, the context and the socket.
    auto transport = std::make_unique<TlsTransport>(std::move(socket), std::move(ctx), std::move(ssl));
    transport->Handshake(host);
    return transport;
}

}  // namespace vdb::oracle
