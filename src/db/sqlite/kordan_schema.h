#pragma once

namespace vdb {

// The SQL (SQLite dialect) that creates the embedded KORDAN database: the
// tables the export's queries read, named as in KORDAN, with declared column
// types that carry the Oracle types. Conventions in docs/embedded-database.md.
const char* KordanSchemaSql();

}  // namespace vdb
