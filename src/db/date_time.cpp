/*
 * Converts between calendar fields, a millisecond timeline counted from 1899-12-30 and the
 * platform's day serial, and reads and writes the stored text of DATE values. Calendar dates go
 * through day counts built on March-based 400-year eras. ToTimeline and FromTimeline add the time
 * of day, and TimelineToSerial and SerialToTimeline map the timeline onto the serial's whole days
 * and forward fraction. Parsing and formatting work on the timeline, so a serial reaches text
 * through SerialToTimeline first.
 */
#include "db/date_time.h"

#include <cmath>

namespace vdb {
namespace {

// Days from 0000-03-01 based era arithmetic to 1970-01-01, then shifted to
// the 1899-12-30 epoch.
constexpr std::int64_t kEpochShift = 25569;  // 1899-12-30 .. 1970-01-01

// Counts from 1970-01-01 with years starting in March, so a leap day ends its year; 719468 is
// 1970-01-01 counted from the 0000-03-01 origin. Trace for 1970-01-01: y becomes 1969, doy 306,
// era 4, yoe 369, doe 135080, and 4 × 146097 + 135080 - 719468 is 0.
std::int64_t DaysFromCivil1970(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Rounds toward minus infinity where / truncates: FloorDiv(-1, kMillisPerDay) is -1, not 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Reads exactly count digits at pos; on short text or a non-digit it returns false and leaves
// *value unchanged.
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t count, int* value) {
    if (pos + count > text.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// Zero-pads after any minus sign: -5 at width 4 gives -0005.
void AppendPadded(std::string& out, int value, int width) {
    char buf[12];
    int n = 0;
    unsigned v = static_cast<unsigned>(value < 0 ? -value : value);
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0) out.push_back('-');
    for (int i = n; i < width; ++i) out.push_back('0');
    while (n > 0) out.push_back(buf[--n]);
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

std::int64_t DaysFromCivil(int year, int month, int day) {
    return DaysFromCivil1970(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochShift;
}

void CivilFromDays(std::int64_t days, int* year, int* month, int* day) {
    // Inverse of DaysFromCivil1970: splits the count into 400-year eras and a March-based month
    // mp. January and February belong to the next civil year, hence the (m <= 2) added to the
    // year.
    const std::int64_t z = days - kEpochShift + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
}

std::int64_t ToTimeline(const CivilDateTime& v) {
    const std::int64_t days = DaysFromCivil(v.year, v.month, v.day);
    const std::int64_t time =
        ((static_cast<std::int64_t>(v.hour) * 60 + v.minute) * 60 + v.second) * 1000 + v.millisecond;
    return days * kMillisPerDay + time;
}

CivilDateTime FromTimeline(std::int64_t millis) {
    CivilDateTime v;
    // Floor division keeps the time of day non-negative before the epoch: millis -1 gives day -1
    // and time 86399999, that is 23:59:59.999 on 1899-12-29.
    const std::int64_t days = FloorDiv(millis, kMillisPerDay);
    std::int64_t time = millis - days * kMillisPerDay;
    CivilFromDays(days, &v.year, &v.month, &v.day);
    v.millisecond = static_cast<int>(time % 1000);
    time /= 1000;
    v.second = static_cast<int>(time % 60);
    time /= 60;
    v.minute = static_cast<int>(time % 60);
    v.hour = static_cast<int>(time / 60);
    return v;
}

DateTime TimelineToSerial(std::int64_t millis) {
    const std::int64_t days = FloorDiv(millis, kMillisPerDay);
    const double fraction =
        static_cast<double>(millis - days * kMillisPerDay) / static_cast<double>(kMillisPerDay);
    // Before the epoch the fraction is subtracted to match the backward whole part: millis
    // -64800000 is day -1 plus 21600000, fraction 0.25, giving -1.25.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

std::int64_t SerialToTimeline(DateTime serial) {
    // The fraction's absolute value is always added as forward time: -1.25 gives -86400000 +
    // 21600000 = -64800000, which reads back as day -1 at 06:00. A fraction that rounds up to a
    // full day carries into the next day's midnight.
    const double whole = std::trunc(serial);
    const double fraction = std::fabs(serial - whole);
    return static_cast<std::int64_t>(whole) * kMillisPerDay +
           std::llround(fraction * static_cast<double>(kMillisPerDay));
}

DateTime EncodeDateTime(const CivilDateTime& value) { return TimelineToSerial(ToTimeline(value)); }

CivilDateTime DecodeDateTime(DateTime serial) { return FromTimeline(SerialToTimeline(serial)); }

bool ParseIsoDateTime(std::string_view text, std::int64_t* millis) {
    CivilDateTime v;
    v.hour = v.minute = v.second = v.millisecond = 0;
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
    if (!ReadDigits(text, 0, 4, &v.year) || !ReadDigits(text, 5, 2, &v.month) ||
        !ReadDigits(text, 8, 2, &v.day))
        return false;
    if (!IsValidDate(v.year, v.month, v.day)) return false;
    std::size_t pos = 10;
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T') return false;
        if (!ReadDigits(text, pos + 1, 2, &v.hour) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
            !ReadDigits(text, pos + 4, 2, &v.minute))
            return false;
        pos += 6;
        if (pos < text.size()) {
            if (text[pos] != ':' || !ReadDigits(text, pos + 1, 2, &v.second)) return false;
            pos += 3;
            if (pos < text.size()) {
                // Scale runs 100, 10, 1, then 0, so only three fraction digits count, but later
                // ones must still be digits; .5 gives 500 ms.
                if (text[pos] != '.' || pos + 1 == text.size()) return false;
                int scale = 100;
                for (++pos; pos < text.size(); ++pos) {
                    const char c = text[pos];
                    if (c < '0' || c > '9') return false;
                    v.millisecond += (c - '0') * scale;
                    scale /= 10;
                }
            }
        }
        // Time ranges are checked only when a time was given; a date alone stays at midnight.
        if (v.hour > 23 || v.minute > 59 || v.second > 59) return false;
    }
    *millis = ToTimeline(v);
    return true;
}

void AppendIsoDateTime(std::int64_t millis, std::string& out) {
    const CivilDateTime v = FromTimeline(millis);
    AppendPadded(out, v.year, 4);
    out.push_back('-');
    AppendPadded(out, v.month, 2);
    out.push_back('-');
    AppendPadded(out, v.day, 2);
    out.push_back(' ');
    AppendPadded(out, v.hour, 2);
    out.push_back(':');
    AppendPadded(out, v.minute, 2);
    out.push_back(':');
    AppendPadded(out, v.second, 2);
    if (v.millisecond != 0) {
        out.push_back('.');
        AppendPadded(out, v.millisecond, 3);
    }
}

std::string FormatIsoDateTime(std::int64_t millis) {
    std::string out;
    AppendIsoDateTime(millis, out);
    return out;
}

}  // namespace vdb
