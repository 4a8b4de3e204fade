#pragma once

// A test suite over one demo database, served by the Oracle-protocol test
// server with its two usual users: scott/tiger (12c verifier) and
// legacy/Old-Pass1 (11g verifier).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/export_sql.h"
#include "db/date_time.h"
#include "db/sql_lines.h"
#include "oracle_node_support.h"

namespace oracle_node {

// The whole period of the demo data: 2017 and 2018.
inline velora::TExportFilter DemoPeriod() {
    velora::TExportFilter filter;
    filter.start_date = vdb::EncodeDateTime({2017, 1, 1, 0, 0, 0, 0});
    filter.end_date = vdb::EncodeDateTime({2018, 12, 31, 0, 0, 0, 0});
    return filter;
}

// The export's three queries over the demo period: the sales, the master of
// the products sold, the master of all products.
inline std::vector<std::string> ExportStatements() {
    vdb::SqlLines sales, master_sold, master_all;
    velora::BuildSalesSql(DemoPeriod(), sales);
    velora::BuildMasterSql(DemoPeriod(), true, master_sold);
    velora::BuildMasterSql(DemoPeriod(), false, master_all);
    return {sales.Text(), master_sold.Text(), master_all.Text()};
}

template <int kDemoLines>
class DemoServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(fs::temp_directory_path() /
                            ("ora-demo-" + std::to_string(getpid()) + "-" + std::to_string(kDemoLines)));
        fs::create_directories(*dir_);
        db_ = new fs::path(MakeDemoDatabase(*dir_, kDemoLines));
    }
    static void TearDownTestSuite() {
        if (dir_ != nullptr) fs::remove_all(*dir_);
        delete dir_;
        delete db_;
        dir_ = db_ = nullptr;
    }

    // The server's options for the demo database and both users, then `extra`.
    static std::vector<std::string> Options(std::vector<std::string> extra = {}) {
        std::vector<std::string> options = {
            "--db",   db_->string(),          "--user",      "scott:tiger:12c",
            "--user", "legacy:Old-Pass1:11g", "--idle-exit", "120"};
        options.insert(options.end(), extra.begin(), extra.end());
        return options;
    }

    static inline fs::path* dir_ = nullptr;
    static inline fs::path* db_ = nullptr;
};

}  // namespace oracle_node
