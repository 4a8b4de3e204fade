/*
 * Terminates TLS on an accepted client socket and hands the decrypted stream to an ordinary
 * session running on its own thread. The two ends meet over a Unix socket pair: the session thread
 * owns pair[1], and Relay pumps bytes between the TLS connection and pair[0]. When Relay returns,
 * shutting down pair[0] lets the session see end of stream, so the join can finish before pair[0]
 * and the client socket are closed.
 */
#include "tls_relay.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "session.h"

namespace ots {
namespace {

struct SslCtxFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// Loops over partial sends. MSG_NOSIGNAL makes a write to a closed peer return an error here
// instead of raising SIGPIPE.
bool WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Copies both ways until either side closes or stays silent too long.
void Relay(SSL* ssl, int client, int session, int idle_ms) {
    char buffer[16384];
    for (;;) {
        pollfd fds[2] = {{client, POLLIN, 0}, {session, POLLIN, 0}};
        // SSL_pending is checked first because OpenSSL may already hold decrypted bytes while the
        // socket itself is silent, and polling then would wait for data already in hand. A poll
        // time-out (0) or error (negative) ends the relay.
        if (SSL_pending(ssl) == 0 && ::poll(fds, 2, idle_ms) <= 0) return;
        if (SSL_pending(ssl) > 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const int got = SSL_read(ssl, buffer, sizeof buffer);
            if (got <= 0 || !WriteAll(session, buffer, static_cast<std::size_t>(got))) return;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(session, buffer, sizeof buffer, 0);
            // recv returning 0 means the session closed its end, which ends the relay.
            if (got <= 0 || SSL_write(ssl, buffer, static_cast<int>(got)) <= 0) return;
        }
    }
}

}  // namespace

void ServeTlsConnection(int fd, const ServerConfig& config) {
    // The socket stays blocking; these bound every read and write.
    timeval limit{config.io_timeout_seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_server_method()));
    std::unique_ptr<SSL, SslFree> ssl;
    int pair[2] = {-1, -1};
    if (ctx && SSL_CTX_use_certificate_chain_file(ctx.get(), config.tls_certificate.c_str()) == 1 &&
        SSL_CTX_use_PrivateKey_file(ctx.get(), config.tls_key.c_str(), SSL_FILETYPE_PEM) == 1) {
        ssl.reset(SSL_new(ctx.get()));
    }
    if (ssl && SSL_set_fd(ssl.get(), fd) == 1 && SSL_accept(ssl.get()) == 1 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
        // config is captured by reference, so the join below must come before this function
        // returns. ServeConnection closes pair[1].
        std::thread session([session_fd = pair[1], &config] { ServeConnection(session_fd, config); });
        // The idle limit is in milliseconds: an io_timeout_seconds of 30 gives 30000.
        Relay(ssl.get(), fd, pair[0], config.io_timeout_seconds * 1000);
        SSL_shutdown(ssl.get());
        ::shutdown(pair[0], SHUT_RDWR);  // the session sees its client leave
        session.join();
        ::close(pair[0]);
    } else {
        std::fprintf(stderr, "oracle-test-server: TLS handshake failed\n");
    }
    // OpenSSL's error queue is per thread, so failures from this connection are cleared before the
    // thread serves anything else.
    ERR_clear_error();
    ssl.reset();
    ::close(fd);
}

}  // namespace ots
