/*
 * Turns timestamps into the fixed text forms of the export files and escapes values for them. The
 * date, time and file-date forms all build on DatePart and TimePart over one decoded civil time,
 * so the date and time in a single value come from the same decoding.
 */
#include "app/export_text_forms.h"

#include <cstdio>
#include <filesystem>

namespace velora {
namespace {

std::string DatePart(const vdb::CivilDateTime& c, char separator) {
    char text[32];
    // The year is padded to four digits and the month and day to two: year 2017, month 3 and day 5
    // with '/' give "2017/03/05".
    std::snprintf(text, sizeof text, "%04d%c%02d%c%02d", c.year, separator, c.month, separator, c.day);
    return text;
}

std::string TimePart(const vdb::CivilDateTime& c) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", c.hour, c.minute, c.second);
    return text;
}

// Whole seconds, as the platform's formatting shows them (milliseconds are
// cut, never rounded up into the next second).
vdb::CivilDateTime Decode(vdb::DateTime value) { return vdb::DecodeDateTime(value); }

}  // namespace

std::string FormatExportDate(vdb::DateTime value) { return DatePart(Decode(value), kExportDateSeparator); }

std::string FormatExportDateTime(vdb::DateTime value) {
    const vdb::CivilDateTime c = Decode(value);
    return DatePart(c, kExportDateSeparator) + " " + TimePart(c);
}

std::string FormatExportTime(vdb::DateTime value) { return TimePart(Decode(value)); }

std::string FormatFileDate(vdb::DateTime value) { return FormatFileDate(Decode(value)); }

std::string FormatFileDate(const vdb::CivilDateTime& value) { return DatePart(value, '-'); }

// Each of the seven special characters grows to two output characters: a tab between a and b gives
// a, backslash, t, b.
void AppendEscapedValue(std::string_view text, std::string& out) {
    for (const char c : text) {
        switch (c) {
            case '\0':
                out += "\\0";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
}

std::string EscapeValue(std::string_view text) {
    std::string out;
    // The input length is only a lower bound, since each escaped character takes two bytes.
    out.reserve(text.size());
    AppendEscapedValue(text, out);
    return out;
}

std::string IncludeTrailingPathDelimiter(std::string_view folder) {
    // The system's own separator is added; on Windows a '/' the operator
    // typed ends a folder as well.
    constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    std::string result(folder);
    // An empty text becomes the separator alone; "out" gains one, while "out/" and, on Windows,
    // "out\" stay as they are.
    if (result.empty() || (result.back() != '/' && result.back() != kSeparator)) result += kSeparator;
    return result;
}

}  // namespace velora
