/*
 * Passes the time straight to the platform layer's locale formatter.
 */
#include "common/locale_time.h"

#include "platform/local_time.h"

namespace velora {

std::string FormatLocaleLongTime(const std::tm& time) { return platform::FormatLocaleLongTime(time); }

}  // namespace velora
