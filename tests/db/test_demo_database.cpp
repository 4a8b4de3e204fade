// The demo generator, run as the program it is: deterministic files, the
// export's templates running on what it writes, clear refusals.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "db/connection.h"
#include "db/query.h"
#include "support/kordan_templates.h"
#include "support/temp_database.h"

namespace {

namespace fs = std::filesystem;

// Returns an empty string when VELORA_BUILD_DIR is unset or the program is not at the expected
// path. SetUp then skips every test.
std::string Generator() {
    const char* build = std::getenv("VELORA_BUILD_DIR");
    if (build == nullptr) return "";
    const fs::path program = fs::path(build) / "tools" / "kordan_demo_db" / "kordan-demo-db";
    return fs::exists(program) ? program.string() : "";
}

// Output is thrown away. The result is the program's exit code, or -1 when it did not exit
// normally, for example when a signal killed it.
int RunCommand(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DemoDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = Generator();
        if (program_.empty()) GTEST_SKIP() << "kordan-demo-db not built (VELORA_BUILD_DIR unset)";
    }
    // Opens a fresh connection for each call and returns the first column of the first row as
    // text.
    std::string Scalar(const fs::path& db, const std::string& sql) {
        vdb::Connection connection;
        connection.SetServer("sqlite:" + db.string());
        connection.Open();
        vdb::Query query(&connection);
        query.Sql().SetText(sql);
        query.Open();
        return query.FieldByIndex(0).AsText();
    }

    std::string program_;
    // Built from trivial SQL, it serves for its folder and for its database file, which the
    // refusal test uses as a file that already exists.
    testsupport::TempDatabase scratch_{"SELECT 1"};
};

// Seed 7 twice must give identical bytes, and seed 8 must differ. The row counts follow --lines
// and --products, and no ".part" file may remain next to the output.
TEST_F(DemoDatabase, SameSeedSameFileAndTheRequestedSizes) {
    const fs::path a = scratch_.dir() / "a.db", b = scratch_.dir() / "b.db", c = scratch_.dir() / "c.db";
    ASSERT_EQ(RunCommand(program_ + " --out " + a.string() + " --lines 250 --products 30 --seed 7"), 0);
    ASSERT_EQ(RunCommand(program_ + " --out " + b.string() + " --lines 250 --products 30 --seed 7"), 0);
    ASSERT_EQ(RunCommand(program_ + " --out " + c.string() + " --lines 250 --products 30 --seed 8"), 0);
    EXPECT_EQ(Bytes(a), Bytes(b));
    EXPECT_NE(Bytes(a), Bytes(c));
    EXPECT_EQ(Scalar(a, "SELECT COUNT(*) FROM fjual_d1"), "250");
    EXPECT_EQ(Scalar(a, "SELECT COUNT(*) FROM fmaster"), "30");
    EXPECT_FALSE(fs::exists(a.string() + ".part"));
}

TEST_F(DemoDatabase, TheSalesTemplateRunsOnGeneratedDataWithItsAwkwardValues) {
    const fs::path db = scratch_.dir() / "demo.db";
    ASSERT_EQ(RunCommand(program_ + " --out " + db.string() + " --lines 3000 --products 50"), 0);
    std::string sql = kordan_templates::kSqlPenjualanDetail;
    // 11 is the length of each marker, so the replace swaps exactly the marked date for a wider
    // period covering the generated data.
    sql.replace(sql.find("01-JAN-2017"), 11, "1-Jan-17");
    sql.replace(sql.find("31-JAN-2018"), 11, "31-Dec-18");
    vdb::Connection connection;
    connection.SetServer(db.string());
    connection.Open();
    vdb::Query query(&connection);
    query.Sql().SetText(sql);
    query.Open();
    // Every line of every numbered invoice, counted another way.
    EXPECT_EQ(std::to_string(query.RecordCount()),
              Scalar(db,
                     "SELECT COUNT(*) FROM fjual_d1 d, fjual_h h WHERE h.orderno = d.orderno "
                     "AND h.slsno = d.slsno AND h.transtype = d.transtype AND h.invno IS NOT NULL"));
    // Each flag notes that some generated value has a single quote, a negative GROSS or a NULL
    // text, so the template is shown to handle these values.
    bool quote = false, negative = false, null_text = false;
    for (query.First(); !query.Eof(); query.Next()) {
        for (int i = 0; i < query.FieldCount(); ++i) {
            const vdb::Field& f = query.FieldByIndex(i);
            const std::string text = f.AsText();
            quote |= text.find('\'') != std::string::npos;
            negative |= f.Name() == "GROSS" && !text.empty() && text[0] == '-';
            null_text |= f.Kind() == vdb::FieldKind::kString && f.IsNull();
        }
    }
    EXPECT_TRUE(quote);
    EXPECT_TRUE(negative);
    EXPECT_TRUE(null_text);
}

// Exit code 1 means the output file already exists, and the file must stay unchanged. Exit code 2
// covers a missing --out, a negative or non-numeric count and an unknown option, none of which may
// create x.db in the working folder.
TEST_F(DemoDatabase, RefusesToReplaceAFileAndBadArguments) {
    const fs::path existing = scratch_.dir() / "kordan.db";
    const std::string before = Bytes(existing);
    EXPECT_EQ(RunCommand(program_ + " --out " + existing.string()), 1);
    EXPECT_EQ(Bytes(existing), before);
    EXPECT_EQ(RunCommand(program_ + " --lines 10"), 2);
    EXPECT_EQ(RunCommand(program_ + " --out x.db --lines -5"), 2);
    EXPECT_EQ(RunCommand(program_ + " --out x.db --products abc"), 2);
    EXPECT_EQ(RunCommand(program_ + " --out x.db --colour red"), 2);
    EXPECT_FALSE(fs::exists("x.db"));
}

}  // namespace
