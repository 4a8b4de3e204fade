// The Oracle driver as the data-access layer sees it: column kinds and the
// row set of a query.

#include <gtest/gtest.h>

#include <string>

#include "db/errors.h"
#include "db/oracle/oracle_connection.h"
#include "db/oracle_driver.h"
#include "session_script.h"

namespace {

using namespace script;
using vdb::FieldKind;
using vdb::oracle::OracleColumn;

// Each case runs a hand-built column descriptor through DescribeColumn and checks both the printed
// SQL type and the field kind. A failure prints the type code and precision, so the broken row of
// the table can be found.
TEST(OracleDriver, ColumnKindsFollowTheOracleTypes) {
    struct Case {
        OracleColumn column;
        std::string type;
        FieldKind kind;
    };
    // Builds an OracleColumn whose max_size and char_size are both set to size (22 unless given),
    // with charset form 0 by default. Precision and scale are narrowed to int8, so a scale of -127
    // is kept as a signed byte.
    auto col = [](std::uint8_t type, int precision, int scale, std::uint32_t size = 22,
                  std::uint8_t form = 0) {
        OracleColumn c;
        c.type = type;
        c.precision = static_cast<std::int8_t>(precision);
        c.scale = static_cast<std::int8_t>(scale);
        c.max_size = size;
        c.char_size = size;
        c.charset_form = form;
        return c;
    };
    // For NUMBER, the integer kinds widen with precision: 4 gives kSmallInt, 9 kInteger and 18
    // kLargeInt. Precision 19, a nonzero scale or an unspecified precision all fall back to
    // kFloat. The 252, 182 and 183 rows are not character types yet still come out as fixed-width
    // VARCHAR2 strings.
    const Case cases[] = {
        {col(2, 4, 0), "NUMBER(4)", FieldKind::kSmallInt},
        {col(2, 9, 0), "NUMBER(9)", FieldKind::kInteger},
        {col(2, 18, 0), "NUMBER(18)", FieldKind::kLargeInt},
        {col(2, 19, 0), "NUMBER(19)", FieldKind::kFloat},
        {col(2, 12, 2), "NUMBER(12,2)", FieldKind::kFloat},
        {col(2, 0, -127), "NUMBER", FieldKind::kFloat},
        {col(2, 126, -127), "FLOAT", FieldKind::kFloat},
        {col(101, 0, 0, 8), "FLOAT", FieldKind::kFloat},
        {col(1, 0, 0, 40, 1), "VARCHAR2(40)", FieldKind::kString},
        {col(1, 0, 0, 40, 2), "VARCHAR2(40)", FieldKind::kString},
        {col(96, 0, 0, 1, 1), "CHAR(1)", FieldKind::kString},
        {col(23, 0, 0, 16), "VARCHAR2(32)", FieldKind::kString},
        {col(12, 0, 0, 7), "DATE", FieldKind::kDateTime},
        {col(180, 0, 6, 11), "TIMESTAMP", FieldKind::kTimestamp},
        {col(112, 0, 0, 4000, 1), "CLOB", FieldKind::kOther},
        {col(252, 0, 0, 4), "VARCHAR2(5)", FieldKind::kString},
        {col(182, 2, 0, 5), "VARCHAR2(14)", FieldKind::kString},
        {col(183, 2, 6, 11), "VARCHAR2(29)", FieldKind::kString},
    };
    for (const Case& c : cases) {
        const vdb::ColumnDescription d = vdb::oracle::DescribeColumn(c.column);
        EXPECT_EQ(d.type.ToString(), c.type) << int(c.column.type) << "/" << int(c.column.precision);
        EXPECT_EQ(d.kind, c.kind) << c.type;
    }
}

// Opens a driver session on the scripted server's transport with fixed connect options and
// prefetch defaulting to 1000 rows. A fresh CounterRandom gives the logon the same random input on
// every run.
std::unique_ptr<vdb::DriverSession> SessionOver(const Server& server, std::uint32_t prefetch = 1000) {
    vdb::oracle::ConnectOptions o;
    o.host = "dbhost";
    o.service = "ORCL";
    o.user = "scott";
    o.password = "tiger";
    o.prefetch_rows = prefetch;
    CounterRandom random;
    return vdb::oracle::MakeOracleSession(
        vdb::oracle::OracleConnection::Connect(o, server.Transport(), &random));
}

// Follows a query from the wire into a RowSet. NUMBER(9) and NUMBER(18) become integers,
// NUMBER(12,2) a double, DATE a day count with a fraction, and the second row of zero-length
// values becomes all NULLs.
TEST(OracleDriver, QueryFillsARowSetByKind) {
    Server s;
    Logon(s);
    Ttc reply = Describe({{"ID", 2, 9, 0},
                          {"NAME", 1, 0, 0, 80, 1},
                          {"CREATED", 12, 0, 0, 7},
                          {"AMOUNT", 2, 12, 2},
                          {"BIG", 2, 18, 0}});
    // 1, 'Ann', 2024-01-01 13:45:30, -12.5, 123456789012345678
    reply.U8(7).Raw({0x02, 0xC1, 0x02}).Bwl("Ann").Raw({0x07, 0x78, 0x7C, 0x01, 0x01, 0x0E, 0x2E, 0x1F});
    // The -12.5 of AMOUNT and the 18-digit BIG, each behind its length byte.
    reply.Raw({0x04, 0x3E, 0x59, 0x33, 0x66})
        .Raw({0x0A, 0xC9, 0x0D, 0x23, 0x39, 0x4F, 0x5B, 0x0D, 0x23, 0x39, 0x4F});
    // NULLs everywhere
    reply.U8(7).U8(0).U8(0).U8(0).U8(0).U8(0);
    // The 1403 "no data found" end of call closes the query inside the execute reply, so no
    // separate fetch is scripted.
    reply.Raw(EndOfCall(1, 2, 1403, "ORA-01403: no data found").bytes());
    s.Data(reply);
    auto session = SessionOver(s);
    // The SQL holds a CRLF, so the LastStatement check shows the text is kept exactly as passed.
    const std::string sql = "SELECT id, name, created, amount, big\r\nFROM t";
    auto rows = session->Execute(sql);
    EXPECT_EQ(session->LastStatement(), sql);
    ASSERT_EQ(rows->row_count(), 2);
    ASSERT_EQ(rows->column_count(), 5u);
    EXPECT_EQ(rows->columns()[0].name, "ID");
    EXPECT_EQ(rows->columns()[0].kind, FieldKind::kInteger);
    EXPECT_EQ(rows->columns()[3].kind, FieldKind::kFloat);
    // The cursor reads cells by row and column index.
    vdb::RowCursor cursor(*rows);
    EXPECT_EQ(cursor.At(0, 0).tag, vdb::RowSet::Tag::kInteger);
    EXPECT_EQ(cursor.At(0, 0).integer, 1);
    EXPECT_EQ(cursor.At(0, 1).text, "Ann");
    EXPECT_EQ(cursor.At(0, 2).tag, vdb::RowSet::Tag::kDateTime);
    // 2024-01-01 is day 45292 after 1899-12-30; 13:45:30 is 49530 s of 86400.
    EXPECT_NEAR(cursor.At(0, 2).real, 45292 + 49530.0 / 86400, 1e-9);
    EXPECT_EQ(cursor.At(0, 3).tag, vdb::RowSet::Tag::kDouble);
    EXPECT_DOUBLE_EQ(cursor.At(0, 3).real, -12.5);
    EXPECT_EQ(cursor.At(0, 4).tag, vdb::RowSet::Tag::kInteger);
    EXPECT_EQ(cursor.At(0, 4).integer, 123456789012345678);
    for (std::size_t c = 0; c < 5; ++c) EXPECT_EQ(cursor.At(1, c).tag, vdb::RowSet::Tag::kNull) << c;
}

// With prefetch 2 the reply carries two rows but no end of data, so the session must fetch again.
// The script has nothing left, and the connection appears closed. Execute must throw rather than
// return the two rows it has, and the session must refuse any later query.
TEST(OracleDriver, ALostConnectionReturnsNoRows) {
    Server s;
    Logon(s);
    Ttc first = Describe({{"ID", 2, 9, 0}});
    first.U8(7).Raw({0x02, 0xC1, 0x02}).U8(7).Raw({0x02, 0xC1, 0x03}).Raw(EndOfCall(3, 2).bytes());
    s.Data(first);
    auto session = SessionOver(s, 2);
    std::unique_ptr<vdb::RowSet> rows;
    try {
        rows = session->Execute("SELECT id FROM t");
        ADD_FAILURE() << "no error";
    } catch (const vdb::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Oracle server closed the connection");
    }
    // rows stays null because Execute never returned.
    EXPECT_EQ(rows, nullptr);
    EXPECT_THROW(session->Execute("SELECT id FROM t"), vdb::Error);
}

// A server text is host:port:service, optionally preceded by a "tcps:" prefix in either case. A
// tcps text without a service, or the prefix alone, is classed kInvalid.
TEST(OracleDriver, TlsServerTextsChooseTheOracleDriver) {
    struct Case {
        const char* text;
        vdb::ServerKind kind;
    };
    const Case cases[] = {
        {"dbhost:1521:ORCL", vdb::ServerKind::kOracle},
        {"tcps:dbhost:2484:ORCL", vdb::ServerKind::kOracle},
        {"TCPS:dbhost:2484:ORCL", vdb::ServerKind::kOracle},
        {"tcps:dbhost:2484", vdb::ServerKind::kInvalid},
        {"tcps:", vdb::ServerKind::kInvalid},
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(vdb::ClassifyServer(c.text, &path), c.kind) << c.text;
    }
}

// Port 99999 lies outside 1..65535. The error comes from parsing the server text, so no scripted
// server or transport is set up.
TEST(OracleDriver, ServerTextErrorsComeBeforeAnyNetworkUse) {
    vdb::ConnectParams params;
    params.server = "dbhost:99999:ORCL";
    params.user = "scott";
    params.password = "tiger";
    try {
        vdb::ConnectOracle(params);
        ADD_FAILURE() << "connected";
    } catch (const vdb::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Server \"dbhost:99999:ORCL\": port \"99999\" is not a number from 1 to 65535");
    }
}

}  // namespace
