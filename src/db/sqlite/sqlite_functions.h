#pragma once

struct sqlite3;

namespace vdb {

// Registers on a connection the SQL functions that translated Oracle SQL
// calls (all deterministic, NULL in gives NULL out unless noted):
//   ora_round(x[, n]), ora_trunc(x[, n])  Oracle ROUND/TRUNC of numbers
//   ora_div(a, b)                          a / b in real arithmetic; b = 0 is an error
//   ora_concat(a, ...)                     ||: NULL counts as '', all-empty gives NULL
//   ora_date_diff(a, b)                    DATE - DATE in days
//   ora_date_add(d, n)                     DATE + n days
//   ora_trunc_date(d)                      TRUNC(DATE)
//   ora_date_to_char(d, fmt)               TO_CHAR(DATE, fmt)
//   ora_number_to_char(x)                  TO_CHAR(number)
//   ora_to_date(text, fmt)                 TO_DATE(text, fmt)
// DATE values are ISO-8601 texts "YYYY-MM-DD HH:MM:SS". Returns an SQLite
// result code.
int RegisterOracleFunctions(sqlite3* db);

}  // namespace vdb
