#pragma once

#include "server_config.h"

namespace ots {

// Serves one client of the TLS listener: runs the handshake with the
// configured certificate and relays the decrypted stream to an ordinary
// session (ServeConnection) over a socket pair. Never throws; closes `fd`.
void ServeTlsConnection(int fd, const ServerConfig& config);

}  // namespace ots
