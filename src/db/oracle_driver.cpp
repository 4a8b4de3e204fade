/*
 * Connects to Oracle from generic connect parameters and turns its columns and values into the
 * driver's column descriptions and row sets. ConnectOracle fills connection options from the
 * parsed server text, connects, and wraps the connection in an OracleSession. Each Execute sends
 * the SQL, describes every returned column through DescribeColumn and TypeOf, and fetches rows
 * until FetchRow returns false. It stores each value with Store in column order, then closes the
 * cursor.
 */
#include "db/oracle_driver.h"

#include <charconv>
#include <chrono>
#include <cstdlib>

#include "db/date_time.h"
#include "db/errors.h"
#include "db/oracle/connect_descriptor.h"
#include "db/oracle/o5logon.h"
#include "db/oracle/oracle_connection.h"

namespace vdb::oracle {
namespace {

OracleType TypeOf(const OracleColumn& column) {
    // A character length is preferred; when char_size is 0, the byte size max_size is used
    // instead.
    const int chars = static_cast<int>(column.char_size != 0 ? column.char_size : column.max_size);
    switch (column.type) {
        case kTypeVarchar:
        case kTypeLong:
            return OracleType::Varchar2(column.type == kTypeLong ? 0 : chars);
        case kTypeChar:
            return OracleType::Char(chars);
        case kTypeRaw:
        case kTypeLongRaw:
            // Two display characters per byte, so RAW(16) gives length 32.
            return OracleType::Varchar2(static_cast<int>(column.max_size) * 2);
        case kTypeRowid:
            return OracleType::Varchar2(18);
        case kTypeUrowid:
            // For example, max_size 100 gives 100*4/3+2 = 135.
            return OracleType::Varchar2(static_cast<int>(column.max_size) * 4 / 3 + 2);
        case kTypeBoolean:
            return OracleType::Varchar2(5);  // TRUE, FALSE
        case kTypeIntervalYm:
            return OracleType::Varchar2(14);  // +YYYYYYYYY-MM
        case kTypeIntervalDs:
            return OracleType::Varchar2(29);  // +DDDDDDDDD HH:MI:SS.FFFFFFFFF
        case kTypeNumber:
        case kTypeBinaryInteger:
            // Precision 0 means an unconstrained NUMBER. A scale equal to kFloatScale maps to the
            // float base but keeps the precision.
            if (column.precision == 0) return OracleType::Number();
            if (column.scale == kFloatScale) return {OracleType::Base::kFloat, 0, column.precision, -1};
            return OracleType::Number(column.precision, column.scale);
        case kTypeBinaryFloat:
        case kTypeBinaryDouble:
            return {OracleType::Base::kFloat, 0, 0, -1};
        case kTypeDate:
            return OracleType::Date();
        case kTypeTimestamp:
        case kTypeTimestampTz:
        case kTypeTimestampLtz:
            return {OracleType::Base::kTimestamp, 0, 0, column.scale};
        case kTypeClob:
            return {OracleType::Base::kClob, 0, 0, -1};
        case kTypeBlob:
            return {OracleType::Base::kBlob, 0, 0, -1};
        // Types not listed here get a default-constructed OracleType.
        default:
            return {};
    }
}

// NUMBER text of an integer column; false when it has a fraction or does
// not fit 64 bits.
bool ParseInteger(const std::string& text, std::int64_t& value) {
    // Text with a fraction ("12.5", ".5") fails because the parse stops at the point. A value
    // beyond 64 bits fails through the error code.
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// Appends exactly one value per call, so the caller must call it once per column in order. A
// NUMBER becomes an integer only for integer-kind columns whose text parses; every other NUMBER is
// stored from its double.
void Store(const OracleValue& value, const ColumnDescription& column, RowSet& rows) {
    switch (value.kind) {
        case OracleValue::Kind::kNull:
            return rows.AddNull();
        case OracleValue::Kind::kNumber: {
            std::int64_t integer = 0;
            if (IsIntegerKind(column.kind) && ParseInteger(value.text, integer))
                return rows.AddInteger(integer);
            return rows.AddDouble(value.real);
        }
        case OracleValue::Kind::kDouble:
            return rows.AddDouble(value.real);
        case OracleValue::Kind::kDateTime:
            return rows.AddDateTime(EncodeDateTime(value.date));
        case OracleValue::Kind::kText:
            return rows.AddText(value.text);
    }
}

class OracleSession : public DriverSession {
public:
    explicit OracleSession(std::unique_ptr<OracleConnection> connection)
        : connection_(std::move(connection)) {}

    std::unique_ptr<RowSet> Execute(std::string_view oracle_sql) override {
        // Recorded before running the statement, so LastStatement names it even when Execute
        // throws.
        last_statement_ = std::string(oracle_sql);
        const std::vector<OracleColumn> columns = connection_->Execute(oracle_sql);
        std::vector<ColumnDescription> described;
        described.reserve(columns.size());
        for (const OracleColumn& c : columns) described.push_back(DescribeColumn(c));
        // Rows go into a set of their own: a failure half-way leaves nothing behind.
        auto rows = std::make_unique<RowSet>(std::move(described));
        std::vector<OracleValue> row;
        // `row` is reused across fetches, and its i-th value is stored against the i-th described
        // column.
        while (connection_->FetchRow(row)) {
            for (std::size_t i = 0; i < row.size(); ++i) Store(row[i], rows->columns()[i], *rows);
        }
        connection_->CloseCursor();
        return rows;
    }

    const std::string& LastStatement() const override { return last_statement_; }

private:
    std::unique_ptr<OracleConnection> connection_;
    std::string last_statement_;
};

}  // namespace

ColumnDescription DescribeColumn(const OracleColumn& column) {
    ColumnDescription d;
    d.name = column.name;
    d.type = TypeOf(column);
    d.kind = d.type.Kind();
    return d;
}

std::unique_ptr<DriverSession> MakeOracleSession(std::unique_ptr<OracleConnection> connection) {
    return std::make_unique<OracleSession>(std::move(connection));
}

}  // namespace vdb::oracle

namespace vdb {

std::unique_ptr<DriverSession> ConnectOracle(const ConnectParams& params) {
    const oracle::ServerAddress address = oracle::ParseServerText(params.server);
    oracle::ConnectOptions options;
    options.host = address.host;
    options.port = address.port;
    options.service = address.service;
    options.tls = address.tls;
    // Sites with a private certificate authority name its certificate here.
    if (const char* ca_file = std::getenv("VELORA_ORACLE_CA_FILE")) options.tls_options.ca_file = ca_file;
    options.user = params.user;
    options.password = params.password;
    // A large export query may think for minutes before its first rows.
    options.io_timeout = std::chrono::minutes(10);
    options.cancel_check = params.cancel_check;
    // The copy of the password lives only as long as the logon.
    struct Wipe {
        std::string& secret;
        ~Wipe() { oracle::CleanseString(secret); }
    } wipe{options.password};
    return oracle::MakeOracleSession(oracle::OracleConnection::Connect(options));
}

}  // namespace vdb
