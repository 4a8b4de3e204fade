#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "db/driver.h"
#include "db/sqlite/sqlite_catalog.h"

struct sqlite3;

namespace vdb {

// The embedded KORDAN database: an SQLite file opened read-only. Queries are
// Oracle SQL, translated (sql_translator.h) and run with the Oracle-compatible
// functions registered; result kinds follow the Oracle types.
class SqliteSession : public DriverSession {
public:
    // Throws vdb::Error with SQLite's message when the file cannot be opened
    // or is not a database.
    SqliteSession(const std::string& path, std::function<std::int64_t()> clock);
    ~SqliteSession() override;

    std::unique_ptr<RowSet> Execute(std::string_view oracle_sql) override;
    const std::string& LastStatement() const override { return last_statement_; }

private:
    [[noreturn]] void Fail() const;

    sqlite3* db_ = nullptr;
    std::function<std::int64_t()> clock_;
    std::unique_ptr<SqliteCatalog> catalog_;
    std::string last_statement_;
};

}  // namespace vdb
