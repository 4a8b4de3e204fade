#pragma once

#include <string>
#include <string_view>

#include "db/date_time.h"

namespace velora {

// The date separator of the system's default locale in the export's date
// forms. The installations that import the files run Indonesian and English
// Windows desktops, whose default date separator is "/".
inline constexpr char kExportDateSeparator = '/';

// yyyy/MM/dd: 2017/03/05.
std::string FormatExportDate(vdb::DateTime value);
// yyyy/MM/dd hh:nn:ss with hours 00 to 23: 2017/03/05 14:07:09.
std::string FormatExportDateTime(vdb::DateTime value);
// hh:nn:ss: 14:07:09.
std::string FormatExportTime(vdb::DateTime value);
// yyyy-MM-dd, for the export file names: 2017-03-25.
std::string FormatFileDate(vdb::DateTime value);
std::string FormatFileDate(const vdb::CivilDateTime& value);

// Appends `text` with NUL, tab, line feed, carriage return, double quote,
// single quote and backslash each written as a backslash and 0, t, n, r, ",
// ' or \ - so a value never holds a raw line break.
void AppendEscapedValue(std::string_view text, std::string& out);
std::string EscapeValue(std::string_view text);

// The folder text with a path separator appended when it does not end in one.
std::string IncludeTrailingPathDelimiter(std::string_view folder);

}  // namespace velora
