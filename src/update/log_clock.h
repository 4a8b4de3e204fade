#pragma once

#include <string>
#include <string_view>

namespace velora::update {

// Where the release log reads the time of its stamps. Tests put a fixed one in.
class LogClock {
public:
    virtual ~LogClock() = default;
    // The time now in the operator's long time format.
    virtual std::string LongTimeNow() const = 0;
};

// The local time in the long time format of the operator's locale (LC_TIME,
// LC_ALL or LANG of the environment; "14:30:05" in the C locale).
class SystemLogClock final : public LogClock {
public:
    std::string LongTimeNow() const override;
};

// A log line: "[", the long time now, "] " and the message.
std::string StampedLine(const LogClock& clock, std::string_view message);

}  // namespace velora::update
