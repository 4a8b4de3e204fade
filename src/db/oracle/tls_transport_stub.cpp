/*
 * StartTls ignores its arguments and always throws vdb::Error, so no tcps: connection can be
 * opened.
 */
#include "db/errors.h"
#include "db/oracle/tls_transport.h"

namespace vdb::oracle {

std::unique_ptr<Transport> StartTls(std::unique_ptr<TcpTransport>, const std::string&, const TlsOptions&) {
    throw vdb::Error("TLS (tcps:) is not in this build");
}

}  // namespace vdb::oracle
