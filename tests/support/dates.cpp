/*
 * Builds test date values from civil fields through the data-access layer's own encoders: Day
 * yields a day serial and FixedNow a point on its timeline.
 */
#include "dates.h"

namespace testsupport {

vdb::DateTime Day(int year, int month, int day, int hour, int minute) {
    vdb::CivilDateTime civil;
    civil.year = year;
    civil.month = month;
    civil.day = day;
    civil.hour = hour;
    civil.minute = minute;
    return vdb::EncodeDateTime(civil);
}

std::int64_t FixedNow() {
    vdb::CivilDateTime v;
    v.year = 2024;
    v.month = 5;
    v.day = 6;
    v.hour = 14;
    v.minute = 15;
    v.second = 16;
    v.millisecond = 0;
    return vdb::ToTimeline(v);
}

}  // namespace testsupport
