#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "db/date_time.h"

namespace velora {

// A text that is not a date (or number) in the expected form; the message
// is the platform's, e.g. "'31/02/2017' is not a valid date".
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process short date format the main window sets at start.
inline constexpr const char* kShortDateFormat = "dd/mm/yyyy";

// A date as the process short date format writes it: 01/03/2017.
std::string FormatShortDate(vdb::DateTime date);

// Reads a date in the short date format: day, month and year separated by
// "/"; day and month of one or two digits, the year of four digits, or of one
// or two digits taken in the 100 years around the current year (as the
// platform does). Raises EConvertError for anything else, impossible dates
// included. The result is midnight of that day.
vdb::DateTime ParseShortDate(std::string_view text);

// The templates' period form: a date text in the short date format written
// as d-mmm-yy with English month abbreviations: 01/03/2017 gives 1-Mar-17,
// 25/12/2018 gives 25-Dec-18, 05/01/2009 gives 5-Jan-09. Raises
// EConvertError when the text is not a date.
std::string FormatSqlDate(std::string_view short_date_text);

}  // namespace velora
