#pragma once

#include <cstddef>
#include <string>

#include "db/errors.h"

namespace vdb::oracle {

// Malformed, truncated or hostile data from the server. The message always
// starts with "Oracle protocol error: " so that the operator can tell it from
// an error the database itself reported.
class ProtocolError : public vdb::Error {
public:
    explicit ProtocolError(const std::string& what) : vdb::Error("Oracle protocol error: " + what) {}
};

// The server closed or reset the connection.
class ConnectionClosed : public vdb::Error {
public:
    using vdb::Error::Error;
};

// A wait on the server passed its time limit.
class WaitTimedOut : public vdb::Error {
public:
    using vdb::Error::Error;
};

// Largest single value and packet the client accepts from the server; any
// length beyond these is treated as hostile instead of being allocated.
inline constexpr std::size_t kMaxValueBytes = 64u * 1024u * 1024u;
inline constexpr std::size_t kMaxPacketBytes = 2u * 1024u * 1024u;

}  // namespace vdb::oracle
