#pragma once

#include <string>

#include "update/log_clock.h"

namespace velora::update::testing {

// The release check's log clock standing at 10:20:30.
class FixedClock final : public LogClock {
public:
    std::string LongTimeNow() const override { return "10:20:30"; }
};

}  // namespace velora::update::testing
