#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "db/row_set.h"

namespace vdb {

struct ConnectParams {
    std::string user;
    std::string password;
    std::string server;
    // Local time now, on the timeline of date_time.h (CURRENT_DATE, SYSDATE).
    std::function<std::int64_t()> clock;
    // True when the operator wants the current wait on the server to end
    // (vdb::Cancelled). May be empty.
    std::function<bool()> cancel_check;
};

// A connected session of one database driver.
class DriverSession {
public:
    virtual ~DriverSession() = default;
    // Runs one SELECT in Oracle SQL and returns all its rows. Throws
    // vdb::Error carrying the driver's message. Never writes.
    virtual std::unique_ptr<RowSet> Execute(std::string_view oracle_sql) = 0;
    // The statement last sent to the database (for the embedded database,
    // the translated SQL), for developers.
    virtual const std::string& LastStatement() const = 0;
};

// How a server text names a database.
enum class ServerKind {
    kOracle,  // host:port:service, tcps:host:port:service
    kSqlite,  // sqlite:PATH, or a path ending in .db or .sqlite
    kInvalid,
};
ServerKind ClassifyServer(std::string_view server, std::string* sqlite_path);

// True when this build carries the embedded (SQLite) database; the Windows
// build reaches KORDAN over the Oracle driver only.
bool HasEmbeddedDatabase();
// What a build without it says when asked for the embedded database.
inline constexpr std::string_view kNoEmbeddedDatabase = "this build has no embedded database";

// Chooses the driver by the server text and connects. Throws vdb::Error with
// a message the operator can act on.
std::unique_ptr<DriverSession> ConnectDriver(const ConnectParams& params);

// Local time now on the timeline of date_time.h.
std::int64_t LocalNow();

}  // namespace vdb
