#pragma once

#include <cstdint>

#include "db/date_time.h"

namespace testsupport {

// A local date and time as the data-access layer stores it (a day serial).
vdb::DateTime Day(int year, int month, int day, int hour = 0, int minute = 0);

// A fixed "now" for the SQL clock (CURRENT_DATE, SYSDATE): 2024-05-06
// 14:15:16 local time, on the data-access layer's timeline.
std::int64_t FixedNow();

}  // namespace testsupport
