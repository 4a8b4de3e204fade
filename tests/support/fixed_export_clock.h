#pragma once

#include "app/export_clock.h"

namespace testsupport {

// A clock standing at 25 March 2017, 14:30:05, with the long time format
// "hh:nn:ss".
velora::TExportClock FixedExportClock();

}  // namespace testsupport
