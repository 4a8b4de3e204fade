#pragma once

#include <memory>
#include <string>

#include "db/oracle/tcp_transport.h"
#include "db/oracle/transport.h"

namespace vdb::oracle {

struct TlsOptions {
    // PEM file of the certificate authorities to trust; empty: the system's
    // trust store.
    std::string ca_file;
};

// Runs a TLS handshake over a connected socket and returns the encrypted
// stream. The server's certificate must chain to a trusted authority and
// name `host` (a DNS name or an IP address). Throws vdb::Error saying what
// failed; a build without TLS throws "TLS (tcps:) is not in this build".
std::unique_ptr<Transport> StartTls(std::unique_ptr<TcpTransport> socket, const std::string& host,
                                    const TlsOptions& options);

}  // namespace vdb::oracle
