// Our Oracle driver against the Oracle-protocol test server: logons, refusals,
// the export templates and awkward values as the embedded engine returns them,
// and (when node is there) the very values Oracle's own thin client decodes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/export_sql.h"
#include "db/date_time.h"
#include "db/driver.h"
#include "db/errors.h"
#include "db/oracle/oracle_connection.h"
#include "db/sql_lines.h"
#include "demo_server_suite.h"

namespace {

namespace fs = std::filesystem;
using oracle_node::Json;
using oracle_node::TestServer;

// Demo line count given to the suite template; SqlErrorsAreOraErrorsAndTheSessionGoesOn expects
// COUNT(*) on fjual_d1 to equal exactly this number.
constexpr int kDemoLines = 3000;

// Each test starts its own TestServer from Options(), reaches it through the public driver, and
// compares the result with Engine(), which runs the same SQL directly on the demo database file
// db_.
class DriverAgainstServer : public oracle_node::DemoServerSuite<kDemoLines> {
protected:
    static std::string Server(const TestServer& server, const std::string& service = "KORDAN") {
        return "127.0.0.1:" + std::to_string(server.port()) + ":" + service;
    }
    // The defaults are the account that LogonsAndRefusals expects to connect. Tests catch a
    // refused logon as a vdb::Error raised around this call.
    static std::unique_ptr<vdb::DriverSession> Connect(const TestServer& server,
                                                       const std::string& user = "scott",
                                                       const std::string& password = "tiger",
                                                       const std::string& service = "KORDAN") {
        vdb::ConnectParams params;
        params.server = Server(server, service);
        params.user = user;
        params.password = password;
        return vdb::ConnectDriver(params);
    }
    // Reference answer: the "sqlite:" prefix points the driver at the demo database file itself,
    // with LocalNow as its clock, so no server is involved.
    static std::unique_ptr<vdb::RowSet> Engine(const std::string& sql) {
        vdb::ConnectParams params;
        params.server = "sqlite:" + db_->string();
        params.clock = vdb::LocalNow;
        return vdb::ConnectDriver(params)->Execute(sql);
    }
};

// Integer and double count as one kind, so an engine integer that arrives from the server as a
// double still matches.
bool IsNumber(vdb::RowSet::Tag tag) {
    return tag == vdb::RowSet::Tag::kInteger || tag == vdb::RowSet::Tag::kDouble;
}
// Integers are widened to double before comparison, so values beyond 2^53 lose precision on both
// sides alike; 123456789012345678 compares as its nearest double.
double NumberOf(const vdb::RowSet::Cell& cell) {
    return cell.tag == vdb::RowSet::Tag::kInteger ? static_cast<double>(cell.integer) : cell.real;
}
// Dates are compared through their ISO text, so two serials that format to the same second count
// as equal.
std::string DateText(double serial) { return vdb::FormatIsoDateTime(vdb::SerialToTimeline(serial)); }

// Column names, kinds and every cell of our answer against the engine's.
void ExpectSameAsEngine(const vdb::RowSet& engine, const vdb::RowSet& ours, const std::string& what) {
    SCOPED_TRACE(what);
    // In a void helper, a failed ASSERT returns from this helper only; the column count must match
    // before columns are indexed by position.
    ASSERT_EQ(ours.column_count(), engine.column_count());
    for (std::size_t c = 0; c < engine.column_count(); ++c) {
        EXPECT_EQ(ours.columns()[c].name, engine.columns()[c].name);
        // Only whether each kind is numeric is compared, not the exact kind, in line with the
        // looser number check on cells below.
        EXPECT_EQ(vdb::IsNumericKind(ours.columns()[c].kind), vdb::IsNumericKind(engine.columns()[c].kind))
            << engine.columns()[c].name;
    }
    ASSERT_EQ(ours.row_count(), engine.row_count());
    // Each RowSet gets its own cursor, and cells are read by (row, column).
    vdb::RowCursor expected(engine), got(ours);
    for (std::int64_t r = 0; r < engine.row_count(); ++r) {
        for (std::size_t c = 0; c < engine.column_count(); ++c) {
            const vdb::RowSet::Cell& e = expected.At(r, c);
            const vdb::RowSet::Cell& o = got.At(r, c);
            SCOPED_TRACE("row " + std::to_string(r) + " column " + engine.columns()[c].name);
            if (IsNumber(e.tag)) {
                ASSERT_TRUE(IsNumber(o.tag));
                // Exact equality with no tolerance, so 0.000001 or 1234.5678 must decode to the
                // same double on both paths.
                ASSERT_EQ(NumberOf(o), NumberOf(e));
            } else if (e.tag == vdb::RowSet::Tag::kDateTime) {
                ASSERT_EQ(o.tag, e.tag);
                ASSERT_EQ(DateText(o.real), DateText(e.real));
            } else {
                // Every other tag, including null, must match in both tag and text.
                ASSERT_EQ(o.tag, e.tag);
                ASSERT_EQ(o.text, e.text);
            }
        }
    }
}

using oracle_node::DemoPeriod;
using oracle_node::ExportStatements;

// One server serves every case on fresh sessions. A connecting case must answer a trivial query, a
// refused case must throw exactly its message, and the server must outlive all the refusals.
TEST_F(DriverAgainstServer, LogonsAndRefusals) {
    TestServer server(Options());
    struct Case {
        const char* what;
        std::string user, password, service;
        std::string error;  // empty: connects
    };
    // The ORA-12514 text includes the server's own port, so that expected message is built at run
    // time.
    const Case cases[] = {
        {"12c verifier", "scott", "tiger", "KORDAN", ""},
        {"11g verifier", "legacy", "Old-Pass1", "KORDAN", ""},
        {"wrong password", "scott", "lion", "KORDAN", "ORA-01017: invalid username/password; logon denied"},
        {"unknown user", "nobody", "tiger", "KORDAN", "ORA-01017: invalid username/password; logon denied"},
        {"unknown service", "scott", "tiger", "NOPE",
         "ORA-12514: Cannot connect to database. Service NOPE is not registered with the listener at host "
         "127.0.0.1 "
         "port " +
             std::to_string(server.port()) + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            auto session = Connect(server, c.user, c.password, c.service);
            // Reached only after a successful connect, so an error case that connects anyway fails
            // here because its c.error is not empty.
            EXPECT_EQ(c.error, "");
            auto rows = session->Execute("SELECT 42 AS answer FROM DUAL");
            ASSERT_EQ(rows->row_count(), 1);
            vdb::RowCursor cursor(*rows);
            EXPECT_EQ(NumberOf(cursor.At(0, 0)), 42.0);
        } catch (const vdb::Error& e) {
            // For a case that should connect, c.error is empty, so any thrown error fails here and
            // its message is shown.
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    EXPECT_TRUE(server.Running());
}

TEST_F(DriverAgainstServer, ExportTemplatesArriveAsTheEngineReturnsThem) {
    // The templates are used by position: [0] sales, [1] products sold, [2] all products.
    const std::vector<std::string> templates = ExportStatements();
    const auto expected_sales = Engine(templates[0]);
    ASSERT_GT(expected_sales->row_count(), 1000);  // more than one batch
    const auto expected_sold = Engine(templates[1]);
    const auto expected_all = Engine(templates[2]);
    // The same engine answers are checked against a new server for each field version, so the
    // decoded rows must not depend on which version is negotiated.
    for (const char* field_version : {"13", "24"}) {
        SCOPED_TRACE(std::string("server field version ") + field_version);
        TestServer server(Options({"--field-version", field_version}));
        auto session = Connect(server);
        ExpectSameAsEngine(*expected_sales, *session->Execute(templates[0]), "sales");
        ExpectSameAsEngine(*expected_sold, *session->Execute(templates[1]), "master of the products sold");
        ExpectSameAsEngine(*expected_all, *session->Execute(templates[2]), "master of all products");
    }
}

// One row that mixes multi-byte UTF-8, NULL, an integer beyond double precision, small and
// negative decimals, dates in 1900, year 101 and 2099, and a 400-character string.
const std::string kAwkward =
    "SELECT 'Zoë – € 漢字' AS txt, NULL AS nothing, -0.5 AS half, 123456789012345678 AS big, "
    "-99.99 AS neg, 0.000001 AS tiny, 1234.5678 AS frac, "
    "TO_DATE('1900-02-28 23:59:59', 'YYYY-MM-DD HH24:MI:SS') AS old_day, "
    "TO_DATE('0101-01-01', 'YYYY-MM-DD') AS first_century, "
    "TO_DATE('2099-12-31 12:00:00', 'YYYY-MM-DD HH24:MI:SS') AS late_day, "
    "'" +
    std::string(400, 'y') + "' AS long_text FROM DUAL";

TEST_F(DriverAgainstServer, AwkwardValuesAsTheEngineSeesThem) {
    TestServer server(Options());
    auto session = Connect(server);
    // Checked twice: through the driver against the engine, then below through OracleConnection,
    // which works at the wire level.
    const auto ours = session->Execute(kAwkward);
    ExpectSameAsEngine(*Engine(kAwkward), *ours, "awkward values");

    // The low-level values, exact as the wire carries them.
    vdb::oracle::ConnectOptions options;
    options.host = "127.0.0.1";
    options.port = static_cast<std::uint16_t>(server.port());
    options.service = "KORDAN";
    options.user = "scott";
    options.password = "tiger";
    auto connection = vdb::oracle::OracleConnection::Connect(options);
    connection->Execute(kAwkward);
    std::vector<vdb::oracle::OracleValue> row;
    // Exactly one row: the first FetchRow must succeed and the next must report no more rows.
    ASSERT_TRUE(connection->FetchRow(row));
    EXPECT_EQ(row[0].text, "Zoë – € 漢字");
    EXPECT_EQ(row[1].kind, vdb::oracle::OracleValue::Kind::kNull);
    EXPECT_EQ(row[2].text, "-.5");  // Oracle's own text form
    EXPECT_EQ(row[3].text, "123456789012345678");
    EXPECT_EQ(row[4].text, "-99.99");
    // The tiny value is compared by its double; the other numbers are compared by their text form.
    EXPECT_EQ(row[5].real, 0.000001);
    EXPECT_EQ(row[6].text, "1234.5678");
    // row[8] is first_century, and only its year is checked.
    EXPECT_EQ(row[8].date.year, 101);
    EXPECT_EQ(row[10].text, std::string(400, 'y'));
    EXPECT_FALSE(connection->FetchRow(row));
    connection->Close();
}

// Skipped when NodeMissing() returns a reason; an empty string means node is available.
TEST_F(DriverAgainstServer, AwkwardValuesAsNodeSeesThem) {
    const std::string missing = oracle_node::NodeMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    TestServer server(Options());
    const auto ours = Connect(server)->Execute(kAwkward);
    // node takes a "host:port/service" string, not the colon form that Server() builds.
    const Json out = oracle_node::RunNodeQuery("127.0.0.1:" + std::to_string(server.port()) + "/KORDAN",
                                               "scott", "tiger", {kAwkward});
    ASSERT_TRUE(out["connected"].boolean) << out["error"].text;
    const Json& node_row = out["results"][0]["rows"][0];
    vdb::RowCursor cursor(*ours);
    for (std::size_t c = 0; c < ours->column_count(); ++c) {
        SCOPED_TRACE(ours->columns()[c].name);
        const vdb::RowSet::Cell& cell = cursor.At(0, c);
        if (cell.tag == vdb::RowSet::Tag::kNull) {
            EXPECT_TRUE(node_row[c].IsNull());
        } else if (IsNumber(cell.tag)) {
            // node's number text is parsed with strtod and must equal our value exactly.
            EXPECT_EQ(std::strtod(node_row[c].text.c_str(), nullptr), NumberOf(cell));
        } else if (cell.tag == vdb::RowSet::Tag::kDateTime) {
            std::string iso = node_row[c].text;  // 1900-02-28T23:59:59.000Z
            // node's ISO text has its date in characters 0–9 and its time in 11–18, so
            // "1900-02-28T23:59:59.000Z" becomes "1900-02-28 23:59:59" for comparison with
            // DateText.
            EXPECT_EQ(iso.substr(0, 10) + " " + iso.substr(11, 8), DateText(cell.real));
        } else {
            EXPECT_EQ(node_row[c].text, std::string(cell.text));
        }
    }
}

TEST_F(DriverAgainstServer, ServerExtrasResendAndRedirect) {
    // What real servers add: piggybacks and return parameters in replies,
    // RESEND and REDIRECT answers to CONNECT.
    vdb::SqlLines master;
    // The master SQL for the demo period is built once, and its engine answer is reused for all
    // three server options.
    velora::BuildMasterSql(DemoPeriod(), false, master);
    const auto expected = Engine(master.Text());
    for (const char* option : {"--server-extras", "--resend-connect", "--redirect-connect"}) {
        SCOPED_TRACE(option);
        TestServer server(Options({option}));
        auto session = Connect(server);
        // Each query runs twice per session, which shows the session is still usable after the
        // extras, the resend or the redirect.
        ExpectSameAsEngine(*expected, *session->Execute(master.Text()), "master of all products");
        ExpectSameAsEngine(*expected, *session->Execute(master.Text()), "the same again");
    }
}

TEST_F(DriverAgainstServer, SqlErrorsAreOraErrorsAndTheSessionGoesOn) {
    // Runs with and without --break-on-error; in both, the same session must answer a count after
    // the error.
    for (const bool markers : {false, true}) {
        SCOPED_TRACE(markers ? "after a break/reset exchange" : "plain error record");
        TestServer server(
            Options(markers ? std::vector<std::string>{"--break-on-error"} : std::vector<std::string>{}));
        auto session = Connect(server);
        try {
            session->Execute("SELECT * FROM no_such_table");
            ADD_FAILURE() << "no error";
        } catch (const vdb::Error& e) {
            // rfind(..., 0) == 0 is a prefix test: the message must start with the ORA-00942 text,
            // and whatever follows it is ignored.
            EXPECT_EQ(std::string(e.what()).rfind("ORA-00942: table or view does not exist", 0), 0u)
                << e.what();
        }
        auto rows = session->Execute("SELECT COUNT(*) AS n FROM fjual_d1");
        vdb::RowCursor cursor(*rows);
        EXPECT_EQ(NumberOf(cursor.At(0, 0)), kDemoLines);
    }
}

TEST_F(DriverAgainstServer, WindowsCharsetDatabaseKeepsWhatItCanHold) {
    // The database uses a single-byte Windows character set: ë and € survive, and each of the two
    // CJK characters comes back as '?'.
    TestServer server(Options({"--charset", "WE8MSWIN1252"}));
    auto rows = Connect(server)->Execute("SELECT 'Zoë € 漢字 ok' AS t FROM DUAL");
    vdb::RowCursor cursor(*rows);
    EXPECT_EQ(cursor.At(0, 0).text, "Zoë € ?? ok");
}

TEST_F(DriverAgainstServer, ConnectionLostMidFetchReturnsNothing) {
    // The server drops the connection after 2500 rows of the sales template.
    TestServer server(Options({"--drop-after-rows", "2500"}));
    auto session = Connect(server);
    std::unique_ptr<vdb::RowSet> rows;
    try {
        rows = session->Execute(ExportStatements()[0]);
        ADD_FAILURE() << "no error";
    } catch (const vdb::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Oracle server closed the connection");
    }
    // Execute must throw rather than hand back partial rows, so rows stays null; the server must
    // also keep running.
    EXPECT_EQ(rows, nullptr);
    EXPECT_TRUE(server.Running());
}

// Columns the test server declares by their aliases (UROWID, BOOLEAN,
// intervals): our driver shows them as Oracle does, and node-oracledb
// decodes the same fields from the same bytes.
TEST_F(DriverAgainstServer, DeclaredTypesReachBothClients) {
    TestServer server(Options());
    // The aliases end in "__" and a type name, which the server declares as the column type.
    const std::string sql =
        "SELECT 1 AS yes__boolean, 0 AS no__boolean, '2-3' AS a__interval_ym, '-1-6' AS b__interval_ym, "
        "'1 02:03:04.500000000' AS c__interval_ds, '0100011F870004000008CB0000' AS p__urowid, "
        "'022A2B2C2D' AS l__urowid FROM DUAL";
    struct Expected {
        std::string ours;
        std::string node;
    };
    // Expected values per column in order: ours in the driver's display forms, node's as
    // node-oracledb prints them; the UROWID values are the same in both.
    const Expected expected[] = {
        {"TRUE", "true"},
        {"FALSE", "false"},
        {"+02-03", "2-3"},
        {"-01-06", "-1--6"},
        {"+01 02:03:04.500000", "1 2:3:4.500000000"},
        {"AAAR+HAAEAAAAjLAAA", "AAAR+HAAEAAAAjLAAA"},
        {"*KissLQ", "*KissLQ"},
    };
    const auto rows = Connect(server)->Execute(sql);
    ASSERT_EQ(rows->row_count(), 1);
    ASSERT_EQ(rows->column_count(), std::size(expected));
    vdb::RowCursor cursor(*rows);
    for (std::size_t c = 0; c < std::size(expected); ++c) {
        const vdb::RowSet::Cell cell = cursor.At(0, c);
        // Every declared type comes through our driver as text.
        EXPECT_EQ(cell.tag, vdb::RowSet::Tag::kText) << c;
        EXPECT_EQ(std::string(cell.text), expected[c].ours) << c;
    }
    const std::string missing = oracle_node::NodeMissing();
    // Our side is checked before this skip, so it still runs when node is missing.
    if (!missing.empty()) GTEST_SKIP() << missing;
    const Json out = oracle_node::RunNodeQuery("127.0.0.1:" + std::to_string(server.port()) + "/KORDAN",
                                               "scott", "tiger", {sql});
    ASSERT_TRUE(out["connected"].boolean) << out["error"].text;
    const Json& row = out["results"][0]["rows"][0];
    for (std::size_t c = 0; c < std::size(expected); ++c) EXPECT_EQ(row[c].text, expected[c].node) << c;
    // Only columns 0, 2, 4 and 5 have their type names checked; columns 1, 3 and 6 repeat a
    // checked type.
    const Json& meta = out["results"][0]["metaData"];
    EXPECT_EQ(meta[0]["dbTypeName"].text, "BOOLEAN");
    EXPECT_EQ(meta[2]["dbTypeName"].text, "INTERVAL YEAR TO MONTH");
    EXPECT_EQ(meta[4]["dbTypeName"].text, "INTERVAL DAY TO SECOND");
    EXPECT_EQ(meta[5]["dbTypeName"].text, "UROWID");
}

}  // namespace
