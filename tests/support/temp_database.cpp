/*
 * Creates a throwaway SQLite database from SQL text inside a TempFolder, and reads single values
 * back, each through a fresh connection.
 */
#include "temp_database.h"

#include <sqlite3.h>

#include <stdexcept>

#include "support/kordan_fixture.h"

namespace testsupport {

// path_ can be built from folder_ here because folder_ is declared first in the class and so is
// constructed first.
TempDatabase::TempDatabase(const std::string& sql, const std::string& file_name)
    : path_(folder_.File(file_name)) {
    // One transaction, no syncing: the file is thrown away after the test.
    RunSql(path_, "PRAGMA synchronous = OFF; BEGIN;" + sql + "; COMMIT;");
}

std::string TempDatabase::Scalar(const std::string& sql) const {
    sqlite3* db = nullptr;
    sqlite3_open(path_.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    std::string result;
    // Any failure (a prepare error, no row, or a NULL first column) leaves result empty. finalize
    // and close are still reached on every path.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr)
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

}  // namespace testsupport
