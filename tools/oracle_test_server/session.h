#pragma once

#include "server_config.h"

namespace ots {

// Serves one client connection from CONNECT to close. Never throws: a
// malformed request ends the connection, never the server. Closes `fd`.
void ServeConnection(int fd, const ServerConfig& config);

}  // namespace ots
