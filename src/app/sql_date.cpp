/*
 * Converts between vdb::DateTime and two texts: the dd/mm/yyyy short date form and the d-mmm-yy
 * form of the SQL templates. ParseShortDate splits the text at slashes, checks each part's digit
 * count and expands a short year into a century window based on the local current year. It then
 * validates the date and encodes midnight of that day. FormatSqlDate goes through ParseShortDate,
 * so the SQL form is only ever made from a text that parsed.
 */
#include "app/sql_date.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/local_time.h"

namespace velora {
namespace {

// Indexed by month minus one.
constexpr const char* kMonthAbbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

[[noreturn]] void NotADate(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid date");
}

// A run of 1 to `max_digits` digits; false otherwise.
bool ReadNumber(std::string_view part, std::size_t max_digits, int* value) {
    // Capping the digit count also keeps the from_chars result within an int.
    if (part.empty() || part.size() > max_digits) return false;
    for (const char c : part) {
        if (c < '0' || c > '9') return false;
    }
    std::from_chars(part.data(), part.data() + part.size(), *value);
    return true;
}

int CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    platform::ToLocalTime(now, &local);
    return local.tm_year + 1900;
}

// A one- or two-digit year in the century window that starts 50 years
// before the current year.
int ExpandYear(int year) {
    const int window_start = CurrentYear() - 50;
    // With a window starting at 1974: 17 gives 1917, which is below the start, so it becomes 2017;
    // 80 gives 1980.
    int full = window_start / 100 * 100 + year;
    if (full < window_start) full += 100;
    return full;
}

// Empty parts are kept: "1//2017" gives three parts with an empty middle one, which ReadNumber
// refuses, and a text without a slash gives one part.
std::vector<std::string_view> SplitAtSlash(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        parts.push_back(
            text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

}  // namespace

std::string FormatShortDate(vdb::DateTime date) {
    const vdb::CivilDateTime civil = vdb::DecodeDateTime(date);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", civil.day, civil.month, civil.year);
    return text;
}

vdb::DateTime ParseShortDate(std::string_view text) {
    const std::vector<std::string_view> parts = SplitAtSlash(text);
    int day = 0, month = 0, year = 0;
    // A year of three digits is refused ("1/3/017"); four digits are taken as written, one or two
    // are expanded below.
    if (parts.size() != 3 || !ReadNumber(parts[0], 2, &day) || !ReadNumber(parts[1], 2, &month) ||
        !ReadNumber(parts[2], 4, &year) || parts[2].size() == 3) {
        NotADate(text);
    }
    if (parts[2].size() <= 2) year = ExpandYear(year);
    // Catches a written year 0 ("1/3/0000") and impossible days such as 31/02.
    if (year < 1 || !vdb::IsValidDate(year, month, day)) NotADate(text);
    vdb::CivilDateTime civil;
    civil.year = year;
    civil.month = month;
    civil.day = day;
    return vdb::EncodeDateTime(civil);
}

std::string FormatSqlDate(std::string_view short_date_text) {
    const vdb::CivilDateTime civil = vdb::DecodeDateTime(ParseShortDate(short_date_text));
    char text[32];
    // The day is unpadded and the year is reduced to two padded digits: 05/01/2009 gives 5-Jan-09.
    std::snprintf(text, sizeof text, "%d-%s-%02d", civil.day, kMonthAbbreviations[civil.month - 1],
                  civil.year % 100);
    return text;
}

}  // namespace velora
