/*
 * Checks an export's inputs before any query or file work: both ends of the period must fall in
 * the years the queries can express, and the separator must hold no line break or NUL.
 */
#include "app/export_checks.h"

#include <string>

#include "app/export_error.h"

namespace velora {
namespace {

bool InPeriodYears(vdb::DateTime date) {
    const int year = vdb::DecodeDateTime(date).year;
    return year >= kFirstPeriodYear && year <= kLastPeriodYear;
}

}  // namespace

void CheckPeriodYears(const TExportFilter& filter) {
    if (InPeriodYears(filter.start_date) && InPeriodYears(filter.end_date)) return;
    throw EExportError("The period must lie between the years " + std::to_string(kFirstPeriodYear) + " and " +
                       std::to_string(kLastPeriodYear) + ": the queries carry two-digit years");
}

void CheckSeparator(std::string_view separator) {
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end at it.
    if (separator.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos) return;
    throw EExportError("The separator must not contain a line break (LF or CR) or a NUL character");
}

}  // namespace velora
