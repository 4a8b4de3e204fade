/*
 * Opens an SQLite file read-only and runs Oracle queries against it: each query is translated,
 * prepared, stepped row by row into a RowSet, and only then are kinds fixed for columns with no
 * declared type. The constructor locks the connection down before building the catalog. It keeps
 * names from being read as URIs, stops double-quoted names from being taken as strings, forbids
 * ATTACH, sets query_only and case-sensitive LIKE, and registers the ora_* functions. The catalog
 * shares the connection handle and is destroyed before the handle closes.
 */
#include "db/sqlite/sqlite_driver.h"

#include <sqlite3.h>

#include "db/date_time.h"
#include "db/errors.h"
#include "db/number_text.h"
#include "db/sqlite/sql_translator.h"
#include "db/sqlite/sqlite_functions.h"

namespace vdb {
namespace {

// Owns a prepared statement.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // Runs on every way out of Execute, including Fail and other throws; finalizing a null pointer
    // does nothing, so a failed prepare is covered too.
    ~Statement() { sqlite3_finalize(stmt); }
};

// sqlite3_column_text must come before sqlite3_column_bytes so the byte count is that of the text
// form.
std::string_view ColumnText(sqlite3_stmt* stmt, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return {p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))};
}

// Being [[noreturn]] lets StoreValue fall past a failed branch without a return.
[[noreturn]] void BadValue(const ColumnDescription& column, std::string_view value, const char* expected) {
    throw Error("Column " + column.name + " (" + column.type.ToString() + "): value '" + std::string(value) +
                "' is not " + expected);
}

// Stores one value by the column's kind.
void StoreValue(sqlite3_stmt* stmt, int i, const ColumnDescription& column, RowSet& rows) {
    // NULL is stored as NULL whatever the column's kind.
    const int type = sqlite3_column_type(stmt, i);
    if (type == SQLITE_NULL) return rows.AddNull();
    const FieldKind kind = column.kind;
    // Text in a numeric or boolean column is an error rather than being converted.
    if (IsNumericKind(kind) || kind == FieldKind::kBoolean) {
        if (type == SQLITE_INTEGER) return rows.AddInteger(sqlite3_column_int64(stmt, i));
        if (type == SQLITE_FLOAT) return rows.AddDouble(sqlite3_column_double(stmt, i));
        BadValue(column, ColumnText(stmt, i), "a number");
    }
    switch (kind) {
        case FieldKind::kDate:
        case FieldKind::kTime:
        case FieldKind::kDateTime:
        case FieldKind::kTimestamp: {
            std::int64_t millis = 0;
            if (type != SQLITE_TEXT || !ParseIsoDateTime(ColumnText(stmt, i), &millis))
                BadValue(column, ColumnText(stmt, i), "a date in the form YYYY-MM-DD HH:MM:SS");
            // Dates are stored as serials, converted from the timeline milliseconds that
            // ParseIsoDateTime produced.
            return rows.AddDateTime(TimelineToSerial(millis));
        }
        default:
            break;
    }
    // Untyped columns keep native numbers so KindFromValues can classify them later.
    if (type == SQLITE_INTEGER && column.type.base == OracleType::Base::kUnknown)
        return rows.AddInteger(sqlite3_column_int64(stmt, i));
    if (type == SQLITE_FLOAT && column.type.base == OracleType::Base::kUnknown)
        return rows.AddDouble(sqlite3_column_double(stmt, i));
    // In a declared non-numeric column a REAL becomes text, e.g. 2.5 stored as
    // AppendGeneralNumber's text; an INTEGER falls through to SQLite's own text form.
    if (type == SQLITE_FLOAT) {
        std::string text;
        AppendGeneralNumber(sqlite3_column_double(stmt, i), text);
        return rows.AddText(text);
    }
    const std::string_view text = ColumnText(stmt, i);
    // Oracle has no empty texts: an empty text is NULL.
    if (text.empty()) return rows.AddNull();
    rows.AddText(text);
}

