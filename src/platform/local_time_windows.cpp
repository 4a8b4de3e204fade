/*
 * Answers the same queries with the C runtime's localtime_s and _mkgmtime, and formats times in
 * the user's default locale through GetTimeFormatEx.
 */
#include <windows.h>

#include "platform/local_time.h"
#include "platform/windows_text.h"

namespace velora::platform {

bool ToLocalTime(std::time_t seconds, std::tm* local) { return localtime_s(local, &seconds) == 0; }

int LocalUtcOffsetMinutes(std::time_t seconds) {
    std::tm local{};
    if (localtime_s(&local, &seconds) != 0) return 0;
    // The local fields read as UTC give the local time's own count.
    const std::time_t as_utc = _mkgmtime(&local);
    if (as_utc == static_cast<std::time_t>(-1)) return 0;
    // For example, local 10:00 at 08:00 UTC gives as_utc minus seconds equal to 7200, which is 120
    // minutes.
    return static_cast<int>((as_utc - seconds) / 60);
}

std::string FormatLocaleLongTime(const std::tm& time) {
    SYSTEMTIME system{};
    // tm counts years from 1900 and months from 0, while SYSTEMTIME holds the calendar year and
    // months 1 to 12.
    system.wYear = static_cast<WORD>(time.tm_year + 1900);
    system.wMonth = static_cast<WORD>(time.tm_mon + 1);
    system.wDay = static_cast<WORD>(time.tm_mday);
    system.wHour = static_cast<WORD>(time.tm_hour);
    system.wMinute = static_cast<WORD>(time.tm_min);
    system.wSecond = static_cast<WORD>(time.tm_sec);
    // The user's own long time format, as the Control Panel sets it.
    wchar_t text[128] = {};
    const int length = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &system, nullptr, text, 128);
    // The returned length counts the terminating null, so 0 (failure) or 1 (empty) means no text;
    // the null is dropped from the result.
    if (length > 1)
        return windows::Utf8FromWide(std::wstring_view(text, static_cast<std::size_t>(length - 1)));
    char fallback[32] = {};
    // Used when the locale call fails or returns no text.
    const std::size_t size = std::strftime(fallback, sizeof fallback, "%H:%M:%S", &time);
    return std::string(fallback, size);
}

}  // namespace velora::platform
