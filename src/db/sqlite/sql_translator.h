#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/oracle_type.h"
#include "db/sqlite/catalog.h"

namespace vdb {

// A result column of a translated query: the name Oracle would report
// (unquoted aliases and column names in upper case) and its Oracle type
// (kUnknown for a column of a table whose declared type says nothing).
struct OutputColumn {
    std::string name;
    OracleType type;
};

struct Translation {
    std::string sql;  // SQLite SQL, using the ora_* functions of sqlite_functions.h
    std::vector<OutputColumn> columns;
};

// Translates one Oracle SELECT of the supported subset (docs/embedded-database.md)
// into SQLite SQL that gives what Oracle would give. `now` (milliseconds on
// the timeline of date_time.h, local time) is the value of CURRENT_DATE and
// SYSDATE and decides the century of two-digit RR years. String literals are
// re-quoted from their values, so their contents never change the structure
// of the SQL. Throws vdb::TranslationError for anything outside the subset.
Translation TranslateOracleSelect(std::string_view oracle_sql, Catalog& catalog, std::int64_t now);

}  // namespace vdb
