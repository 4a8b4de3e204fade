// Oracle's own thin client (node-oracledb, thin mode) against the test
// server: if node decodes what the server sends into exactly the values the
// embedded engine returns, the server speaks Oracle's protocol, not a dialect
// of our own.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/export_sql.h"
#include "db/date_time.h"
#include "db/driver.h"
#include "db/row_set.h"
#include "db/sql_lines.h"
#include "demo_server_suite.h"

namespace {

using oracle_node::Json;
using oracle_node::RunNodeQuery;
using oracle_node::TestServer;
namespace fs = std::filesystem;

// The line count of the suite's demo database, and also the row count the error test expects from
// fjual_d1.
constexpr int kDemoLines = 5000;

class NodePeer : public oracle_node::DemoServerSuite<kDemoLines> {
protected:
    // Skips every test when node or its oracledb module is absent; SetUpTestSuite still builds the
    // database.
    void SetUp() override {
        const std::string missing = oracle_node::NodeMissing();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }

    // The usual users and one whose password the server reads from its environment.
    static std::vector<std::string> Options(std::vector<std::string> extra = {}) {
        // The variable is set in this process before TestServer forks, so the server inherits it.
        // The envuser entry goes before the test's own extra options, and since this Options hides
        // the suite's, every server here has three users.
        setenv("ORA_NODE_PEER_PASSWORD", "From-Env9", 1);
        extra.insert(extra.begin(), {"--user", "envuser:env:ORA_NODE_PEER_PASSWORD:12c"});
        return DemoServerSuite::Options(std::move(extra));
    }
    static std::string Easy(const TestServer& server, const std::string& service = "KORDAN") {
        return "127.0.0.1:" + std::to_string(server.port()) + "/" + service;
    }

