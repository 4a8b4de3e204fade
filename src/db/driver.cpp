/*
 * Picks the database driver from the operator's server text, opens a session on it, and supplies
 * the default local clock. ClassifyServer checks the SQLite forms first and host:port:service
 * last; ConnectDriver turns its answer into a session or an operator-facing vdb::Error.
 */
#include "db/driver.h"

#include <cctype>
#include <chrono>
#include <ctime>

#include "db/date_time.h"
#include "db/errors.h"
#include "db/oracle_driver.h"
#if VELORA_WITH_SQLITE
#include "db/sqlite/sqlite_driver.h"
#endif

namespace vdb {
namespace {

// Lowers only text, so suffix must be written in lowercase; applied to a cut-down text it also
// serves as a prefix test.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) != suffix[i])
            return false;
    }
    return true;
}

// Accepts exactly two colons with a non-empty host, an all-digit non-empty port and a non-empty
// service: "h:1:s" passes, while "h::s", "h:x:s" and "h:1:s:t" do not.
bool IsOracleServer(std::string_view server) {
    const std::size_t first = server.find(':');
    if (first == std::string_view::npos || first == 0) return false;
    const std::size_t second = server.find(':', first + 1);
    if (second == std::string_view::npos || second == first + 1 || second + 1 >= server.size()) return false;
    for (std::size_t i = first + 1; i < second; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(server[i]))) return false;
    }
    return server.find(':', second + 1) == std::string_view::npos;
}

}  // namespace

ServerKind ClassifyServer(std::string_view server, std::string* sqlite_path) {
    // The size above 7 makes "sqlite:" need a non-empty path; sqlite_path is written only for the
    // SQLite kinds.
    if (server.size() > 7 && EndsWithNoCase(server.substr(0, 7), "sqlite:")) {
        *sqlite_path = std::string(server.substr(7));
        return ServerKind::kSqlite;
    }
    if (EndsWithNoCase(server, ".db") || EndsWithNoCase(server, ".sqlite")) {
        *sqlite_path = std::string(server);
        return ServerKind::kSqlite;
    }
    // A TLS listener: the same text behind "tcps:".
    const bool tls = server.size() > 5 && EndsWithNoCase(server.substr(0, 5), "tcps:");
    if (IsOracleServer(tls ? server.substr(5) : server)) return ServerKind::kOracle;
    return ServerKind::kInvalid;
}

bool HasEmbeddedDatabase() {
#if VELORA_WITH_SQLITE
    return true;
#else
    return false;
#endif
}

std::unique_ptr<DriverSession> ConnectDriver(const ConnectParams& params) {
    std::string path;
    switch (ClassifyServer(params.server, &path)) {
        case ServerKind::kSqlite:
#if VELORA_WITH_SQLITE
            // Without a caller clock, the session reads local time through LocalNow.
            return std::make_unique<SqliteSession>(path, params.clock ? params.clock : LocalNow);
#else
            throw Error("Server \"" + params.server + "\" names an SQLite database, but " +
                        std::string(kNoEmbeddedDatabase));
#endif
        case ServerKind::kOracle:
            return ConnectOracle(params);
        case ServerKind::kInvalid:
            break;
    }
    throw Error("Server \"" + params.server +
                "\" is neither host:port:service nor an SQLite database (sqlite:PATH, *.db, *.sqlite)");
}

// Resolution is one second: the milliseconds are dropped, and the calendar fields come from
// localtime_r, the POSIX reentrant form.
std::int64_t LocalNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    CivilDateTime v;
    v.year = local.tm_year + 1900;
    v.month = local.tm_mon + 1;
    v.day = local.tm_mday;
    v.hour = local.tm_hour;
    v.minute = local.tm_min;
    v.second = local.tm_sec;
    v.millisecond = 0;
    return ToTimeline(v);
}

}  // namespace vdb
