#pragma once

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace testsupport {

// A database file in a fresh temporary folder, made from SQL text with
// SQLite directly (as anyone with ordinary SQLite tools would), removed at
// the end of the test.
class TempDatabase {
public:
    explicit TempDatabase(const std::string& sql, const std::string& file_name = "kordan.db");

    const std::string& path() const { return path_; }
    const std::filesystem::path& dir() const { return folder_.path(); }

    // The first column of the first row of `sql`, run with a separate
    // SQLite connection; empty when there is none.
    std::string Scalar(const std::string& sql) const;

private:
    TempFolder folder_;
    std::string path_;
};

}  // namespace testsupport
