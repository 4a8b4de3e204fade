#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/oracle/ttc_codes.h"
#include "db/oracle/ttc_reader.h"

namespace vdb::oracle {

// The scale a NUMBER column describes itself with when it is FLOAT(binary precision).
inline constexpr int kFloatScale = -127;

// One result column as the server describes it.
struct OracleColumn {
    std::string name;
    std::uint8_t type = 0;
    std::int8_t precision = 0;    // NUMBER digits; 0 when not constrained
    std::int8_t scale = 0;        // NUMBER scale (-127 for FLOAT), fractional digits of TIMESTAMP
    std::uint32_t max_size = 0;   // bytes of the widest value
    std::uint32_t char_size = 0;  // characters, for texts
    std::uint8_t charset_form = 0;
    std::uint16_t charset_id = 0;
    bool nullable = true;
};

// Reads a DESCRIBE INFO message after its type byte.
std::vector<OracleColumn> ReadDescribeInfo(TtcReader& in, std::uint8_t field_version);
// The same without the message's leading bytes: the form a REF CURSOR
// value describes its columns in.
std::vector<OracleColumn> ReadDescribeBody(TtcReader& in, std::uint8_t field_version);

// "VARCHAR2", "NUMBER", "CLOB", ... for messages.
std::string TypeName(const OracleColumn& column);

}  // namespace vdb::oracle