// A column whose type nothing declares takes its kind from its values.
FieldKind KindFromValues(const RowSet& rows, std::size_t column) {
    // Examples: {1, NULL, 2} gives kLargeInt, {1, 2.5} gives kFloat, {1, 'a'} gives kString, and
    // all NULL gives kString.
    bool any = false, all_integer = true, all_number = true;
    RowCursor cursor(rows);
    for (std::int64_t r = 0; r < rows.row_count(); ++r) {
        switch (cursor.At(r, column).tag) {
            case RowSet::Tag::kNull:
                continue;
            case RowSet::Tag::kInteger:
                break;
            case RowSet::Tag::kDouble:
                all_integer = false;
                break;
            default:
                all_integer = all_number = false;
                break;
        }
        any = true;
    }
    if (!any || !all_number) return FieldKind::kString;
    return all_integer ? FieldKind::kLargeInt : FieldKind::kFloat;
}

}  // namespace

SqliteSession::SqliteSession(const std::string& path, std::function<std::int64_t()> clock)
    : clock_(std::move(clock)) {
    if (path.empty()) throw Error("No SQLite database file named");
    // The name is always a file name, never a URI (this SQLite reads names
    // starting with "file:" as URIs even without asking): options in a URI
    // could change how the file is opened.
    std::string name = path;
    // For example, "file:x.db" opens as "./file:x.db", and ":memory:" opens a file of that name
    // instead of an in-memory database.
    if (name.rfind("file:", 0) == 0 || name == ":memory:") name = "./" + name;
    const int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still allocates a handle, which must be closed; closing null does
        // nothing.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(message + ": " + path);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Double-quoted names are always names, never strings.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A limit of zero makes every ATTACH fail.
    sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
    // Oracle compares LIKE patterns with letter case.
    const char* setup = "PRAGMA query_only = ON; PRAGMA case_sensitive_like = ON;";
    // A throwing constructor runs no destructor, so each failure path closes db_ itself.
    if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK ||
        RegisterOracleFunctions(db_) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(message);
    }
    // Reading the schema proves the file is a database.
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(message + ": " + path);
    }
    // The catalog is built last, only once the connection is fully set up.
    catalog_ = std::make_unique<SqliteCatalog>(db_);
}

SqliteSession::~SqliteSession() {
    // The catalog holds db_, so it goes before the handle is closed.
    catalog_.reset();
    sqlite3_close(db_);
}

void SqliteSession::Fail() const { throw Error(sqlite3_errmsg(db_)); }

std::unique_ptr<RowSet> SqliteSession::Execute(std::string_view oracle_sql) {
    // Cleared first so that a failed translation leaves it empty; once translation succeeds, the
    // SQL stays available even if preparing or stepping fails.
    last_statement_.clear();
    const Translation translation = TranslateOracleSelect(oracle_sql, *catalog_, clock_());
    last_statement_ = translation.sql;

    Statement statement;
    if (sqlite3_prepare_v2(db_, translation.sql.c_str(), static_cast<int>(translation.sql.size()),
                           &statement.stmt, nullptr) != SQLITE_OK)
        Fail();
    // This second check rejects writing statements at prepare time, before any step.
    if (!sqlite3_stmt_readonly(statement.stmt)) throw Error("Only queries that read are allowed");

    std::vector<ColumnDescription> columns;
    for (const OutputColumn& c : translation.columns) columns.push_back({c.name, c.type, c.type.Kind()});
    const std::size_t count = columns.size();
    // The counts must match so that described[i] and column i refer to the same column.
    if (static_cast<int>(count) != sqlite3_column_count(statement.stmt))
        throw Error("Internal error: translated query has an unexpected column count");
    auto rows = std::make_unique<RowSet>(std::move(columns));
    // Taken after the move, because the descriptions now belong to rows.
    const std::vector<ColumnDescription>& described = rows->columns();

    int rc;
    while ((rc = sqlite3_step(statement.stmt)) == SQLITE_ROW) {
        for (std::size_t i = 0; i < count; ++i)
            StoreValue(statement.stmt, static_cast<int>(i), described[i], *rows);
    }
    if (rc != SQLITE_DONE) Fail();
    // This runs after all rows are stored, because KindFromValues needs every value.
    for (std::size_t i = 0; i < count; ++i) {
        if (described[i].type.base == OracleType::Base::kUnknown)
            rows->SetColumnKind(i, KindFromValues(*rows, i));
    }
    return rows;
}

}  // namespace vdb
