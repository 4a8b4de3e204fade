#pragma once

#include <string>
#include <string_view>

#include "db/date_time.h"

namespace vdb {

// Display formats of fields, in the patterns of the tool's platform.
//
// Numbers: up to three sections "positive;negative;zero"; in a section "0"
// is a digit always shown, "#" a digit shown when needed, "." the decimal
// point, "," (anywhere among the integer digits) groups thousands with ",";
// text in quotes and other characters before the first or after the last
// digit placeholder is copied. Rounding is half away from zero.
std::string FormatNumberPattern(double value, std::string_view pattern);

// Date-times: yyyy yy mmmm mmm mm m dddd ddd dd d hh h nn n ss s zzz z and
// am/pm, ampm (12-hour clock); "m" right after an hour means minutes; "/" and
// ":" are the date and time separators ("/" and ":"); quoted text is copied.
std::string FormatDateTimePattern(DateTime value, std::string_view pattern);

// The text forms used when no display format is set.
void AppendShortDate(DateTime value, std::string& out);  // dd/mm/yyyy
void AppendLongTime(DateTime value, std::string& out);   // hh:nn:ss

}  // namespace vdb