    // The expected answer: the same SQL run through the driver directly on the suite's SQLite
    // file, which SetUpTestSuite must already have created.
    static std::unique_ptr<vdb::RowSet> Engine(const std::string& sql) {
        vdb::ConnectParams params;
        params.server = "sqlite:" + db_->string();
        params.clock = vdb::LocalNow;
        return vdb::ConnectDriver(params)->Execute(sql);
    }
};

// The dbTypeName that node should report. A declared base type decides first, with FLOAT also
// shown as NUMBER; without one, the field kind decides: numeric kinds give NUMBER, date-times give
// DATE, and everything else gives VARCHAR2.
std::string ExpectedTypeName(const vdb::OracleType& type, vdb::FieldKind kind) {
    using Base = vdb::OracleType::Base;
    switch (type.base) {
        case Base::kVarchar2:
            return "VARCHAR2";
        case Base::kChar:
            return "CHAR";
        case Base::kNumber:
        case Base::kFloat:
            return "NUMBER";
        case Base::kDate:
            return "DATE";
        case Base::kTimestamp:
            return "TIMESTAMP";
        default:
            break;
    }
    if (vdb::IsNumericKind(kind)) return "NUMBER";
    if (kind == vdb::FieldKind::kDateTime) return "DATE";
    return "VARCHAR2";
}

// Node's ISO text of a DATE (TZ=UTC) in the engine's form
// "YYYY-MM-DD HH:MM:SS" with ".fff" only when there are milliseconds.
std::string FromIso(std::string iso) {
    // Only text of at least 24 characters with T at index 10 and a trailing Z is rewritten:
    // 2017-03-01T10:11:12.000Z becomes 2017-03-01 10:11:12, while a .345 fraction would stay;
    // other text is returned unchanged.
    if (iso.size() >= 24 && iso[10] == 'T' && iso.back() == 'Z') {
        iso[10] = ' ';
        iso.pop_back();
        if (iso.substr(19) == ".000") iso.resize(19);
    }
    return iso;
}

// One engine cell against what node decoded.
void ExpectCell(const vdb::ColumnDescription& column, const vdb::RowSet::Cell& cell, const Json& got,
                const std::string& where) {
    SCOPED_TRACE(where + " column " + column.name);
    using Tag = vdb::RowSet::Tag;
    // An engine NULL must arrive as JSON null; got.text is printed only to show what came instead.
    if (cell.tag == Tag::kNull) {
        EXPECT_TRUE(got.IsNull()) << got.text;
        return;
    }
    // Every non-null value must arrive as a JSON string; a fatal failure here leaves only this
    // function.
    ASSERT_EQ(got.type, Json::Type::kString);
    switch (cell.tag) {
        case Tag::kInteger:
            EXPECT_EQ(got.text, std::to_string(cell.integer));
            break;
        case Tag::kDouble: {
            // Exact: the decimal text node shows reads back as the very double.
            char* end = nullptr;
            // Leftover characters after the number fail the first check; node's -.5, for instance,
            // reads back as -0.5.
            const double value = std::strtod(got.text.c_str(), &end);
            EXPECT_EQ(*end, '\0') << got.text;
            EXPECT_EQ(value, cell.real) << got.text;
            break;
        }
        case Tag::kDateTime:
            // The engine's serial date is turned into ISO text and compared with node's text after
            // FromIso puts it in the same form.
            EXPECT_EQ(FromIso(got.text), vdb::FormatIsoDateTime(vdb::SerialToTimeline(cell.real)));
            break;
        case Tag::kText:
            EXPECT_EQ(got.text, std::string(cell.text));
            break;
        // Cells with any other tag are not compared.
        default:
            break;
    }
}

// Every column description and cell of the engine's answer against node's.
void ExpectSameAsEngine(const vdb::RowSet& engine, const Json& result, const std::string& what) {
    SCOPED_TRACE(what);
    // A statement error fails the check with node's message before any columns are compared.
    ASSERT_FALSE(result.Has("error")) << result["error"].text;
    const Json& meta = result["metaData"];
    ASSERT_EQ(meta.size(), engine.column_count());
    for (std::size_t c = 0; c < engine.column_count(); ++c) {
        const vdb::ColumnDescription& column = engine.columns()[c];
        EXPECT_EQ(meta[c]["name"].text, column.name);
        EXPECT_EQ(meta[c]["dbTypeName"].text, ExpectedTypeName(column.type, column.kind)) << column.name;
        // Precision and scale are checked only for a declared NUMBER with a precision; a negative
        // declared scale is expected to show as 0.
        if (column.type.base == vdb::OracleType::Base::kNumber && column.type.precision > 0) {
            EXPECT_EQ(meta[c]["precision"].number, column.type.precision) << column.name;
            EXPECT_EQ(meta[c]["scale"].number, column.type.scale < 0 ? 0 : column.type.scale) << column.name;
        }
    }
    const Json& rows = result["rows"];
    // Row counts must agree before cells are compared, so a shortened fetch fails here.
    ASSERT_EQ(static_cast<std::int64_t>(rows.size()), engine.row_count());
    vdb::RowCursor cursor(engine);
    for (std::int64_t r = 0; r < engine.row_count(); ++r) {
        for (std::size_t c = 0; c < engine.column_count(); ++c) {
            ExpectCell(engine.columns()[c], cursor.At(r, c), rows[static_cast<std::size_t>(r)][c],
                       "row " + std::to_string(r));
            // HasFailure counts every failure in the test so far, so after any earlier failure,
            // later calls stop after their first cell.
            if (::testing::Test::HasFailure()) return;  // one wrong cell is enough to read
        }
    }
}

using oracle_node::ExportStatements;

// Each case is a separate node run with one logon; refused logons must not stop the server, which
// is checked at the end.
TEST_F(NodePeer, LogsOnWithBothVerifiersAndRefusesAsOracleDoes) {
    TestServer server(Options());
    ASSERT_GT(server.port(), 0);
    const std::string port = std::to_string(server.port());
    auto descriptor = [&](const std::string& connect_data) {
        return "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=127.0.0.1)(PORT=" + port +
               "))(CONNECT_DATA=" + connect_data + "))";
    };
    // error holds text expected in node's message: ORA-01017 for wrong credentials, NJS-518 and
    // NJS-519 for the unknown service name and SID cases.
    struct Case {
        std::string name, connect, user, password, error;  // error empty: logs on
    } cases[] = {
        {"12c verifier", Easy(server), "scott", "tiger", ""},
        {"11g verifier", Easy(server), "legacy", "Old-Pass1", ""},
        {"user name in capitals", Easy(server), "SCOTT", "tiger", ""},
        {"password from the server's environment", Easy(server), "envuser", "From-Env9", ""},
        {"the variable's name is no password", Easy(server), "envuser", "ORA_NODE_PEER_PASSWORD",
         "ORA-01017"},
        {"service name in small letters", Easy(server, "kordan"), "scott", "tiger", ""},
        {"SID in a full descriptor", descriptor("(SID=KORDAN)"), "legacy", "Old-Pass1", ""},
        {"wrong 12c password", Easy(server), "scott", "tigre", "ORA-01017"},
        {"password in other case", Easy(server), "scott", "TIGER", "ORA-01017"},
        {"wrong 11g password", Easy(server), "legacy", "old-pass1", "ORA-01017"},
        {"unknown user", Easy(server), "nobody", "tiger", "ORA-01017"},
        {"unknown service", Easy(server, "ORCL"), "scott", "tiger", "NJS-518"},
        {"unknown SID", descriptor("(SID=ORCL)"), "scott", "tiger", "NJS-519"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json out = RunNodeQuery(c.connect, c.user, c.password, {"SELECT 42 AS answer FROM DUAL"});
        if (c.error.empty()) {
            // A successful logon must also run the query and close without a closeError.
            ASSERT_TRUE(out["connected"].boolean) << out["error"].text;
            EXPECT_EQ(out["results"][0]["rows"][0][0].text, "42");
            EXPECT_FALSE(out.Has("closeError")) << out["closeError"].text;
        } else {
            EXPECT_FALSE(out["connected"].boolean);
            EXPECT_NE(out["error"].text.find(c.error), std::string::npos) << out["error"].text;
        }
    }
    EXPECT_TRUE(server.Running());
}

TEST_F(NodePeer, FollowsResendAndRedirectToTheService) {
    // Each option set gets a fresh server, which its destructor stops at the end of the iteration;
    // the trace names only the last option.
    for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{
             {"--resend-connect"}, {"--redirect-connect"}, {"--resend-connect", "--redirect-connect"}}) {
        SCOPED_TRACE(extra.back());
        TestServer server(Options(extra));
        const Json out = RunNodeQuery(Easy(server), "legacy", "Old-Pass1", {"SELECT 7 AS n FROM DUAL"});
        ASSERT_TRUE(out["connected"].boolean) << out["error"].text;
        EXPECT_EQ(out["results"][0]["rows"][0][0].text, "7");
    }
}

// The three export queries over the demo period, fetched 100 rows at a time
// (the sales query brings thousands of rows), at the field version a 19c
// server offers and at the newest one node knows. Each runs twice in the
// session: node then re-executes its cached cursor, and with
// --cache-results the server answers from the rows it kept (here also with
// the piggybacks and return parameters real servers add).
TEST_F(NodePeer, ExportTemplatesArriveAsTheEngineReturnsThem) {
    // The expected results come from the engine once and serve every configuration.
    const std::vector<std::string> templates = ExportStatements();
    const char* names[] = {"sales", "master of the products sold", "master of all products"};
    std::vector<std::unique_ptr<vdb::RowSet>> expected;
    for (const std::string& sql : templates) expected.push_back(Engine(sql));
    // More than 1000 sales rows at 100 rows per fetch means more than ten batches.
    ASSERT_GT(expected[0]->row_count(), 1000);  // many batches
    std::vector<std::string> statements = templates;
    // The templates run twice in order, so statements i and i + 3 share expected result i % 3;
    // e.g. i = 4 is the master of the products sold, run again.
    statements.insert(statements.end(), templates.begin(), templates.end());

    const std::vector<std::vector<std::string>> configurations = {
        {"--field-version", "13"},
        {"--field-version", "24"},
        {"--cache-results", "--server-extras"},
    };
    for (const std::vector<std::string>& extra : configurations) {
        // Trace labels such as --field-version 13 or --cache-results --server-extras.
        SCOPED_TRACE(extra[0] + (extra.size() > 1 ? " " + extra[1] : ""));
        TestServer server(Options(extra));
        const Json out = RunNodeQuery(Easy(server), "scott", "tiger", statements, 100, 100);
        ASSERT_TRUE(out["connected"].boolean) << out["error"].text;
        for (std::size_t i = 0; i < statements.size(); ++i)
            ExpectSameAsEngine(*expected[i % 3], out["results"][i],
                               std::string(names[i % 3]) + (i >= 3 ? ", run again" : ""));
    }
}

TEST_F(NodePeer, AwkwardValuesArriveExactly) {
    // One row mixing non-ASCII text, NULL, numbers with and without fractions, dates in 1900, year
    // 101 and 2099, and 400 characters of text.
    const std::string sql =
        "SELECT 'Zoë – € 漢字' AS txt, NULL AS nothing, -0.5 AS half, 123456789012345678 AS big, "
        "-99.99 AS neg, 0.000001 AS tiny, 1234.5678 AS frac, "
        "TO_DATE('1900-02-28 23:59:59', 'YYYY-MM-DD HH24:MI:SS') AS old_day, "
        "TO_DATE('0101-01-01', 'YYYY-MM-DD') AS first_century, "
        "TO_DATE('2099-12-31 12:00:00', 'YYYY-MM-DD HH24:MI:SS') AS late_day, "
        "'" +
        std::string(400, 'y') + "' AS long_text FROM DUAL";
    const auto expected = Engine(sql);
    TestServer server(Options());
    const Json out = RunNodeQuery(Easy(server), "scott", "tiger", {sql});
    ASSERT_TRUE(out["connected"].boolean) << out["error"].text;
    ExpectSameAsEngine(*expected, out["results"][0], "awkward values");
    // Written out by hand as well, so that a fault shared by engine and
    // comparison still shows.
    const Json& row = out["results"][0]["rows"][0];
    EXPECT_EQ(row[0].text, "Zoë – € 漢字");
    EXPECT_TRUE(row[1].IsNull());
    // Node shows Oracle's number text without a leading zero, as in -.5 here and .000001 below.
    EXPECT_EQ(row[2].text, "-.5");
    EXPECT_EQ(row[3].text, "123456789012345678");
    EXPECT_EQ(row[4].text, "-99.99");
    EXPECT_EQ(row[5].text, ".000001");
    EXPECT_EQ(row[6].text, "1234.5678");
    // Dates arrive as ISO text in UTC, the zone that RunChild gives node.
    EXPECT_EQ(row[7].text, "1900-02-28T23:59:59.000Z");
    EXPECT_EQ(row[8].text, "0101-01-01T00:00:00.000Z");
    EXPECT_EQ(row[10].text.size(), 400u);
}

// Declared column types the export queries do not reach: CHAR, NUMBER with
// precision and scale, TIMESTAMP with fractions; repeated values and NULLs
// between them.
TEST_F(NodePeer, DeclaredTypesAreDescribedAndTheirValuesArrive) {
    // A separate SQLite file in the suite's directory, removed along with it after the suite.
    const fs::path db = *dir_ / "declared.db";
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.string().c_str(), &handle), SQLITE_OK);
    // Row 2 repeats row 1's code, name and born date; row 3 is NULL everywhere but id; row 4 holds
    // the largest NUMBER(12,2) value used and a time with .999 seconds.
    const char* setup =
        "CREATE TABLE t (id NUMBER(10), code CHAR(3), name VARCHAR2(20), amount NUMBER(12,2), "
        "  born DATE, seen TIMESTAMP(6));"
        "INSERT INTO t VALUES (1, 'AB ', 'één', 1234.5, '1955-11-05 06:00:00', '2017-03-01 10:11:12.345');"
        "INSERT INTO t VALUES (2, 'AB ', 'één', -0.01, '1955-11-05 06:00:00', '2017-03-01 10:11:12');"
        "INSERT INTO t VALUES (3, NULL, NULL, NULL, NULL, NULL);"
        "INSERT INTO t VALUES (4, NULL, 'x', 99999999.99, '2100-02-28 23:59:59', '1999-12-31 23:59:59.999');";
    ASSERT_EQ(sqlite3_exec(handle, setup, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    sqlite3_close(handle);

    const std::string sql = "SELECT id, code, name, amount, born, seen FROM t ORDER BY id";
    vdb::ConnectParams params;
    params.server = "sqlite:" + db.string();
    params.clock = vdb::LocalNow;
    const auto expected = vdb::ConnectDriver(params)->Execute(sql);
    // A server over this file alone, with only scott as a user.
    TestServer server({"--db", db.string(), "--user", "scott:tiger:12c"});
    const Json out = RunNodeQuery(Easy(server), "scott", "tiger", {sql});
    ASSERT_TRUE(out["connected"].boolean) << out["error"].text;
    ExpectSameAsEngine(*expected, out["results"][0], "declared types");
    const Json& meta = out["results"][0]["metaData"];
    const char* types[] = {"NUMBER", "CHAR", "VARCHAR2", "NUMBER", "DATE", "TIMESTAMP"};
    // Each column must show its declared type, not one derived from the engine's field kind.
    for (std::size_t c = 0; c < 6; ++c) EXPECT_EQ(meta[c]["dbTypeName"].text, types[c]);
    EXPECT_EQ(meta[3]["precision"].number, 12);
    EXPECT_EQ(meta[3]["scale"].number, 2);
    const Json& rows = out["results"][0]["rows"];
    EXPECT_EQ(rows[0][5].text, "2017-03-01T10:11:12.345Z");
    // -0.01 arrives as -.01, without a leading zero.
    EXPECT_EQ(rows[1][3].text, "-.01");
    EXPECT_EQ(rows[1][1].text, "AB ");  // repeated from the row above
    EXPECT_EQ(rows[3][3].text, "99999999.99");
    EXPECT_EQ(rows[3][5].text, "1999-12-31T23:59:59.999Z");
}

TEST_F(NodePeer, SqlErrorsAreOraErrorsAndTheSessionGoesOn) {
    // Runs once with plain error records and once with --break-on-error, each time on a fresh
    // server.
    for (const bool markers : {false, true}) {
        SCOPED_TRACE(markers ? "after a break/reset exchange" : "plain error record");
        TestServer server(
            Options(markers ? std::vector<std::string>{"--break-on-error"} : std::vector<std::string>{}));
        // Two failing statements, then a count: the count arrives only if the session survives
        // both errors.
        const Json out = RunNodeQuery(Easy(server), "scott", "tiger",
                                      {"SELECT * FROM no_such_table", "SELECT no_such_column FROM fmaster",
                                       "SELECT COUNT(*) AS n FROM fjual_d1"});
        ASSERT_TRUE(out["connected"].boolean) << out["error"].text;
        // rfind(..., 0) == 0 checks that the error text starts with the given ORA message.
        EXPECT_EQ(out["results"][0]["error"].text.rfind("ORA-00942: table or view does not exist", 0), 0u)
            << out["results"][0]["error"].text;
        EXPECT_EQ(
            out["results"][1]["error"].text.rfind("ORA-00904: \"NO_SUCH_COLUMN\": invalid identifier", 0), 0u)
            << out["results"][1]["error"].text;
        EXPECT_EQ(out["results"][2]["rows"][0][0].text, std::to_string(kDemoLines));
        EXPECT_FALSE(out.Has("closeError"));
    }
}

TEST_F(NodePeer, WindowsCharsetDatabaseKeepsWhatItCanHold) {
    TestServer server(Options({"--charset", "WE8MSWIN1252"}));
    // The database charset is WE8MSWIN1252, so each character it cannot hold comes back as one
    // question mark.
    const Json out = RunNodeQuery(Easy(server), "scott", "tiger", {"SELECT 'Zoë € 漢字 ok' AS t FROM DUAL"});
    ASSERT_TRUE(out["connected"].boolean) << out["error"].text;
    // Ë and € exist in Windows-1252; the two Han characters do not.
    EXPECT_EQ(out["results"][0]["rows"][0][0].text, "Zoë € ?? ok");
}

TEST_F(NodePeer, ConnectionLostMidFetchIsAnErrorNotFewerRows) {
    // The server drops the connection after 250 rows; at 100 rows per fetch, that falls inside the
    // third batch.
    TestServer server(Options({"--drop-after-rows", "250"}));
    const Json out = RunNodeQuery(Easy(server), "scott", "tiger", {ExportStatements()[0]}, 100, 100);
    ASSERT_TRUE(out["connected"].boolean) << out["error"].text;
    // The statement must report an error and carry no rows at all, not the part fetched before the
    // drop; only the connection ends, so the server keeps running.
    EXPECT_TRUE(out["results"][0].Has("error"));
    EXPECT_FALSE(out["results"][0].Has("rows"));
    EXPECT_TRUE(server.Running());
}

}  // namespace
