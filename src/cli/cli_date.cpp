/*
 * Turns command-line dates in ISO or dd/mm/yyyy form into midnight DateTimes, and gives today's
 * midnight from the local clock. The ISO form is tried first; whichever reader succeeds fills
 * year, month and day, and one shared check then refuses impossible dates.
 */
#include "cli/cli_date.h"

#include <stdexcept>
#include <string>

#include "app/export_clock.h"

namespace velora::cli {
namespace {

// Callers guarantee that from + count lies within the text: ReadIsoDate checks the length first,
// and ReadShortDate takes its counts from the slash positions.
bool Digits(std::string_view text, std::size_t from, std::size_t count, int* value) {
    *value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

// Exactly ten characters, as in "2017-03-01"; "2017-3-1" is refused here and by the short form
// too.
bool ReadIsoDate(std::string_view text, int* year, int* month, int* day) {
    return text.size() == 10 && text[4] == '-' && text[7] == '-' && Digits(text, 0, 4, year) &&
           Digits(text, 5, 2, month) && Digits(text, 8, 2, day);
}

// dd/mm/yyyy with one or two digits for day and month, four for the year.
bool ReadShortDate(std::string_view text, int* year, int* month, int* day) {
    const std::size_t first = text.find('/');
    // When there is no first slash, npos is carried over without a second search.
    const std::size_t second = first == std::string_view::npos ? first : text.find('/', first + 1);
    if (second == std::string_view::npos) return false;
    const std::size_t day_length = first, month_length = second - first - 1;
    if (day_length < 1 || day_length > 2 || month_length < 1 || month_length > 2) return false;
    // Exactly four characters must follow the second slash, so "1/3/17" is refused, and "1/3/2/17"
    // fails in Digits on its slash.
    if (text.size() - second - 1 != 4) return false;
    return Digits(text, 0, day_length, day) && Digits(text, first + 1, month_length, month) &&
           Digits(text, second + 1, 4, year);
}

}  // namespace

vdb::DateTime ParseCliDate(std::string_view text) {
    int year = 0, month = 0, day = 0;
    const bool read = ReadIsoDate(text, &year, &month, &day) || ReadShortDate(text, &year, &month, &day);
    // year < 1 refuses "0000", which the digit checks let through.
    if (!read || year < 1 || !vdb::IsValidDate(year, month, day)) {
        throw std::invalid_argument("'" + std::string(text) +
                                    "' is not a valid date (use dd/mm/yyyy or YYYY-MM-DD)");
    }
    vdb::CivilDateTime civil;
    civil.year = year;
    civil.month = month;
    civil.day = day;
    return vdb::EncodeDateTime(civil);
}

vdb::DateTime Today() {
    vdb::CivilDateTime now = LocalNowCivil();
    // The clock's time fields are cleared so the value is midnight.
    now.hour = now.minute = now.second = now.millisecond = 0;
    return vdb::EncodeDateTime(now);
}

}  // namespace velora::cli
