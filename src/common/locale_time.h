#pragma once

#include <ctime>
#include <string>

namespace velora {

// A time of day in the long time format of the operator's locale (LC_TIME,
// LC_ALL or LANG of the environment; "14:30:05" in the C locale). The
// process locale is left alone: the number and date conversions rely on "C".
std::string FormatLocaleLongTime(const std::tm& time);

}  // namespace velora
