#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "db/oracle/transport.h"

namespace vdb::oracle {

// Opens a TCP connection to host:port, trying every resolved address in turn.
// Each attempt waits at most connect_timeout; every later send or receive
// waits at most io_timeout. Throws vdb::Error with the operator-facing text,
// vdb::Cancelled when cancel (if set) returns true during a wait.
std::unique_ptr<Transport> ConnectTcp(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds connect_timeout,
                                      std::chrono::milliseconds io_timeout, const CancelCheck& cancel = {});

}  // namespace vdb::oracle
