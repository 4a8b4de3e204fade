// velora-export over the direct Oracle driver, against the test server that
// answers from a demo database: it writes the same sales file as the export
// straight from that database; a connection lost in the middle of the fetch
// ends the run with an error and leaves no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oracle_node_support.h"
#include "support/file_bytes.h"

namespace {

using testsupport::ReadFile;

using oracle_node::TestServer;
namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    if (fs::exists(dir))
        for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class ExportOverOracle : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ora-export-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "home");
        db_ = oracle_node::MakeDemoDatabase(dir_, 2000);
        // The exporter's settings and password come from this test's own home.
        setenv("HOME", (dir_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "home/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "home/data").c_str(), 1);
        setenv("VELORA_PASSWORD", "tiger", 1);
    }
    void TearDown() override {
        unsetenv("VELORA_PASSWORD");
        fs::remove_all(dir_);
    }

    int Export(const std::string& server, const fs::path& target) {
        int code = -1;
        oracle_node::RunChild({VELORA_EXPORT_PROGRAM, "--server", server, "--user", "scott", "--from",
                               "2017-01-01", "--to", "2018-12-31", "--dir", target.string()},
                              "", std::chrono::seconds(300), &code);
        return code;
    }

    std::vector<std::string> ServerOptions(std::vector<std::string> extra = {}) const {
        std::vector<std::string> options = {"--db",        db_.string(), "--user", "scott:tiger:12c",
                                            "--idle-exit", "120"};
        options.insert(options.end(), extra.begin(), extra.end());
        return options;
    }

    fs::path dir_;
    fs::path db_;
};

TEST_F(ExportOverOracle, WritesTheSameSalesFileAsTheEmbeddedDatabase) {
    TestServer server(ServerOptions());
    ASSERT_GT(server.port(), 0);
    ASSERT_EQ(Export("127.0.0.1:" + std::to_string(server.port()) + ":KORDAN", dir_ / "oracle"), 0);
    ASSERT_EQ(Export("sqlite:" + db_.string(), dir_ / "embedded"), 0);

    // The same sales file, name (but for the time of the run) and bytes; a
    // product master beside it in both (its title carries the time of the
    // run, so its bytes differ).
    const auto over_oracle = FilesIn(dir_ / "oracle");
    const auto embedded = FilesIn(dir_ / "embedded");
    ASSERT_EQ(over_oracle.size(), 2u);
    ASSERT_EQ(embedded.size(), 2u);
    EXPECT_EQ(over_oracle[0].extension(), ".xls");
    EXPECT_EQ(embedded[0].extension(), ".xls");
    EXPECT_EQ(over_oracle[1].extension(), ".csv");
    // The names end in the time of the run ("...-174608.csv"): compare what comes before.
    auto without_time = [](const fs::path& file) {
        const std::string stem = file.stem().string();
        return stem.substr(0, stem.rfind('-'));
    };
    EXPECT_EQ(without_time(over_oracle[1]), without_time(embedded[1]));
    EXPECT_EQ(without_time(over_oracle[1]), "KORDAN-PENJUALAN-2017-01-01 to 2018-12-31");
    EXPECT_EQ(ReadFile(over_oracle[1]), ReadFile(embedded[1]));
}

TEST_F(ExportOverOracle, ConnectionLostMidFetchWritesNothing) {
    TestServer server(ServerOptions({"--drop-after-rows", "300"}));
    ASSERT_GT(server.port(), 0);
    EXPECT_NE(Export("127.0.0.1:" + std::to_string(server.port()) + ":KORDAN", dir_ / "oracle"), 0);
    EXPECT_TRUE(FilesIn(dir_ / "oracle").empty());
}

}  // namespace
