#pragma once

// A test suite over one demo database, served by the Oracle-protocol test
// server with its two usual users: scott/tiger (12c verifier) and
// legacy/Old-Pass1 (11g verifier).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "oracle_node_support.h"

namespace oracle_node {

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
        std::vector<std::string> options = {"--db", db_->string(), "--user", "scott:tiger:12c", "--user",
                                            "legacy:Old-Pass1:11g", "--idle-exit", "120"};
        options.insert(options.end(), extra.begin(), extra.end());
        return options;
    }

    static inline fs::path* dir_ = nullptr;
    static inline fs::path* db_ = nullptr;
};

}  // namespace oracle_node
