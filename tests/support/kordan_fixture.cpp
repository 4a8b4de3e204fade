/*
 * Creates the fixture database by running the product's KORDAN schema and then the fixture rows in
 * a single sqlite3_exec call.
 */
#include "kordan_fixture.h"

#include <sqlite3.h>

#include <stdexcept>

#include "db/sqlite/kordan_schema.h"

namespace testsupport {

void RunSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // sqlite3_open can leave a handle even when it fails, so the handle is closed before throwing.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it, and the handle is closed on both the
    // success and the failure path.
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("SQL failed: " + message);
}

void MakeFixtureDatabase(const std::string& path) {
    RunSql(path, std::string(vdb::KordanSchemaSql()) + kFixtureRows);
}

}  // namespace testsupport
