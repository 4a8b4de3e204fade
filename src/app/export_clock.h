#pragma once

#include <functional>
#include <string>

#include "db/date_time.h"

namespace velora {

// Where the export run reads the time: the local date and time now, and the
// operator's long time format. Tests put fixed ones in.
struct TExportClock {
    std::function<vdb::CivilDateTime()> now;
    std::function<std::string(const vdb::CivilDateTime&)> long_time;

    // The system clock and the time format of the operator's locale.
    static TExportClock System();
};

// The local date and time now (whole milliseconds).
vdb::CivilDateTime LocalNowCivil();

// A time of day in the long time format of the operator's locale (LC_TIME,
// LC_ALL or LANG of the environment; "14:30:05" in the C locale).
std::string LocaleLongTime(const vdb::CivilDateTime& time);

// The time part of the export file names: the long time with every ":"
// removed ("143005").
std::string FileTimeText(const TExportClock& clock, const vdb::CivilDateTime& time);

}  // namespace velora
