#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "db/date_time.h"

namespace dbtest {

// A database file in a fresh temporary folder, made from SQL text with
// SQLite directly (as anyone with ordinary SQLite tools would), removed at
// the end of the test.
class TempDatabase {
public:
    explicit TempDatabase(const std::string& sql, const std::string& file_name = "kordan.db") {
        std::string pattern = (std::filesystem::temp_directory_path() / "vdbtest-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        path_ = (dir_ / file_name).string();
        sqlite3* db = nullptr;
        if (sqlite3_open(path_.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open failed");
        char* error = nullptr;
        // One transaction, no syncing: the file is thrown away after the test.
        const std::string script = "PRAGMA synchronous = OFF; BEGIN;" + sql + "; COMMIT;";
        if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            sqlite3_close(db);
            throw std::runtime_error("fixture SQL failed: " + message);
        }
        sqlite3_close(db);
    }
    ~TempDatabase() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    const std::string& path() const { return path_; }
    const std::filesystem::path& dir() const { return dir_; }

    // Runs SQL on the file with a separate, writable SQLite connection.
    std::string Scalar(const std::string& sql) const {
        sqlite3* db = nullptr;
        sqlite3_open(path_.c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr)
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return result;
    }

private:
    std::filesystem::path dir_;
    std::string path_;
};

// A fixed "now" for CURRENT_DATE: 2024-05-06 14:15:16 local time.
inline std::int64_t FixedNow() {
    vdb::CivilDateTime v;
    v.year = 2024;
    v.month = 5;
    v.day = 6;
    v.hour = 14;
    v.minute = 15;
    v.second = 16;
    v.millisecond = 0;
    return vdb::ToTimeline(v);
}

}  // namespace dbtest
