#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vdb {

// A date-time value as the tool's platform keeps it: a day serial, the whole
// days since 1899-12-30 00:00 plus the time of day as a fraction. Before the
// epoch the whole part counts backwards while the fraction still adds a time
// of day: -1.25 is 1899-12-29 06:00.
using DateTime = double;

// Calendar fields of a date-time (proleptic Gregorian calendar).
struct CivilDateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Internally, and in the SQLite functions, time is counted in milliseconds
// since 1899-12-30 00:00 ("timeline"): exact and cheap to compare.
inline constexpr std::int64_t kMillisPerDay = 86'400'000;

bool IsLeapYear(int year);
bool IsValidDate(int year, int month, int day);
int DaysInMonth(int year, int month);

// Days since 1899-12-30 for a calendar date, and back.
std::int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(std::int64_t days, int* year, int* month, int* day);

std::int64_t ToTimeline(const CivilDateTime& value);
CivilDateTime FromTimeline(std::int64_t millis);

DateTime TimelineToSerial(std::int64_t millis);
// Rounds to the nearest millisecond.
std::int64_t SerialToTimeline(DateTime serial);

DateTime EncodeDateTime(const CivilDateTime& value);
CivilDateTime DecodeDateTime(DateTime serial);

// Reads the stored form of a DATE value: "YYYY-MM-DD HH:MM:SS", also accepting
// a "T" in place of the space, a date without time, a time without seconds and
// fractional seconds (up to milliseconds are kept). Returns false for
// anything else, including impossible dates.
bool ParseIsoDateTime(std::string_view text, std::int64_t* millis);

// Writes "YYYY-MM-DD HH:MM:SS", with ".fff" only when milliseconds are set.
void AppendIsoDateTime(std::int64_t millis, std::string& out);
std::string FormatIsoDateTime(std::int64_t millis);

}  // namespace vdb
