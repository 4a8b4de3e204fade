#pragma once

#include <cstdint>

namespace velora::platform {

// Sounds `frequency` Hz for `duration_ms` on the machine's beep service and
// returns when it has ended (Windows: Beep). Where there is no such service
// (POSIX), it waits as long, silently.
void Beep(std::uint16_t frequency, std::uint32_t duration_ms);

}  // namespace velora::platform
