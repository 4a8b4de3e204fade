/*
 * Builds an export clock whose now function always returns the same civil time and whose long-time
 * formatter pads hour, minute and second to two digits, so export tests get fixed timestamps.
 */
#include "fixed_export_clock.h"

#include <cstdio>

namespace testsupport {

velora::TExportClock FixedExportClock() {
    velora::TExportClock clock;
    clock.now = [] {
        vdb::CivilDateTime now;
        now.year = 2017;
        now.month = 3;
        now.day = 25;
        now.hour = 14;
        now.minute = 30;
        now.second = 5;
        return now;
    };
    clock.long_time = [](const vdb::CivilDateTime& t) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        return std::string(text);
    };
    return clock;
}

}  // namespace testsupport
