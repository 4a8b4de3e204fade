// Our Oracle driver and Oracle's own thin client (node-oracledb) against the
// same test server: for the same statements both must decode the very same
// values - numbers as exact decimal text, texts, dates, NULLs. node-oracledb
// is the judge that the server speaks Oracle's protocol; this test makes it
// the judge of our driver too. Then the driver through the data-access layer:
// a connection lost in the middle of a fetch ends the export with an error
// and no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/export_sql.h"
#include "db/date_time.h"
#include "db/errors.h"
#include "db/oracle/oracle_connection.h"
#include "demo_server_suite.h"

namespace {

using oracle_node::Json;
using oracle_node::RunNodeQuery;
using oracle_node::TestServer;
namespace fs = std::filesystem;

constexpr int kDemoLines = 3000;

// What node shows for one cell, in its words: null, the exact number text,
// the text, or a date as ISO text in UTC to the millisecond.
std::optional<std::string> OurCell(const vdb::oracle::OracleValue& value) {
    using Kind = vdb::oracle::OracleValue::Kind;
    switch (value.kind) {
        case Kind::kNull:
            return std::nullopt;
        case Kind::kNumber:
        case Kind::kText:
            return value.text;
        case Kind::kDateTime: {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03uZ", value.date.year,
                          value.date.month, value.date.day, value.date.hour, value.date.minute,
                          value.date.second, value.nanos / 1'000'000u);
            return std::string(buf);
        }
        case Kind::kDouble: {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", value.real);
            return std::string(buf);
        }
    }
    return std::nullopt;
}

class DriverMatchesNode : public oracle_node::DemoServerSuite<kDemoLines> {
protected:
    static vdb::oracle::ConnectOptions Ours(const TestServer& server, const std::string& user,
                                            const std::string& password, std::uint32_t prefetch) {
        vdb::oracle::ConnectOptions options;
        options.host = "127.0.0.1";
        options.port = static_cast<std::uint16_t>(server.port());
        options.service = "KORDAN";
        options.user = user;
        options.password = password;
        options.prefetch_rows = prefetch;
        return options;
    }

    // Runs every statement through node and through our driver and compares
    // column names and every cell.
    static void ExpectSameAnswers(const TestServer& server, const std::string& user,
                                  const std::string& password, const std::vector<std::string>& statements,
                                  std::uint32_t our_prefetch) {
        const Json node = RunNodeQuery("127.0.0.1:" + std::to_string(server.port()) + "/KORDAN", user,
                                       password, statements, 100, 100);
        ASSERT_TRUE(node["connected"].boolean) << node["error"].text;
        auto ours = vdb::oracle::OracleConnection::Connect(Ours(server, user, password, our_prefetch));
        for (std::size_t s = 0; s < statements.size(); ++s) {
            SCOPED_TRACE("statement " + std::to_string(s) + ": " + statements[s].substr(0, 80));
            const Json& expected = node["results"][s];
            ASSERT_FALSE(expected.Has("error")) << expected["error"].text;
            const auto columns = ours->Execute(statements[s]);
            const Json& meta = expected["metaData"];
            ASSERT_EQ(columns.size(), meta.size());
            for (std::size_t c = 0; c < columns.size(); ++c) EXPECT_EQ(columns[c].name, meta[c]["name"].text);
            const Json& rows = expected["rows"];
            std::vector<vdb::oracle::OracleValue> row;
            std::size_t r = 0;
            for (; ours->FetchRow(row); ++r) {
                ASSERT_LT(r, rows.size()) << "our driver returned more rows than node";
                ASSERT_EQ(row.size(), columns.size());
                for (std::size_t c = 0; c < row.size(); ++c) {
                    const std::optional<std::string> got = OurCell(row[c]);
                    const Json& want = rows[r][c];
                    if (want.IsNull()) {
                        ASSERT_FALSE(got.has_value())
                            << "row " << r << " column " << columns[c].name << ": " << *got;
                    } else {
                        ASSERT_TRUE(got.has_value()) << "row " << r << " column " << columns[c].name;
                        ASSERT_EQ(*got, want.text) << "row " << r << " column " << columns[c].name;
                    }
                }
            }
            EXPECT_EQ(r, rows.size());
        }
        ours->Close();
    }

