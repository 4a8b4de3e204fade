#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "db/oracle/charset.h"

namespace vdb::oracle {

// TTC field versions at which message layouts change. The client offers
// kClientFieldVersion and speaks min(that, the server's) from then on.
inline constexpr std::uint8_t kFieldVersion12_2 = 8;       // describe oaccolid, execute SQL-id fields
inline constexpr std::uint8_t kFieldVersion12_2Ext1 = 9;   // execute chunk ids
inline constexpr std::uint8_t kFieldVersion18_1Ext1 = 11;  // AUTH_VERSION_NO bit layout
inline constexpr std::uint8_t kFieldVersion20_1 = 14;      // error info: SQL type, checksum
inline constexpr std::uint8_t kFieldVersion23_1 = 17;      // describe: domain schema and name
inline constexpr std::uint8_t kFieldVersion23_1Ext1 = 18;  // function headers carry a token
inline constexpr std::uint8_t kFieldVersion23_1Ext3 = 20;  // describe: annotations
inline constexpr std::uint8_t kFieldVersion23_4 = 24;      // describe: vector fields
inline constexpr std::uint8_t kClientFieldVersion = 13;    // the layouts this client writes and reads

// What the protocol and data-type exchanges settled for this session.
struct SessionCaps {
    std::uint8_t field_version = kClientFieldVersion;
    std::uint16_t charset_id = kAl32Utf8;    // the database character set
    std::uint16_t ncharset_id = kAl16Utf16;  // the national character set
    bool tz_ex = true;                       // time zones travel in the data-type exchange
    std::uint32_t max_string_size = 4000;    // 32767 with extended strings
    // The database time zone as minutes east of UTC, when the data-type
    // exchange gave it as a fixed offset (TZ_EX); TIMESTAMP WITH LOCAL TIME
    // ZONE values arrive in it.
    std::optional<int> db_time_zone_minutes;
    // The session's time zone (set at logon to this machine's offset), in
    // which those values are shown.
    int session_time_zone_minutes = 0;
    std::vector<std::uint8_t> server_compile_caps;
    std::vector<std::uint8_t> server_runtime_caps;

    // Adopts the server's capabilities: field version, string size, TZ_EX.
    void AdoptServerCaps(std::vector<std::uint8_t> compile, std::vector<std::uint8_t> runtime);
};

// The client's compile-time capabilities (53 bytes) for a field version.
std::vector<std::uint8_t> ClientCompileCaps(std::uint8_t field_version);
// The client's runtime capabilities (7 bytes).
std::vector<std::uint8_t> ClientRuntimeCaps(bool tz_ex);

// One entry of the data-type list the client sends: the server picks the
// wire forms of result columns from it.
struct DataTypeEntry {
    std::uint16_t type;
    std::uint16_t converted;
    std::uint16_t representation;
};
std::span<const DataTypeEntry> ClientDataTypes();

}  // namespace vdb::oracle
