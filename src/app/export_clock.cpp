#include "app/export_clock.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>

#include "db/driver.h"

namespace velora {

TExportClock TExportClock::System() { return TExportClock{LocalNowCivil, LocaleLongTime}; }

vdb::CivilDateTime LocalNowCivil() { return vdb::FromTimeline(vdb::LocalNow()); }

std::string LocaleLongTime(const vdb::CivilDateTime& time) {
    std::tm tm{};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    // The operator's locale from the environment, without touching the
    // process locale (the number and date conversions rely on "C").
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    char text[128] = {};
    std::size_t length = 0;
    if (locale != static_cast<locale_t>(nullptr)) {
        const char* format = nl_langinfo_l(T_FMT, locale);
        if (format != nullptr && *format != '\0') length = strftime_l(text, sizeof text, format, &tm, locale);
        freelocale(locale);
    }
    if (length == 0) length = std::strftime(text, sizeof text, "%H:%M:%S", &tm);
    return std::string(text, length);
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
