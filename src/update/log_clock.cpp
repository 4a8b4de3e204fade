#include "update/log_clock.h"

#include <ctime>

#include "common/locale_time.h"

namespace velora::update {

std::string SystemLogClock::LongTimeNow() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    return FormatLocaleLongTime(tm);
}

std::string StampedLine(const LogClock& clock, std::string_view message) {
    // Begun with an append: g++ 12 wrongly warns (-Wrestrict) on "[" + a temporary string.
    std::string line = "[";
    line += clock.LongTimeNow();
    line += "] ";
    line += message;
    return line;
}

}  // namespace velora::update
