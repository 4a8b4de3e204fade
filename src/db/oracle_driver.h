#pragma once

#include <memory>

#include "db/driver.h"

namespace vdb {

// Connects to the Oracle server named by params.server ("host:port:service")
// over the direct driver. Throws vdb::Error with the server's or the
// network's message.
std::unique_ptr<DriverSession> ConnectOracle(const ConnectParams& params);

}  // namespace vdb

namespace vdb::oracle {

class OracleConnection;
struct OracleColumn;

// The data-access layer's view of a column: its Oracle type and field kind.
ColumnDescription DescribeColumn(const OracleColumn& column);

// A DriverSession over an open connection.
std::unique_ptr<DriverSession> MakeOracleSession(std::unique_ptr<OracleConnection> connection);

}  // namespace vdb::oracle
