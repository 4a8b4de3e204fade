#include "update/log_clock.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>

namespace velora::update {

std::string SystemLogClock::LongTimeNow() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The operator's locale from the environment, without touching the
    // process locale that the number and date conversions rely on.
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

std::string StampedLine(const LogClock& clock, std::string_view message) {
    std::string line = "[" + clock.LongTimeNow() + "] ";
    line += message;
    return line;
}

}  // namespace velora::update
