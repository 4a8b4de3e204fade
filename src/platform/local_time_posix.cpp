/*
 * Answers the local_time.h queries with POSIX calls: localtime_r for local fields, tm_gmtoff for
 * the UTC offset, and the environment locale's T_FMT pattern for formatting.
 */
#include <langinfo.h>
#include <locale.h>

#include "platform/local_time.h"

namespace velora::platform {

bool ToLocalTime(std::time_t seconds, std::tm* local) { return localtime_r(&seconds, local) != nullptr; }

int LocalUtcOffsetMinutes(std::time_t seconds) {
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return 0;
    // tm_gmtoff is in seconds east of UTC; for example, 7200 gives 120 and -18000 gives -300.
    return static_cast<int>(local.tm_gmtoff / 60);
}

std::string FormatLocaleLongTime(const std::tm& time) {
    // The empty name takes LC_TIME from the environment. If that fails, the "C" locale is tried.
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    char text[128] = {};
    std::size_t length = 0;
    if (locale != static_cast<locale_t>(nullptr)) {
        const char* format = nl_langinfo_l(T_FMT, locale);
        if (format != nullptr && *format != '\0')
            length = strftime_l(text, sizeof text, format, &time, locale);
        freelocale(locale);
    }
    // strftime_l returns 0 for an empty result or one that does not fit the 128 bytes; either way
    // the fixed format is used.
    if (length == 0) length = std::strftime(text, sizeof text, "%H:%M:%S", &time);
    return std::string(text, length);
}

}  // namespace velora::platform
