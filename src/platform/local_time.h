#pragma once

#include <ctime>
#include <string>

namespace velora::platform {

// The local civil time of `seconds` (thread-safe); false when the system
// cannot tell.
bool ToLocalTime(std::time_t seconds, std::tm* local);

// How far the local civil time of `seconds` is ahead of UTC, in minutes
// (negative west of Greenwich); 0 when the system cannot tell.
int LocalUtcOffsetMinutes(std::time_t seconds);

// `time` as the user's locale writes a long time of day ("17:46:08",
// "5:46:08 PM"); "%H:%M:%S" when the locale gives no format.
std::string FormatLocaleLongTime(const std::tm& time);

}  // namespace velora::platform
