#pragma once

#include <string_view>

#include "app/export_sql.h"

namespace velora {

// The years the queries' two-digit period form reaches: Oracle reads "yy"
// by its RR rule, so 50-99 are 1950-1999 and 00-49 are 2000-2049.
inline constexpr int kFirstPeriodYear = 1950;
inline constexpr int kLastPeriodYear = 2049;

// Raises EExportError saying which years work when either end of the
// period lies outside them (the query would silently find nothing).
void CheckPeriodYears(const TExportFilter& filter);

// Raises EExportError when the separator holds a line feed, carriage return
// or NUL, which would break the sales file's lines.
void CheckSeparator(std::string_view separator);

}  // namespace velora