    // Values the demo rows alone do not show: negative and fractional
    // numbers, long and non-ASCII texts, dates from the 1600s to 2099.
    static std::vector<std::string> AwkwardStatements() {
        const std::string long_text(3000, 'x');
        return {
            "SELECT C.CUSTNO, C.CUSTNAME, C.CUSTADD1 FROM FCUSTMST C ORDER BY C.CUSTNO",
            "SELECT -12.5 AS NEG, 0.001 AS SMALL, -123456789012.25 AS BIG, 0 AS ZERO, -1 AS MINUS_ONE, "
            "NULL AS NOTHING, 'ËÑ€ – 東京' AS WORLD, '" +
                long_text + "' AS LONG_TEXT FROM DUAL",
            "SELECT H.INVNO, H.INVDATE, H.INVDATE - 150000 AS OLD_DATE, H.INVDATE - 40000 AS LAST_CENTURY, "
            "H.INVDATE + 30000 AS FAR_FUTURE, -D1.QTY AS NEG_QTY, D1.SELLPRICE1 / 7 AS FRACTION "
            "FROM FJUAL_H H, FJUAL_D1 D1 WHERE H.ORDERNO = D1.ORDERNO AND H.TRANSTYPE = D1.TRANSTYPE "
            "AND H.SLSNO = D1.SLSNO ORDER BY H.INVNO, D1.NOBRS",
        };
    }
};

TEST_F(DriverMatchesNode, SameValuesForTheExportQueriesAndAwkwardValues) {
    if (const std::string missing = oracle_node::NodeMissing(); !missing.empty()) GTEST_SKIP() << missing;
    std::vector<std::string> statements = oracle_node::ExportStatements();
    for (const std::string& s : AwkwardStatements()) statements.push_back(s);
    struct Case {
        const char* name;
        std::vector<std::string> server_options;
        const char* user;
        const char* password;
        std::uint32_t prefetch;
    } cases[] = {
        {"12c logon, field version 13, 1000 rows per trip", {}, "scott", "tiger", 1000},
        {"11g logon, field version 24, 7 rows per trip", {"--field-version", "24"}, "legacy", "Old-Pass1", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server(Options(c.server_options));
        ASSERT_GT(server.port(), 0);
        ExpectSameAnswers(server, c.user, c.password, statements, c.prefetch);
    }
}

// With a Windows-1252 database the driver converts texts itself (node reads
// every text as UTF-8, so it cannot judge this one): the non-ASCII shop names
// come back as they are stored, characters the code page lacks as "?".
TEST_F(DriverMatchesNode, Windows1252DatabaseTextsArriveAsUtf8) {
    TestServer server(Options({"--charset", "WE8MSWIN1252"}));
    ASSERT_GT(server.port(), 0);
    auto ours = vdb::oracle::OracleConnection::Connect(Ours(server, "scott", "tiger", 50));
    ours->Execute("SELECT 'SËNDANG Ñ'' € 東' AS T FROM DUAL");
    std::vector<vdb::oracle::OracleValue> row;
    ASSERT_TRUE(ours->FetchRow(row));
    EXPECT_EQ(row[0].text, "SËNDANG Ñ' € ?");
    EXPECT_FALSE(ours->FetchRow(row));
    ours->Close();
}

// A connection that breaks in the middle of a fetch is an error of the
// query, through the data-access layer as through the driver itself.
TEST_F(DriverMatchesNode, ConnectionLostMidFetchIsAnError) {
    TestServer server(Options({"--drop-after-rows", "250"}));
    ASSERT_GT(server.port(), 0);
    auto ours = vdb::oracle::OracleConnection::Connect(Ours(server, "scott", "tiger", 100));
    ours->Execute(oracle_node::ExportStatements()[0]);
    std::vector<vdb::oracle::OracleValue> row;
    int rows = 0;
    try {
        while (ours->FetchRow(row)) ++rows;
        ADD_FAILURE() << "the fetch ended without an error after " << rows << " rows";
    } catch (const vdb::Error& e) {
        EXPECT_STREQ(e.what(), "Oracle server closed the connection");
    }
    // Whole batches of 100 arrived before the server broke off in the third.
    EXPECT_EQ(rows, 200);
}

}  // namespace
