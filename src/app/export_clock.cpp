/*
 * Supplies the export's time source, the system clock and the locale's long time format, and turns
 * a formatted time into file-name text by dropping colons and slashes.
 */
#include "app/export_clock.h"

#include <ctime>

#include "common/locale_time.h"
#include "db/driver.h"

namespace velora {

TExportClock TExportClock::System() { return TExportClock{LocalNowCivil, LocaleLongTime}; }

vdb::CivilDateTime LocalNowCivil() { return vdb::FromTimeline(vdb::LocalNow()); }

std::string LocaleLongTime(const vdb::CivilDateTime& time) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, hence these offsets; the other fields map
    // directly.
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    return FormatLocaleLongTime(tm);
}

std::string FileTimeText(const TExportClock& clock, const vdb::CivilDateTime& time) {
    std::string text = clock.long_time(time);
    std::string result;
    for (const char c : text) {
        // A "/" would make the name a path; no known time format has one.
        if (c != ':' && c != '/') result += c;
    }
    return result;
}

}  // namespace velora
